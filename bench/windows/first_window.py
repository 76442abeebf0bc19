#!/usr/bin/python3
"""Time from a program's start to its first window on the screen: starts COMMAND on the
current X display, waits for the map of a top-level window whose title matches TITLE (a
regular expression), then ends the program by cutting its connection to the X server (a Wine
process ends with it; the Wine server stays, as Windows stays up between two starts). Prints
the milliseconds from start to map; exits 1 when the program ends without such a window,
when the first such window is a message box (a box may carry the program's own title: a
missing file told before the window opens is no start of the program), or when it does not
end when its connection is cut.

Run it without a window manager, so that windows are mapped straight onto the root.
run_first_window_bench.py compares the Windows programs under Wine with the Linux ones.
"""
import os
import re
import select
import subprocess
import sys
import time

from Xlib import X, display as xdisplay, error as xerror

LIMIT_SECONDS = 120


def title_of(window):
    try:
        name = window.get_full_text_property(window.display.get_atom("_NET_WM_NAME"))
        return name or window.get_wm_name() or ""
    except xerror.XError:
        return ""


def window_type(screen, window):
    """The kind of window the program asked for (_NET_WM_WINDOW_TYPE), by its atom's name."""
    try:
        prop = window.get_full_property(screen.get_atom("_NET_WM_WINDOW_TYPE"),
                                        X.AnyPropertyType)
    except xerror.XError:
        return None
    if prop is None or not len(prop.value):
        return None
    return screen.get_atom_name(prop.value[0])


def first_window(title, argv, env=None):
    """Starts argv, returns (seconds from start to the map of a window whose title matches
    `title`, whether the program then ended by itself once its X connection was cut); raises
    RuntimeError when it ends or times out without such a window, or when that window is a
    dialog (a message box)."""
    title = re.compile(title)
    screen = xdisplay.Display((env or os.environ)["DISPLAY"])
    try:
        root = screen.screen().root
        # Maps are seen as events, not by polling, which would both miss the moment and take
        # processor time from the program on a small machine.
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        screen.sync()
        start = time.monotonic()
        program = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        found = wait_for_map(screen, title, program, start)
        elapsed = time.monotonic() - start
        kind = window_type(screen, found) if found is not None else None
        if found is None or kind == "_NET_WM_WINDOW_TYPE_DIALOG":
            shown = title_of(found) if found is not None else None
            program.kill()
            program.wait()
            if found is None:
                raise RuntimeError(f"{argv[0]}: no window matching {title.pattern!r}")
            raise RuntimeError(f"{argv[0]}: its first window {shown!r} is a dialog "
                               f"({kind}), not the program's window")
        found.kill_client()
        screen.sync()
        try:
            program.wait(timeout=30)
            return elapsed, True
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            return elapsed, False
    finally:
        screen.close()


def wait_for_map(screen, title, program, start):
    watched = set()
    while program.poll() is None and time.monotonic() - start < LIMIT_SECONDS:
        if not screen.pending_events():
            select.select([screen.fileno()], [], [], 0.1)
            continue
        event = screen.next_event()
        if event.type == X.MapNotify and event.window.id not in watched:
            watched.add(event.window.id)
            # A title given after the map is caught by its property change.
            try:
                event.window.change_attributes(event_mask=X.PropertyChangeMask)
            except xerror.XError:
                continue
        elif not (event.type == X.PropertyNotify and event.window.id in watched):
            continue
        if title.search(title_of(event.window)):
            return event.window
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        elapsed, ended = first_window(argv[1], argv[2:])
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 1
    print(f"{elapsed * 1000:.0f} ms")
    return 0 if ended else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
