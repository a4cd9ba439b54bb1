#!/usr/bin/env python3
"""Two runs of the program as scripts/run makes them where no Secret Service runs: each on a private session
bus with a throwaway keyring (scripts/with_keyring) and a home of its own, from one shell (one
XDG_RUNTIME_DIR). The second start finds the first: it asks it to come forward, says so and ends with
status 0, while the first runs on. Asked only whether a program runs (QUILLORANE_ONLY_IF_RUNNING, as scripts/run
asks before it builds), a start does the same while one runs and ends with status 3, starting nothing, once none
does. Offscreen; exit 77 (skipped) when a tool is missing.

    second_run_check.py <Quillorane> <scripts/with_keyring>
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kit"))
from patience import PATIENCE_S  # noqa: E402

WAIT_S = PATIENCE_S
ALREADY_RUNNING = "Quillorane is already running: its window was asked to come forward."


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def environment(home, runtime):
    env = dict(os.environ)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_QPA_PLATFORM": "offscreen",
    })
    return env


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


def program_pid(runtime):
    """The process id the running program wrote into its lock file, or None."""
    try:
        with open(os.path.join(runtime, "quillorane.sock.lock"), encoding="utf-8") as lock:
            return int(lock.readline().strip())
    except (OSError, ValueError):
        return None


def alive(pid):
    """Whether the process runs (a process that ended but was not yet reaped does not)."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def ask_if_running(program, env):
    """A start asked only whether a program runs: its status and what it said on standard error."""
    try:
        done = subprocess.run([program], env=dict(env, QUILLORANE_ONLY_IF_RUNNING="1"), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=WAIT_S)
    except subprocess.TimeoutExpired:
        fail("a start asked whether a program runs did not end: it started one")
    return done.returncode, done.stderr


def main(program, with_keyring):
    for tool in ("dbus-run-session", "gnome-keyring-daemon", "dbus-send"):
        if not shutil.which(tool):
            print("second_run_check: %s is not installed" % tool, file=sys.stderr)
            return 77
    folder = tempfile.mkdtemp(prefix="ql-second-run-")
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    homes = [os.path.join(folder, name) for name in ("first", "second")]
    for home in homes:
        os.mkdir(home, 0o700)
    socket = os.path.join(runtime, "quillorane.sock")
    first = subprocess.Popen([with_keyring, program], env=environment(homes[0], runtime), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.monotonic() + WAIT_S
        while not os.path.exists(socket):
            if first.poll() is not None:
                fail("the first run ended with %d" % first.returncode)
            if time.monotonic() > deadline:
                fail("the first run did not listen on " + socket)
            time.sleep(0.1)
        second = subprocess.Popen([with_keyring, program], env=environment(homes[1], runtime),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  text=True, start_new_session=True)
        try:
            _, said = second.communicate(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            stop(second)
            fail("the second run did not end: it started a program of its own")
        if second.returncode != 0:
            fail("the second run ended with %d: %s" % (second.returncode, said))
        if ALREADY_RUNNING not in said:
            fail("the second run did not say the program runs: " + said)
        if first.poll() is not None:
            fail("the first run ended with %d after the second start" % first.returncode)
        code, said = ask_if_running(program, environment(homes[1], runtime))
        if code != 0 or ALREADY_RUNNING not in said:
            fail("asked whether a program runs while one does: status %d, said %r" % (code, said))
        pid = program_pid(runtime)
        if pid is None:
            fail("the first run holds no lock with its process id")
        stop(first)
        # The wrapper can end before the program it started has: the question is asked once the program ended.
        deadline = time.monotonic() + WAIT_S
        while alive(pid):
            if time.monotonic() > deadline:
                fail("the first run's program (process %d) did not end when its run was stopped" % pid)
            time.sleep(0.1)
        code, said = ask_if_running(program, environment(homes[1], runtime))
        if code != 3:
            fail("asked whether a program runs while none does: status %d, said %r" % (code, said))
        if os.path.exists(socket):
            fail("the question left a program listening on " + socket)
    finally:
        stop(first)
        shutil.rmtree(folder, ignore_errors=True)
    print("PASS: a second run with its own keyring and home asked the first to come forward and ended with 0; "
          "asked only whether a program runs: 0 while one does, 3 once none does")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
