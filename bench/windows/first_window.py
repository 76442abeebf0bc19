#!/usr/bin/python3
"""Time from a program's start to its first window on the screen: starts COMMAND on the
current X display, waits for the map of a top-level window whose title matches TITLE (a
regular expression), then ends the program by cutting its connection to the X server (a Wine
process ends with it; the Wine server stays, as Windows stays up between two starts). Prints
the milliseconds from start to map; exits 1 when the program ends without such a window.

Run it without a window manager, so that windows are mapped straight onto the root. Time it as
a whole process too, against the same program on Linux:

  xvfb-run -a farm-bench --vs "bench/windows/first_window.py 'Centre de t' build/release/bin/vexinstall" \\
      -- bench/windows/first_window.py 'Centre de t' wine build/windows/bin/vexinstall.exe

Under Wine, give a prefix that has been started once (WINEPREFIX): its first start is much
longer and is not what a user waits for each time.
"""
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


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    title = re.compile(argv[1])
    screen = xdisplay.Display()
    root = screen.screen().root
    # Maps are seen as events, not by polling, which would both miss the moment and take
    # processor time from the program on a small machine.
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    screen.sync()
    start = time.monotonic()
    program = subprocess.Popen(argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watched = set()
    found = None
    while found is None and program.poll() is None:
        if time.monotonic() - start > LIMIT_SECONDS:
            break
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
            window = event.window
        elif event.type == X.PropertyNotify and event.window.id in watched:
            window = event.window
        else:
            continue
        if title.search(title_of(window)):
            found = window
    elapsed = time.monotonic() - start
    if found is None:
        program.kill()
        program.wait()
        print(f"no window matching {argv[1]!r}", file=sys.stderr)
        return 1
    found.kill_client()
    screen.sync()
    try:
        program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    print(f"{elapsed * 1000:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
