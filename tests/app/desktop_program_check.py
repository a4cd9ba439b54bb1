#!/usr/bin/env python3
"""The program Quillorane on a desktop with a window manager and a tray host (run by with_desktop.sh).

Checks, with the program's own session bus and an unlocked keyring (its box key lives there):
first start at 440 x 850, its window shown once (the window-state journal: mapped once, never hidden
before); the window moved and resized by the member comes back so at the next start;
closing hides it and the process lives on; a second start brings it back while the tray icon shows;
the tray's Exit ends the program with exit code 0. With --no-tray (a desktop without a tray host): closing
the window ends the program with exit code 0. Exit 77 (skipped) when a tool is missing.
"""

import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

PASSWORD = "check-password"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kit"))
from patience import PATIENCE_S  # noqa: E402

WAIT_S = PATIENCE_S

LAUNCH = (
    'printf "%s" "$QL_CHECK_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3; '
    'exec "$@"'
)


# The program's reports on its standard error: "QL_FIRST_FRAME <ns> <pid>", "QL_WINDOW_STATE <ns> <pid> shown|hidden",
# "QL_SCENE_GRAPH <ns> <pid> <how it draws>". The bus and the keyring daemon write to the same pipe, and both may
# write a line in pieces (the bus its "dbus-daemon[pid]: " prefix apart from the text, the keyring daemon a text
# with no line end), so a report can follow a piece of theirs on one line: it is looked for anywhere in the line.
REPORT = re.compile(rb"QL_(FIRST_FRAME|WINDOW_STATE|SCENE_GRAPH) \d+ \d+(?: (\S+))?")

# Everything else the started processes wrote, shown when the check fails.
HEARD = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    if HEARD:
        print("The program, its bus and its keyring wrote (last lines):", file=sys.stderr)
        for line in HEARD[-40:]:
            print("  " + line, file=sys.stderr)
    sys.exit(1)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=WAIT_S).stdout


def wait_for(what, condition, seconds=WAIT_S):
    """Polls `condition` until it gives a true value, which is returned; fails after `seconds`."""
    start = time.monotonic()
    deadline = start + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            # A slow step is told, so that a check the suite's deadline ends shows where its time went.
            if time.monotonic() - start > 10:
                print("slow: %.1f s for %s" % (time.monotonic() - start, what), file=sys.stderr)
            return value
        time.sleep(0.1)
    fail("waited in vain for " + what)


def window_info(window):
    info = {}
    for line in run("xwininfo", "-id", window).splitlines():
        key, _, value = line.strip().partition(":")
        info[key] = value.strip()
    return info


def geometry(window):
    """(x, y, width, height) of a window's area, from the root's corner."""
    info = window_info(window)
    try:
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))
    except (KeyError, ValueError):
        return None


def main_window(pid):
    """The program's shown main window (none while it is hidden): the window of `pid` among those the
    window manager manages that is shown and at least 350 x 300 (the tray icon is neither)."""
    clients = run("xprop", "-root", "_NET_CLIENT_LIST").partition("#")[2]
    for window in [w.strip() for w in clients.split(",") if w.strip()]:
        if run("xprop", "-id", window, "_NET_WM_PID").split("=")[-1].strip() != str(pid):
            continue
        if window_info(window).get("Map State") != "IsViewable":
            continue
        found = geometry(window)
        if found and found[2] >= 350 and found[3] >= 300:
            return window
    return None


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(window):
    """Asks the window manager to close `window` (_NET_CLOSE_WINDOW, as a task bar or the title bar's close
    button does), whichever window has the focus. A key such as alt+F4 closes the focused window, and under
    load the focus can still be elsewhere when the key arrives."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        fail("no connection to the display to close the window")
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = 1
        event.xclient.window = int(window, 0)
        event.xclient.message_type = x11.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
        event.xclient.format = 32
        event.xclient.data[0] = 0  # CurrentTime
        event.xclient.data[1] = 2  # from a pager or task bar: the member's own request
        substructure = (1 << 19) | (1 << 20)  # SubstructureNotifyMask | SubstructureRedirectMask
        if not x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, substructure, ctypes.byref(event)):
            fail("the close request could not be sent")
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def visible_windows(pid):
    """The ids of every viewable window of `pid` (its main window, its tray icon, an open menu)."""
    return set(run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split())


def program_pid(launcher):
    """The program's process id below the launcher (bus, keyring and program run in its group)."""
    def find():
        out = run("pgrep", "-g", str(launcher.pid), "-x", "Quillorane")
        return int(out.split()[0]) if out.split() else None
    return wait_for("the program to start", find)


class Desktop:
    def __init__(self, program):
        self.program = program
        self.home = tempfile.mkdtemp(prefix="ql-desktop-home-")
        self.runtime = tempfile.mkdtemp(prefix="ql-desktop-run-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QUILLORANE_MANAGED_FILE": os.path.join(self.runtime, "managed.json"),
            "QL_CHECK_KEYRING_PASSWORD": PASSWORD,
        })
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("QT_QPA_PLATFORM", None)

    def start(self):
        """Starts the program; its `frames` counts the window's first frames after each showing, its
        `states` is the window-state journal ("shown", "hidden" in their order)."""
        env = dict(self.env, QUILLORANE_REPORT_FIRST_FRAME="1")
        process = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", LAUNCH, "sh", self.program], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   start_new_session=True)
        process.frames = 0
        process.states = []
        process.scene_graph = None

        def read():
            for line in process.stderr:
                report = REPORT.search(line)
                if report is None or report.start() > 0:
                    HEARD.append(line.decode(errors="replace").rstrip("\n"))
                if report is None:
                    continue
                kind, value = report.group(1), report.group(2)
                if kind == b"FIRST_FRAME":
                    process.frames += 1
                elif kind == b"WINDOW_STATE" and value:
                    process.states.append(value.decode())
                elif kind == b"SCENE_GRAPH" and value:
                    process.scene_graph = value.decode()
        threading.Thread(target=read, daemon=True).start()
        return process

    def second_start(self):
        return subprocess.run([self.program], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              timeout=WAIT_S).returncode

    def cleanup(self):
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)


def has_graphics_device():
    try:
        return any(name.startswith(("renderD", "card")) for name in os.listdir("/dev/dri"))
    except OSError:
        return False


def stop(process):
    for sig, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            continue


def settled_geometry(window):
    """The window's geometry once it has stayed the same for half a second."""
    last = None
    def same():
        nonlocal last
        now = geometry(window)
        if now is not None and now == last:
            return now
        last = now
        time.sleep(0.5)
        return None
    return wait_for("the window to settle", same)


def check(program):
    desktop = Desktop(program)
    first = desktop.start()
    try:
        pid = program_pid(first)
        # The window the member sees once the start-up has decided (nobody signed in): shown once, by
        # the window controller, 440 x 850, where the host placed it.
        wait_for("the window shown after the start-up", lambda: first.frames >= 1)
        # The journal's entry is waited for itself: a counted first frame does not say it is there.
        wait_for("the window-state journal of the start-up", lambda: first.states)
        window = wait_for("the main window", lambda: main_window(pid))
        x, y, width, height = settled_geometry(window)
        if (width, height) != (440, 850):
            fail("first start: %d x %d, not 440 x 850" % (width, height))
        if first.states != ["shown"] or first.frames != 1:
            fail("first start: window states %s and %d first frames, not shown once" % (first.states, first.frames))
        # Without a graphics device (and no renderer named in the environment) the window draws in software.
        expected = "software" if not has_graphics_device() and not os.environ.get("QT_QUICK_BACKEND") \
            and not os.environ.get("QSG_RHI_BACKEND") else None
        wait_for("the scene graph's report", lambda: first.scene_graph is not None)
        if expected and first.scene_graph != expected:
            fail("first start: the window draws with %s, not %s" % (first.scene_graph, expected))
        # Qt Multimedia and Qt Positioning come with their plug-ins at the first sound or position, not at start;
        # the TLS library with the bundled root certificate at the first connection.
        with open("/proc/%s/maps" % pid) as maps:
            loaded = maps.read()
        for library in ("libQt6Multimedia.so", "libQt6Positioning.so", "libql_audio_plugin.so", "libql_geolocation_plugin.so",
                        "libqopensslbackend.so", "libssl.so"):
            if "/" + library in loaded:
                fail("first start: %s is loaded at the first page" % library)

        # The member moves and resizes it.
        run("xdotool", "windowsize", window, "600", "500")
        run("xdotool", "windowmove", window, "200", "150")
        wait_for("the new size", lambda: (geometry(window) or (0, 0, 0, 0))[2:] == (600, 500))
        moved = settled_geometry(window)
        time.sleep(1)  # the stored bounds follow each event; give the last one its turn
        stop(first)

        second = desktop.start()
        try:
            pid = program_pid(second)
            wait_for("the window shown after the restart's start-up", lambda: second.frames >= 1)
            wait_for("the window-state journal of the restart", lambda: second.states)
            window = wait_for("the main window after a restart", lambda: main_window(pid))
            restored = settled_geometry(window)
            if restored != moved:
                fail("restart: %s, not the stored %s" % (restored, moved))
            if second.states != ["shown"]:
                fail("restart: window states %s, not shown once" % second.states)

            # Closing hides the window; the process lives on.
            close_window(window)
            wait_for("the window to hide", lambda: main_window(pid) is None)
            time.sleep(1)
            if second.poll() is not None:
                fail("closing the window ended the program")

            # A second start brings it back, though the tray icon shows.
            code = desktop.second_start()
            if code != 0:
                fail("the second start exited with %d" % code)
            window = wait_for("the window after a second start", lambda: main_window(pid))

            # The tray's Exit (the last item of its menu) ends the program with 0.
            tray = wait_for("the tray icon", lambda: run("xdotool", "search", "--class", "trayer").split())
            tx, ty, tw, th = geometry(tray[0])
            before = visible_windows(pid)
            run("xdotool", "mousemove", str(tx + th // 2), str(ty + th // 2), "click", "1")
            # The keys go to the menu only once it shows.
            wait_for("the tray menu", lambda: visible_windows(pid) - before)
            run("xdotool", "key", "Up", "Return")
            code = wait_for("the program to exit", lambda: second.poll() is not None and (second.returncode,))
            if code[0] != 0:
                fail("Exit ended the program with %d" % code[0])
        finally:
            stop(second)
    finally:
        stop(first)
        desktop.cleanup()
    print("PASS: first start 440 x 850 shown once, no media or position library at start, bounds restored, close hides, second start reopens, Exit gives 0")


def check_without_tray(program):
    """No tray host: a window closed could not come back, so closing ends the program."""
    desktop = Desktop(program)
    process = desktop.start()
    try:
        pid = program_pid(process)
        wait_for("the window shown after the start-up", lambda: process.frames >= 1)
        window = wait_for("the main window", lambda: main_window(pid))
        settled_geometry(window)
        close_window(window)
        code = wait_for("the program to end after closing its window",
                        lambda: process.poll() is not None and (process.returncode,))
        if code[0] != 0:
            fail("closing the window without a tray ended the program with %d" % code[0])
    finally:
        stop(process)
        desktop.cleanup()
    print("PASS: without a tray, closing the window ends the program with 0")


def main():
    arguments = sys.argv[1:]
    without_tray = arguments[:1] == ["--no-tray"]
    if without_tray:
        arguments = arguments[1:]
    if len(arguments) != 1:
        print("usage: desktop_program_check.py [--no-tray] <Quillorane>", file=sys.stderr)
        return 2
    for tool in ("dbus-run-session", "gnome-keyring-daemon", "xdotool", "xwininfo", "pgrep"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool, file=sys.stderr)
            return 77
    if without_tray:
        check_without_tray(arguments[0])
    else:
        check(arguments[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
