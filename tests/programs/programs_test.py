#!/usr/bin/python3
"""The shipped programs of this build as a user meets them: each in a process of its own on
an X server of its own (bare, or with openbox), with its real message boxes, driven from
outside through the X server (xdriver.py). Checks what only the shipped program shows: its
exit status at each way out, that it never vanishes when a box closes, that it ends when its
job is done, where its windows open, and that nothing of the suite is left running.

    programs_test.py --bin DIR --source DIR --wm none|openbox --work DIR {install,centre,client}

Prints one line per check ("OK", "ÉCHEC") and exits non-zero when a check failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from screens import (ACCEPT_LABEL, BOX, CENTRE, EXIT_STATUSES, INSTALL_AREA,  # noqa: E402
                     PAGE_KEYS, PYTHON, WIZARD, fill, keys_change_nothing, process_status,
                     settled, until_shown, wait_copied, wait_finish_page, wizard_buttons)
from vendor_servers import VendorServers  # noqa: E402
from xdriver import (DriverError, XServer, become_subreaper, command_line,  # noqa: E402
                     reap)


class Checks:
    def __init__(self, label):
        self.label = label
        self.failures = 0

    def check(self, ok, what):
        print(f"{'OK    ' if ok else 'ÉCHEC '} [{self.label}] {what}", flush=True)
        if not ok:
            self.failures += 1
        return ok


class Suite:
    """The media of this build, a machine under a root of its own, the vendor's servers."""

    def __init__(self, args, x, checks):
        self.args = args
        self.x = x
        self.checks = checks
        self.work = Path(tempfile.mkdtemp(prefix=f"programs-{args.what}-{args.wm}-",
                                          dir=args.work))
        self.root = self.machine("racine")
        self.logs = self.work / "logs"
        self.logs.mkdir()
        self.status = EXIT_STATUSES
        self.vendor = None
        self.started = []

    def machine(self, name):
        root = self.work / name
        for folder in ("var/lib/vexcd", "usr/local/lib", "opt", "Desktop", "srv", "home",
                       "run"):
            (root / folder).mkdir(parents=True, exist_ok=True)
        (root / "run").chmod(0o700)
        return root

    def env(self, root=None):
        root = root or self.root
        env = {"VEXCD_RACINE": str(root), "HOME": str(root / "home"),
               "XDG_RUNTIME_DIR": str(root / "run"), "LANG": "fr_FR.UTF-8"}
        return env

    def start_vendor(self):
        self.vendor = VendorServers(self.work, self.logs / "vendor.log", "demo")
        return self.vendor.ready

    def make_media(self, ready):
        media = self.work / "media"
        binaries = Path(self.args.bin)
        subprocess.run(
            [PYTHON, str(Path(self.args.source) / "tests/fixtures/make_media.py"), "media",
             "--out", str(media), "--install", str(binaries / "install"),
             "--vexinstall", str(binaries / "vexinstall"), "--client", str(binaries / "client"),
             "--web-port", str(ready["http_port"]), "--ftp-port", str(ready["ftp_port"]),
             "--ca", ready["ca"], "--public-key", ready["signing_public_key"]],
            check=True, stdout=subprocess.DEVNULL)
        return media

    def start(self, program, root=None, name=None):
        started = self.x.start([str(program)], env=self.env(root), cwd=str(Path(program).parent),
                               log=str(self.logs / f"{name or Path(program).name}.log"))
        self.started.append(started.pid)
        return started

    def expect_exit(self, program, status, what, timeout=60):
        code = program.wait(timeout)
        self.checks.check(code == self.expected(status),
                          f"{what}: fin avec le statut {self.status[status]} ({status}), "
                          f"obtenu {code}")
        if code is None:
            program.stop()
        return code

    def end_by(self, program, act, status, what, tries=3, each=10):
        """Does `act` (a key or a close that ends the program) until the program ends, at most
        `tries` times `each` seconds: a press the program lost is given again, as a user would
        press again, and said. Then checks the exit status."""
        for attempt in range(1, tries + 1):
            act()
            if program.wait(each) is not None or attempt == tries:
                break
            print(f"NOTE   [{self.checks.label}] {what} : toujours là après {each} s, "
                  f"nouvel essai", flush=True)
        return self.expect_exit(program, status, what, timeout=1)

    def expected(self, status):
        return process_status(status)

    def answer_box(self, pid, keys, owner=None, besides=(), what="message", timeout=60,
                   again=None):
        """Waits for the next box of `pid`, checks its owner, answers it with `keys`. `again`
        gives the event that opens the box once more when none came (lost under load)."""
        tries = 3 if again is not None else 1
        for attempt in range(tries):
            try:
                box = self.x.wait_window(BOX, pid=pid, exclude=besides, timeout=timeout // tries)
                break
            except DriverError:
                if attempt == tries - 1:
                    raise
                again()
        if owner is not None:
            self.checks.check(box.transient_for() == owner,
                              f"{what} : la boîte appartient à {owner.title()!r}")
        press(self.x, box, *keys)
        self.x.wait_gone(box, 60)
        return box

    def still_running(self, program, what, seconds=1.5):
        """A program that would end once a box closed ends at once: it is given `seconds`."""
        code = program.wait(seconds)
        return self.checks.check(code is None, f"{what} : le programme est toujours là "
                                               f"{seconds} s après (fin : {code})")

    def leftovers(self):
        """Processes of the suite still running: ours, or orphans we adopted."""
        me = os.getpid()
        left = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == me and fields[0] != "Z":
                pid = int(entry)
                if pid not in (self.x.xvfb.pid, self.x.wm.pid if self.x.wm else -1,
                               self.vendor.pid if self.vendor else -1,
                               self.x.decoy_program.pid if self.x.decoy else -1):
                    left.append((pid, command_line(pid)))
        return left

    def close(self):
        if self.vendor is not None:
            self.vendor.close()


def press(x, window, *keys):
    """Keys to `window` while another program is in front (see Window.keys)."""
    x.focus_elsewhere()
    window.keys(*keys)


def open_wizard(x, main, pid, tries=3):
    """Clicks the install picture until the wizard opens (a click that the loaded program lost
    is given again; once the wizard is up, the main window takes no click)."""
    for attempt in range(1, tries + 1):
        main.click(*INSTALL_AREA)
        try:
            return x.wait_window(WIZARD, pid=pid, timeout=20)
        except DriverError:
            if attempt == tries:
                raise


def shortcut(window, key):
    """An Alt+letter shortcut: it acts only in the active window."""
    window.activate()
    window.keys(key)


# --- install ---

def install_walks(suite):
    c = suite.checks
    x = suite.x
    ready = suite.start_vendor()
    media = suite.make_media(ready)
    installed = suite.root / "srv" / "Chronalis"

    # 1. The main window: centred, F4 once per press, no key turns its page, "Fermer".
    install = suite.start(media / "install")
    main = x.wait_window(BOX, pid=install.pid)
    c.check(main.centred(), f"la fenêtre principale est centrée ({main.outer_geometry()})")
    press(x, main, "Tab")         # the focus on a button: F4 travels up from there
    press(x, main, "F4")
    # Each box is modal: a second one would come only once the first is answered.
    shown = 0
    while True:
        try:
            suite.answer_box(install.pid, ["Return"], owner=main, besides=[main],
                             what="F4", timeout=60 if shown == 0 else 2)
        except DriverError:
            break
        shown += 1
    c.check(shown == 1, f"F4 : une seule boîte par appui ({shown})")
    suite.still_running(install, "F4 puis OK")
    c.check(keys_change_nothing(main, PAGE_KEYS, "main window"),
            "Ctrl+Tab, Ctrl+Maj+Tab, Ctrl+Pg.Suiv/Préc : même page")
    suite.end_by(install, lambda: shortcut(main, "alt+f"), "Cancelled",
                 "« Fermer » sans installer")

    # 2. The whole installation: a refused entry, the copy, "Télécharger" hands over. The
    # boxes come while another program is in front: none of install's windows is active.
    install = suite.start(media / "install")
    main = x.wait_window(BOX, pid=install.pid)
    wizard = open_wizard(x, main, install.pid)
    mx, my, _, _ = main.geometry()
    wx, wy, _, _ = wizard.geometry()
    c.check((wx - mx, wy - my) == (4, 30),
            f"l'assistant s'ouvre à +4, +30 de la fenêtre principale ({wx - mx}, {wy - my})")
    c.check(keys_change_nothing(wizard, PAGE_KEYS, "conditions page"),
            "conditions : les touches ne tournent pas la page")
    until_shown(wizard, lambda: wizard.click(*ACCEPT_LABEL), what="conditions acceptées")
    buttons = wizard_buttons(x, wizard)
    until_shown(wizard, lambda: press(x, wizard, "Return"), what="page du dossier")
    until_shown(wizard, lambda: press(x, wizard, "Return"), what="page des coordonnées")
    fill(wizard, "edNom", "Lycee Sud")      # nine characters: refused
    press(x, wizard, "Return")
    suite.answer_box(install.pid, ["Return"], owner=wizard, what="nom de 9 caractères refusé",
                     again=lambda: press(x, wizard, "Return"))
    suite.still_running(install, "saisie refusée puis OK")
    c.check(wizard.visible(), "saisie refusée : l'assistant reste ouvert")
    for field, text in (("edNom", "Lycee Sud Ouest"), ("edAdr", "3 rue des Ecoles"),
                        ("edCdPost", "69003"), ("edVille", "Lyon")):
        fill(wizard, field, text)
    press(x, wizard, "Return")
    suite.answer_box(install.pid, ["Return"], owner=wizard, what="confirmation des coordonnées")
    wait_copied(installed / "vexinstall.exe", media / "commun" / "vexinstall.exe", 120,
                "the copy")
    wait_finish_page(x, wizard, buttons, 120)
    c.check(keys_change_nothing(wizard, PAGE_KEYS, "finish page"),
            "page de fin : les touches ne tournent pas la page")
    c.check(install.running(), "page de fin : install attend « Télécharger »")
    press(x, wizard, "Return")         # "Télécharger", the default button
    centre = x.wait_window(CENTRE, timeout=60)
    pid = centre.pid()
    c.check(pid != install.pid and command_line(pid) == [str(installed / "vexinstall.exe")],
            f"« Télécharger » démarre {installed / 'vexinstall.exe'} sans paramètre "
            f"({command_line(pid)})")
    suite.expect_exit(install, "Success", "« Télécharger »", timeout=60)
    centre_checks(suite, centre, pid, "démarré par install")

    # 3. A media written on Windows ("ISHIELD", "Commun") whose copy fails: every box
    # answered, the program stays; Annuler, then the window closed by the window manager.
    broken = suite.work / "media-copie-en-echec"
    shutil.copytree(media, broken, symlinks=True)
    shutil.rmtree(broken / "commun" / "DX")
    (broken / "ishield").rename(broken / "ISHIELD")
    (broken / "commun").rename(broken / "Commun")
    install = suite.start(broken / "install", name="install-copie")
    main = x.wait_window(BOX, pid=install.pid)
    wizard = open_wizard(x, main, install.pid)
    until_shown(wizard, lambda: wizard.click(*ACCEPT_LABEL), what="conditions acceptées")
    until_shown(wizard, lambda: press(x, wizard, "Return"), what="page du dossier")
    press(x, wizard, "Return")         # details stored: straight to the copy
    suite.answer_box(install.pid, ["Return"], owner=wizard, what="copie en échec")
    answered = 1
    while True:
        try:
            suite.answer_box(install.pid, ["Return"], owner=wizard, what="copie en échec",
                             timeout=10)
            answered += 1
        except DriverError:
            break
    suite.still_running(install, f"copie en échec, {answered} messages fermés")
    shortcut(wizard, "alt+a")
    suite.answer_box(install.pid, ["Return"], owner=wizard, what="annulation")
    x.wait_gone(wizard)
    main = x.wait_window(BOX, pid=install.pid)
    suite.end_by(install, main.close, "Failed", "copie en échec puis fenêtre fermée")

    # 4. Cancellation: "Non" keeps the wizard, "Oui" brings the main window back.
    install = suite.start(media / "install", name="install-annule")
    main = x.wait_window(BOX, pid=install.pid)
    wizard = open_wizard(x, main, install.pid)
    shortcut(wizard, "alt+a")
    suite.answer_box(install.pid, ["Escape"], owner=wizard, what="annulation refusée")
    c.check(wizard.visible(), "« Non » à l'annulation : l'assistant reste ouvert")
    shortcut(wizard, "alt+a")
    suite.answer_box(install.pid, ["Return"], owner=wizard, what="annulation acceptée")
    main = x.wait_window(BOX, pid=install.pid)
    suite.end_by(install, lambda: shortcut(main, "alt+f"), "Cancelled",
                 "assistant annulé puis « Fermer »")

    # 5. A copy of the installed folder is not where the product is installed: its
    # uninstallation is refused in a box, and the product stays registered.
    copy = suite.root / "srv" / "Copie de Chronalis"
    shutil.copytree(installed, copy, symlinks=True)
    files_before = sorted(installed.rglob("*"))
    shutil.copy2(Path(suite.args.bin) / "install", copy / "install")
    refused = suite.start(copy / "install", name="desinstallation-refusee")
    main = x.wait_window(BOX, pid=refused.pid)
    shortcut(main, "alt+d")
    suite.answer_box(refused.pid, ["Return"], owner=main, besides=[main],
                     what="confirmation de la désinstallation refusée")
    box = x.wait_window(BOX, pid=refused.pid, exclude=[main])
    c.check(box.transient_for() == main, "refus : la boîte appartient à la fenêtre")
    x.screenshot(suite.logs / "desinstallation-refusee.png")
    press(x, box, "Return")
    x.wait_gone(box, 60)
    suite.still_running(refused, "refus de la désinstallation")
    suite.end_by(refused, main.close, "BadCommandLine", "désinstallation refusée, fenêtre fermée")
    store = (suite.root / "var/lib/vexcd/HKLM.reg").read_text(encoding="utf-8", errors="replace")
    c.check("VEXCD\\CHR]" in store, "refus : la clé du produit est toujours là")
    c.check(sorted(installed.rglob("*")) == files_before,
            "refus : le dossier installé garde tous ses fichiers")

    # 6. The uninstallation, by the same program put in the installed folder.
    shutil.copy2(Path(suite.args.bin) / "install", installed / "install")
    uninstall = suite.start(installed / "install", name="desinstallation")
    main = x.wait_window(BOX, pid=uninstall.pid)
    c.check(main.centred(), "désinstallation : la fenêtre est centrée")
    main.click(100, 200)          # into the page's text
    c.check(keys_change_nothing(main, PAGE_KEYS, "uninstallation page"),
            "désinstallation : les touches ne tournent pas la page")
    shortcut(main, "alt+d")
    suite.answer_box(uninstall.pid, ["Return"], owner=main, besides=[main],
                     what="confirmation de la désinstallation")
    suite.answer_box(uninstall.pid, ["Return"], owner=main, besides=[main],
                     what="désinstallation réussie")
    suite.expect_exit(uninstall, "Success", "désinstallation réussie")
    store = (suite.root / "var/lib/vexcd/HKLM.reg").read_text(encoding="utf-8", errors="replace")
    c.check("VEXCD\\CHR]" not in store, "la clé du produit a disparu du registre")


def centre_checks(suite, centre, pid, how):
    """The download centre: centred, a box does not end it, closing it does."""
    c = suite.checks
    c.check(centre.centred(), f"centre ({how}) : la fenêtre est centrée ({centre.outer_geometry()})")
    # Its page is drawn once the version query answered: the keys are read from then on.
    settled(centre, timeout=60, what="the download centre's first page")
    box = None
    for _ in range(3):
        press(suite.x, centre, "F10")
        try:
            box = suite.x.wait_window(CENTRE, pid=pid, exclude=[centre], timeout=40)
            break
        except DriverError:
            pass
    if box is None:
        raise DriverError(f"no box of the download centre after F10, three times ({how})")
    c.check(box.transient_for() == centre, f"centre ({how}) : la boîte appartient à sa fenêtre")
    press(suite.x, box, "Return")
    suite.x.wait_gone(box)
    code = reap(pid, 1.5)
    c.check(centre.visible() and code is None,
            f"centre ({how}) : une boîte fermée ne le termine pas (fin : {code})")
    centre.close()
    code = reap(pid, 20)
    c.check(code == suite.expected("Cancelled"),
            f"centre ({how}) : fermé avant tout téléchargement, il se termine avec "
            f"{suite.status['Cancelled']} (Cancelled), obtenu {code}")


def centre_walk(suite):
    ready = suite.start_vendor()
    media = suite.make_media(ready)
    folder = suite.root / "srv" / "Chronalis"
    shutil.copytree(media / "ishield" / "CHRr" / "22", folder)
    shutil.copy2(media / "commun" / "vexinstall.exe", folder / "vexinstall.exe")
    shutil.copy2(media / "commun" / "vexinstall.ini", folder / "vexinstall.ini")
    centre = suite.start(folder / "vexinstall.exe", name="vexinstall")
    window = suite.x.wait_window(CENTRE, pid=centre.pid, timeout=60)
    centre_checks(suite, window, centre.pid, "seul")


def client_walk(suite):
    c = suite.checks
    ready = suite.start_vendor()
    media = suite.make_media(ready)
    shared = suite.root / "srv" / "Chronalis"
    shutil.copytree(media / "ishield" / "CHRr" / "22", shared)
    shutil.copytree(media / "commun" / "DX", shared / "dll")
    shutil.copy2(media / "ishield" / "client" / "client", shared / "client")
    station = suite.machine("poste")
    client = suite.start(shared / "client", root=station)
    window = suite.x.wait_window(r"Chronalis|\?\?\?", pid=client.pid, timeout=60)
    # The client keeps the place its form was designed at, and has no close box.
    c.check(window.outer_geometry()[:2] == (401, 178),
            f"client : la fenêtre s'ouvre à sa place (401, 178) ({window.outer_geometry()[:2]})")
    shortcut(window, "alt+a")
    box = suite.x.wait_window(None, pid=client.pid, exclude=[window], timeout=60)
    c.check(box.transient_for() == window, "client : la boîte appartient à sa fenêtre")
    press(suite.x, box, "Escape")
    suite.x.wait_gone(box)
    suite.still_running(client, "client : « Non » à l'annulation")
    window.close()
    suite.still_running(client, "client : sans case de fermeture, la fenêtre reste")
    shortcut(window, "alt+a")
    box = suite.x.wait_window(None, pid=client.pid, exclude=[window], timeout=60)
    press(suite.x, box, "Return")
    suite.expect_exit(client, "Cancelled", "client : « Annuler » puis « Oui »")


def run(argv, walks, description):
    """Parses a walk's command line, runs it on an X server of its own, checks that no process
    of the suite is left, and prints the logs when a check failed. Returns the exit status."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--wm", choices=("none", "openbox"), required=True)
    parser.add_argument("--work", default=None, help="folder for the machines and logs")
    parser.add_argument("what", choices=sorted(walks))
    args = parser.parse_args(argv)
    become_subreaper()
    checks = Checks(f"{args.what}, {'openbox' if args.wm == 'openbox' else 'sans gestionnaire'}")
    with XServer(window_manager=args.wm == "openbox") as x:
        suite = Suite(args, x, checks)
        try:
            walks[args.what](suite)
        except Exception:
            checks.check(False, "la promenade s'est arrêtée :\n" + traceback.format_exc())
            x.screenshot(suite.logs / "arret.png")
        finally:
            left = suite.leftovers()
            checks.check(not left, f"aucun processus de la suite ne reste ({left})")
            for program in x.programs:
                program.stop()
            for pid, _ in left:
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass
                try:
                    reap(pid, 5)
                except DriverError:
                    pass    # ended and reaped by its own parent
            suite.close()
        if checks.failures:
            for log in sorted(suite.logs.glob("*.log")):
                text = log.read_text(errors="replace").strip()
                if text and log.name != "vendor.log":
                    print(f"--- {log.name}\n{text[-3000:]}")
            print(f"traces : {suite.work}")
        else:
            shutil.rmtree(suite.work, ignore_errors=True)
    return 1 if checks.failures else 0


def main(argv):
    return run(argv, {"install": install_walks, "centre": centre_walk, "client": client_walk},
               __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
