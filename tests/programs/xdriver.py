#!/usr/bin/python3
"""Drives the suite's shipped programs from outside, through an X server of their own.

Everything a user does goes through the X server: keys (xdotool, sent to one window, so that
it works with or without a window manager and whatever window is active), window titles,
positions, ownership (WM_TRANSIENT_FOR) and the polite close a window manager asks for
(WM_DELETE_WINDOW). Programs under Wine are X clients too, so the same driver walks them.

    with XServer(window_manager=True) as x:
        program = x.start(["/path/install"], env={"VEXCD_RACINE": root})
        main = x.wait_window(r"^Installation Chronalis$", pid=program.pid)
        x.focus_elsewhere()           # keys reach the window they are sent to
        main.keys("F4")
        main.activate()               # Alt shortcuts act in the active window only
        main.keys("alt+f")
        status = program.wait(30)

Debian's /usr/bin/python3 with python3-xlib; xdotool, Xvfb, openbox and ImageMagick's import.
"""

import ctypes
import os
import re
import select
import subprocess
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

PR_SET_CHILD_SUBREAPER = 36


class DriverError(AssertionError):
    """What the user would see as a program that does not answer or a window that never came."""


def wait_until(condition, timeout, step=0.1, what="condition"):
    """Polls `condition` until it returns something true; returns it, or raises after timeout."""
    limit = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= limit:
            raise DriverError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(step)


def become_subreaper():
    """Programs that a driven program starts and leaves behind (install starts the download
    centre and ends) become our children, so that their exit status can be read too."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def command_line(pid):
    """The argument vector a process was started with (Linux)."""
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return [a.decode("utf-8", "replace") for a in f.read().split(b"\0")[:-1]]


def working_directory(pid):
    return os.readlink(f"/proc/{pid}/cwd")


def alive(pid):
    """True while `pid` runs (a zombie nobody reaped yet counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def reap(pid, timeout):
    """Waits for a child (or an orphan we adopted as subreaper); its exit status, -signal when
    killed, None when it still runs after `timeout`. A process that is not ours to wait for
    (another process reaped it, or it never was our child) has no status we could read:
    DriverError."""
    limit = time.monotonic() + timeout
    while True:
        try:
            done, status = os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            state = "still runs" if alive(pid) else "has ended"
            raise DriverError(f"the exit status of {pid} cannot be read: not our child ({state})")
        if done == pid:
            return os.waitstatus_to_exitcode(status)
        if time.monotonic() >= limit:
            return None
        time.sleep(0.05)


class Program:
    """One program started by the driver, in a process group of its own."""

    def __init__(self, argv, env, cwd=None, log=None):
        self.argv = list(argv)
        self.log = log
        out = open(log, "ab") if log else subprocess.DEVNULL
        self.process = subprocess.Popen(self.argv, env=env, cwd=cwd, stdout=out,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        if log:
            out.close()
        self.pid = self.process.pid
        self.status = None

    def wait(self, timeout):
        """The exit status (negative: killed by that signal), or None while it still runs."""
        if self.status is None:
            try:
                self.status = self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                return None
        return self.status

    def running(self):
        return self.process.poll() is None

    def stop(self):
        """Ends it if it still runs (SIGTERM, then SIGKILL); True when it had to be ended."""
        if self.process.poll() is not None:
            return False
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(5)
        return True

    def output(self):
        if not self.log:
            return ""
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")


class Window:
    """A top-level window of a client as the user sees it (its client window, not the frame
    a window manager puts around it)."""

    def __init__(self, server, wid):
        self.server = server
        self.id = wid

    def __repr__(self):
        return f"Window(0x{self.id:x} {self.title()!r})"

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return self.id

    def _x(self):
        return self.server.dpy.create_resource_object("window", self.id)

    def title(self):
        try:
            return self.server._title(self._x())
        except xerror.XError:
            return ""

    def pid(self):
        return self.server._cardinal(self._x(), "_NET_WM_PID")

    def geometry(self):
        """(x, y, width, height) of the client area on the screen."""
        w = self._x()
        g = w.get_geometry()
        origin = w.translate_coords(self.server.root, 0, 0)
        return (-origin.x, -origin.y, g.width, g.height)

    def outer_geometry(self):
        """(x, y, width, height) with the frame of the window manager, when there is one."""
        x, y, width, height = self.geometry()
        extents = self.server._cardinals(self._x(), "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
        left, right, top, bottom = extents[:4]
        return (x - left, y - top, width + left + right, height + top + bottom)

    def transient_for(self):
        """The window that owns this one (a dialog's owner), or None."""
        prop = self._x().get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
        if prop is None or not prop.value or not prop.value[0]:
            return None
        return Window(self.server, prop.value[0])

    def active(self):
        """Whether the window manager names it as the active window."""
        return self.server._cardinal(self.server.root, "_NET_ACTIVE_WINDOW") == self.id

    def visible(self):
        try:
            return self._x().get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def keys(self, *keys, delay_ms=40):
        """Presses key chords ("ctrl+Tab", "Return", "F4") in that window. A toolkit gives
        keys to its own active window whatever window they were sent to: send them while none
        of the program's windows is active (XServer.focus_elsewhere), or to the active one."""
        for key in keys:
            try:
                self.server.xdotool("key", "--window", str(self.id), "--delay", str(delay_ms),
                                    key)
            except DriverError as error:
                # The press closed the window: its release had nowhere to go.
                if "BadWindow" not in str(error):
                    raise
            time.sleep(0.05)

    def click(self, x, y, button=1):
        """A mouse click at (x, y) of the window's client area (for what has no key, such as
        the install area of a picture)."""
        self.server.xdotool("mousemove", "--window", str(self.id), str(x), str(y))
        time.sleep(0.1)
        self.server.xdotool("click", str(button))
        time.sleep(0.3)

    def type(self, text, replace=False):
        """Types text in the window's focused control, as the keyboard does: the window is
        made active first (events sent to one window lose characters when typed quickly).
        `replace` selects what the control holds first."""
        self.activate()
        if replace:
            self.server.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.server.xdotool("type", "--delay", "30", text)
        time.sleep(0.2)

    def activate(self):
        """Makes it the active window, as a click on its title bar would (keyboard shortcuts
        such as Alt+letter act only in the active window)."""
        if self.server.wm is not None:
            self.server.xdotool("windowactivate", "--sync", str(self.id))
        else:
            self.server.xdotool("windowfocus", "--sync", str(self.id))
        time.sleep(0.3)

    def close(self):
        """Asks the window to close, as the close box of a window manager does."""
        w = self._x()
        dpy = self.server.dpy
        message = xevent.ClientMessage(
            window=w, client_type=dpy.intern_atom("WM_PROTOCOLS"),
            data=(32, [dpy.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        w.send_event(message, event_mask=X.NoEventMask)
        dpy.flush()

    def centred(self, tolerance=40):
        """Whether the window (with its frame) stands in the middle of the screen."""
        x, y, width, height = self.outer_geometry()
        sw, sh = self.server.screen_size()
        return (abs(x + width / 2 - sw / 2) <= tolerance
                and abs(y + height / 2 - sh / 2) <= tolerance)


class XServer:
    """An Xvfb server on a display number it finds free itself, with openbox or without any
    window manager; programs started through it get its DISPLAY."""

    def __init__(self, window_manager=False, size=(1280, 1024), log_dir=None):
        self.window_manager = window_manager
        self.size = size
        self.log_dir = log_dir
        self.xvfb = None
        self.wm = None
        self.dpy = None
        self.display = None
        self.programs = []
        self.decoy = None

    # --- life of the server ---

    def __enter__(self):
        self.start_server()
        return self

    def __exit__(self, *exc):
        self.stop_server()

    def start_server(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            os.close(write_end)
            write_end = None
            number = b""
            limit = time.monotonic() + 30
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, limit - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise DriverError("Xvfb did not report its display")
                number += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = ":" + number.decode().strip()
        self.dpy = xdisplay.Display(self.display)
        self.root = self.dpy.screen().root
        # A key held while the machine is busy would repeat into the next window.
        self.dpy.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
        self.dpy.sync()
        if self.window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            wait_until(lambda: self._cardinal(self.root, "_NET_SUPPORTING_WM_CHECK") is not None,
                       60, what="openbox")

    def stop_server(self):
        for program in self.programs:
            program.stop()
        if self.dpy is not None:
            try:
                self.dpy.close()
            except Exception:
                pass
            self.dpy = None
        for process in (self.wm, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            raise DriverError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def start(self, argv, env=None, cwd=None, log=None):
        program = Program(argv, self.env(env), cwd=cwd, log=log)
        self.programs.append(program)
        return program

    def focus_elsewhere(self):
        """Puts another program's window in front and gives it the keyboard, so that none of
        the driven programs' windows is active (what a user sees when another program is in
        front; without a window manager, also what a program finds at start)."""
        if self.decoy is None:
            decoy = self.start(["xlogo", "-geometry", "60x60+0+0"])
            self.decoy = self.wait_window(r"^xlogo$", pid=None, timeout=60)
            self.decoy_program = decoy
        focus = self.dpy.get_input_focus().focus
        if getattr(focus, "id", focus) != self.decoy.id:
            self.decoy.activate()
            # The toolkit lets its window go only after a short delay of its own.
            time.sleep(0.6)

    # --- what the screen shows ---

    def screen_size(self):
        screen = self.dpy.screen()
        return (screen.width_in_pixels, screen.height_in_pixels)

    def _cardinals(self, window, name):
        try:
            prop = window.get_full_property(self.dpy.intern_atom(name), X.AnyPropertyType)
        except xerror.XError:
            return None
        return list(prop.value) if prop is not None and len(prop.value) else None

    def _cardinal(self, window, name):
        values = self._cardinals(window, name)
        return values[0] if values else None

    def _title(self, window):
        prop = window.get_full_property(self.dpy.intern_atom("_NET_WM_NAME"),
                                        self.dpy.intern_atom("UTF8_STRING"))
        if prop is not None:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        name = window.get_wm_name()
        if isinstance(name, bytes):
            return name.decode("latin-1")
        return name or ""

    def windows(self, title=None, pid=None, owner=None):
        """Visible top-level client windows (those the user sees), oldest first; `title` is a
        regular expression searched in the title, `pid` the owning process."""
        pattern = re.compile(title) if title else None
        found = []
        self.dpy.sync()

        def visit(window, depth):
            try:
                children = window.query_tree().children
            except xerror.XError:
                return
            for child in children:
                try:
                    if child.get_attributes().map_state != X.IsViewable:
                        continue
                    is_client = child.get_wm_state() is not None or (
                        self.wm is None and depth == 0)
                except xerror.XError:
                    continue
                if is_client:
                    found.append(Window(self, child.id))
                elif depth < 2:
                    visit(child, depth + 1)

        visit(self.root, 0)
        result = []
        for window in found:
            if pattern and not pattern.search(window.title()):
                continue
            if pid is not None and window.pid() != pid:
                continue
            if owner is not None and window.transient_for() != owner:
                continue
            result.append(window)
        return result

    def wait_window(self, title=None, pid=None, owner=None, timeout=60, exclude=()):
        """The first visible window that matches, once it is shown and settled (a toolkit
        may replace a window it has just mapped)."""
        seen = []

        def look():
            for window in self.windows(title, pid, owner):
                if window not in exclude:
                    # Settled once the same window is found by two looks in a row.
                    if window in seen:
                        return window
                    seen[:] = [window]
                    return None
            seen.clear()
            return None
        return wait_until(look, timeout, step=0.15,
                          what=f"a window {title!r} (pid {pid}) to be shown")

    def wait_gone(self, window, timeout=60):
        wait_until(lambda: not window.visible(), timeout, what=f"{window!r} to close")

    def screenshot(self, path):
        """The whole screen, as the user sees it."""
        subprocess.run(["import", "-window", "root", str(path)], env=self.env(), check=True,
                       capture_output=True, timeout=30)

