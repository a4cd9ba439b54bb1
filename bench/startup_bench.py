#!/usr/bin/env python3
"""Start-up benchmark (not a test, not run by CI).

Times exec to the first frame shown, and reads the proportional set size (PSS) 3 s after that frame, of
Quillorane on a first start (a fresh home: organisation-code entry) and on a repeat start (the same home
again), against a baseline built with the same preset: an empty Qt Quick Controls window with a 50-row
list (bench_startup_baseline). Both programs report their frames when QUILLORANE_REPORT_FIRST_FRAME is set.
The three kinds of run alternate; each figure is the median of --runs runs.

Every run gets its own session bus with an unlocked keyring (the program keeps its box key there), its
own runtime folder and, for first starts, a fresh home. The member API is ql-fake-server on loopback.

Build and run (needs a display; xvfb-run gives one):
    cmake --preset bench && cmake --build --preset bench -j2 --target Quillorane bench_startup_baseline ql-fake-server
    xvfb-run -a -s "-screen 0 1280x800x24" bench/startup_bench.py --build build/bench
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

KEYRING_PASSWORD = "bench-password"
FRAME_TIMEOUT_S = 60
SETTLE_S = 3.0

# Unlocks a keyring on the run's own bus, then stamps the monotonic clock and execs the program in place.
LAUNCH = (
    'printf "%s" "$QL_BENCH_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3; '
    'exec python3 -c "$QL_BENCH_EXEC" "$@"'
)
EXEC_STAMP = (
    "import os, sys, time\n"
    "sys.stderr.write('QL_EXEC %d\\n' % time.monotonic_ns())\n"
    "sys.stderr.flush()\n"
    "os.execv(sys.argv[1], sys.argv[1:])\n"
)


class Run:
    """One start of a program: the frame reports it wrote, its PSS after settling."""

    def __init__(self, program, home, hosts_file):
        self.program = program
        self.home = home
        self.hosts_file = hosts_file
        self.exec_ns = None
        self.frames = []  # (ns, pid)
        self.pid = None
        self.pss_kb = None
        self._got_frame = threading.Event()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").strip()
            parts = line.split()
            if len(parts) == 2 and parts[0] == "QL_EXEC":
                self.exec_ns = int(parts[1])
            elif len(parts) == 3 and parts[0] == "QL_FIRST_FRAME":
                self.frames.append((int(parts[1]), int(parts[2])))
                self._got_frame.set()

    def start(self):
        runtime = tempfile.mkdtemp(prefix="ql-bench-run-")
        os.chmod(runtime, 0o700)
        env = dict(os.environ)
        env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "QUILLORANE_HOSTS_FILE": self.hosts_file,
            "QUILLORANE_REPORT_FIRST_FRAME": "1",
            "QL_BENCH_KEYRING_PASSWORD": KEYRING_PASSWORD,
            "QL_BENCH_EXEC": EXEC_STAMP,
        })
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        command = ["dbus-run-session", "--", "sh", "-c", LAUNCH, "sh", self.program]
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, start_new_session=True)
        reader = threading.Thread(target=self._read, args=(process.stderr,), daemon=True)
        reader.start()
        try:
            if not self._got_frame.wait(FRAME_TIMEOUT_S):
                raise RuntimeError("%s showed no frame within %d s" % (self.program, FRAME_TIMEOUT_S))
            self.pid = self.frames[0][1]
            time.sleep(SETTLE_S)
            self.pss_kb = read_pss_kb(self.pid)
        finally:
            stop(process)
            reader.join(timeout=5)
            shutil.rmtree(runtime, ignore_errors=True)
        if self.exec_ns is None:
            raise RuntimeError("no exec stamp from %s" % self.program)

    def first_frame_ms(self):
        return (self.frames[0][0] - self.exec_ns) / 1e6

    def last_frame_ms(self):
        """The first frame after the last time the window was shown (a page shown after start-up)."""
        return (self.frames[-1][0] - self.exec_ns) / 1e6


def read_pss_kb(pid):
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise RuntimeError("no Pss line for process %d" % pid)


def stop(process):
    """Ends the run's own process group (the bus, the keyring and the program) and waits for it."""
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


def start_fake_server(build, folder):
    hosts = os.path.join(folder, "hosts.json")
    server = subprocess.Popen([os.path.join(build, "tools/fake_server/ql-fake-server"), "--hosts-out", hosts],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while not os.path.exists(hosts) or os.path.getsize(hosts) == 0:
        if server.poll() is not None or time.monotonic() > deadline:
            server.kill()
            raise RuntimeError("ql-fake-server did not start")
        time.sleep(0.05)
    time.sleep(0.2)  # the file is written in one piece, but give the listener a moment
    return server, hosts


def median_line(name, runs, baseline=None):
    first = statistics.median(r.first_frame_ms() for r in runs)
    last = statistics.median(r.last_frame_ms() for r in runs)
    pss = statistics.median(r.pss_kb for r in runs) / 1024.0
    text = "%-34s first frame %7.1f ms   PSS %6.1f MB" % (name, first, pss)
    if abs(last - first) > 0.05:
        text += "   (frame after the last show: %.1f ms)" % last
    if baseline is not None:
        base_first = statistics.median(r.first_frame_ms() for r in baseline)
        base_pss = statistics.median(r.pss_kb for r in baseline) / 1024.0
        text += "\n%34s time ratio %.2fx (goal <= 1.5x), memory %+.1f MB (goal <= +30 MB)" % (
            "", first / base_first, pss - base_pss)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench", help="the build folder of the bench preset")
    parser.add_argument("--runs", type=int, default=10, help="runs of each kind (median)")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run")
    for tool in ("dbus-run-session", "gnome-keyring-daemon"):
        if not shutil.which(tool):
            sys.exit("%s is missing" % tool)
    build = os.path.abspath(args.build)
    program = os.path.join(build, "host/Quillorane")
    baseline_program = os.path.join(build, "bench/bench_startup_baseline")
    for path in (program, baseline_program):
        if not os.access(path, os.X_OK):
            sys.exit("%s is not built" % path)

    work = tempfile.mkdtemp(prefix="ql-bench-")
    server, hosts = start_fake_server(build, work)
    load_before = os.getloadavg()
    try:
        repeat_home = os.path.join(work, "repeat-home")
        os.makedirs(repeat_home)
        Run(program, repeat_home, hosts).start()  # the start that makes the repeat home

        baseline, first, repeat = [], [], []
        for index in range(args.runs):
            kinds = [("baseline", baseline), ("first", first), ("repeat", repeat)]
            if index % 2:
                kinds.reverse()
            for kind, results in kinds:
                if kind == "baseline":
                    run = Run(baseline_program, tempfile.mkdtemp(prefix="home-", dir=work), hosts)
                elif kind == "first":
                    run = Run(program, tempfile.mkdtemp(prefix="home-", dir=work), hosts)
                else:
                    run = Run(program, repeat_home, hosts)
                run.start()
                results.append(run)
                print("run %2d %-8s first frame %7.1f ms  PSS %6.1f MB" % (
                    index + 1, kind, run.first_frame_ms(), run.pss_kb / 1024.0), flush=True)
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    print()
    print("median of %d runs each (load average %.2f before, %.2f after)" % (args.runs, load_before[0], load_after[0]))
    print(median_line("baseline (Qt Quick Controls list)", baseline))
    print(median_line("Quillorane, first start", first, baseline))
    print(median_line("Quillorane, repeat start", repeat, baseline))


if __name__ == "__main__":
    main()
