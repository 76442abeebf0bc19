"""What the suite's programs show and where, for every walk that drives them from outside (the
process tests beside this file, the walk under Wine): window titles, places to click, the
documented exit statuses, and waits on what a window's picture shows.

Each wait has a bound and names what it awaited when the bound is reached (DriverError).
"""

import filecmp

from xdriver import DriverError, wait_until

PYTHON = "/usr/bin/python3"
BOX = r"^Installation Chronalis$"
WIZARD = r"Assistant installation"
CENTRE = r"Centre de téléchargement"
CLIENT = r"Assistant installation client réseau"
PACKAGE = "instchrr14.exe"
INSTALL_AREA = (550, 210)   # in the install picture, which fills the main window's top
ACCEPT_LABEL = (100, 199)   # "J'accepte les termes ..." on the conditions page
FIELDS = {"edNom": (100, 110), "edAdr": (100, 160), "edCdPost": (60, 210), "edVille": (200, 210)}
# The wizard's "Précédent" and "Annuler" (x, y, width, height): "Annuler" is greyed during the
# copy only, "Précédent" on the conditions page, during the copy and on the finish page.
WIZARD_BACK = (227, 512, 96, 25)
WIZARD_CANCEL = (439, 512, 96, 25)
PAGE_KEYS = ["ctrl+Tab", "ctrl+shift+Tab", "ctrl+Next", "ctrl+Prior"]

# The documented exit statuses, written down here so that a changed value is caught.
EXIT_STATUSES = {
    "Success": 0,
    "AccessDenied": 5,
    "Cancelled": 1602,
    "Failed": 1603,
    "SourceAbsent": 1612,
    "AnotherRunInProgress": 1618,
    "BadCommandLine": 1639,
    "RestartStarted": 1641,
    "RestartNeeded": 3010,
    "InputRefused": 0x20000011,
    "RetryLater": 0x20000012,
    "SignatureRefused": 0x20000013,
    "ManualProcedureNeeded": 0x20000014,
    "NothingToDeploy": 0x20000015,
}


def process_status(name):
    """A status as a process's parent reads it: on Linux, and from `wine`, its low 8 bits."""
    return EXIT_STATUSES[name] & 0xFF


def snapshot(window, region=None):
    """The pixels of a window (or of `region`, x, y, width, height, in it): what it shows."""
    _, _, width, height = window.geometry()
    x, y, width, height = region or (0, 0, width, height)
    return window._x().get_image(x, y, width, height, 2, 0xFFFFFFFF).data


def settled(window, region=None, timeout=60, what="the window"):
    """The window's picture once two looks 0.2 s apart find it the same (a page being drawn,
    a progress bar moving, a window being activated are not settled)."""
    last = [None]

    def look():
        now = snapshot(window, region)
        same = now == last[0]
        last[0] = now
        return now if same else None
    return wait_until(look, timeout, step=0.2, what=f"{what} to stop changing on screen")


def wait_picture(window, picture, region=None, timeout=60, what="the picture"):
    """Waits until the window (or its region) shows exactly `picture`."""
    wait_until(lambda: snapshot(window, region) == picture, timeout, what=what)


def wait_change(window, before, region=None, timeout=60, what="a change on screen"):
    """Waits until the window (or its region) shows something else than `before`."""
    wait_until(lambda: snapshot(window, region) != before, timeout, what=what)


def until_shown(window, act, region=None, what="", tries=3):
    """Does `act` until the window (or its region) shows something else, then waits for it to
    settle: an event that the program under test lost is given again, as a user would press
    again."""
    for _ in range(tries):
        before = snapshot(window, region)
        act()
        try:
            wait_change(window, before, region, 20, what)
            settled(window, what=what)
            return
        except DriverError:
            pass
    raise DriverError(f"nothing changed on screen after {tries} tries: {what}")


def keys_change_nothing(window, keys, what, timeout=60):
    """Whether `keys`, pressed in the active window, leave its picture as it was. Keys sent
    that way are first shown to reach it (Tab moves the focus, Shift+Tab brings it back, each
    seen on screen); then `keys` are followed by Tab, and the window must come to the very
    picture Tab alone gave: the keys have been handled by then, whatever the machine's load."""
    window.activate()
    before = settled(window, what=what)
    # The focus may stand where nothing shows it (a field of a page left behind): the first
    # Tab then only brings it in sight. Without a window manager, a toolkit that asks late for
    # the focus of a window clicked before may take it back: the window is made active again.
    for tries in range(1, 4):
        if tries > 1:
            window.activate()
        window.keys("Tab")
        try:
            wait_change(window, before, timeout=timeout / 3,
                        what=f"{what}: Tab to move the focus (a key sent to the window "
                             f"reaching it), {tries} times")
            break
        except DriverError:
            if tries == 3:
                raise
    after_tab = settled(window, what=what)
    window.keys("shift+Tab")
    wait_change(window, after_tab, timeout=timeout,
                what=f"{what}: Shift+Tab to bring the focus back")
    settled(window, what=what)
    window.keys(*keys, "Tab")
    try:
        wait_picture(window, after_tab, timeout=timeout,
                     what=f"{what}: the picture of Tab alone after {' '.join(keys)}")
        return True
    except DriverError:
        return False


def field_region(field):
    x, y = FIELDS[field]
    return (x - 60, y - 8, 200, 16)


def fill(wizard, field, text):
    """Types `text` in a field of the wizard's details page, until the field shows it."""
    def act():
        wizard.click(*FIELDS[field])
        wizard.type(text, replace=True)
    until_shown(wizard, act, field_region(field), f"{field} = {text!r}")


def wizard_buttons(x, wizard):
    """The wizard's "Précédent" and "Annuler" as they look on the accepted conditions page,
    in a window that is not active: the finish page shows them so (wait_finish_page)."""
    x.focus_elsewhere()
    settled(wizard, what="the accepted conditions page")
    return {region: snapshot(wizard, region) for region in (WIZARD_BACK, WIZARD_CANCEL)}


def wait_finish_page(x, wizard, buttons, timeout):
    """Waits until the wizard shows its finish page: its buttons as `buttons` (greyed during
    the copy), and settled."""
    x.focus_elsewhere()
    for region, picture in buttons.items():
        wait_picture(wizard, picture, region, timeout,
                     what=f"the finish page (the button at {region} as on the conditions page)")
    settled(wizard, what="the finish page")


def wait_copied(copy, original, timeout, what):
    """Waits until `copy` exists and holds the same bytes as `original` (a copy still being
    written has the name already)."""
    wait_until(lambda: copy.exists() and filecmp.cmp(copy, original, shallow=False), timeout,
               step=0.3, what=f"{what} ({copy} whole, as {original})")
