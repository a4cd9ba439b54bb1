#!/usr/bin/env python3
"""Start-up benchmark (not a test, not run by CI).

Times exec to the first frame of the page the member sees, and reads RSS and the proportional set size (PSS)
3 s after that frame, against a baseline built with the same preset: an empty Qt Quick Controls window with a
50-row list (bench_startup_baseline). The kinds of run:

  baseline   the baseline's first frame, drawn as Qt decides (here: OpenGL, emulated on the CPU by Mesa);
  baseline-software
             the baseline drawn by Qt Quick's software renderer (QT_QUICK_BACKEND=software): the floor on the
             renderer the program picks by itself on a machine without a graphics device;
  first      a first start (a fresh home): the organisation-code page's first frame, which is the frame after
             the window's last show;
  repeat     a repeat start of that home (the organisation code page again, the boxes and keys now exist);
  signed-in  (with --signed-in-build) a first start signed in from managed values (organisation code "DEMO",
             user "demo"): the signed-in home page's first frame. Managed values come from a file the test
             build names (QUILLORANE_MANAGED_FILE), which only a build with tests that is not Release trusts:
             give such a build's folder (the ci preset's, RelWithDebInfo, whose QML is not compiled ahead of
             time: its runs share a QML cache filled by one start first); its time includes the sign-in
             requests to the fake server (a few milliseconds of server time in all).

The program reports "QL_FIRST_FRAME", "QL_PAGE_FRAME <ns> <pid> <route>" and the window-state journal
("QL_WINDOW_STATE ... shown|hidden") and how the window draws ("QL_SCENE_GRAPH ... software|opengl") when
QUILLORANE_REPORT_FIRST_FRAME is set; a start whose window is shown more than once is reported. The kinds alternate (their order turns every round); each figure is the median of
--runs runs; the load average before and after is printed.

Every run gets its own session bus with an unlocked keyring (the program keeps its box key there), its
own runtime folder and, for first starts, a fresh home. The member API is ql-fake-server on loopback.

Build and run (needs a display; xvfb-run gives one):
    cmake --preset bench -B build/bench && cmake --build build/bench -j3 --target Quillorane bench_startup_baseline ql-fake-server
    xvfb-run -a -s "-screen 0 1280x800x24" bench/startup_bench.py --build build/bench [--signed-in-build build/dev]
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
    """One start of a program: the frames and window states it reported, its memory after settling."""

    def __init__(self, program, home, hosts_file, page=None, managed=None, cache=None, env=None):
        self.program = program
        self.home = home
        self.cache = cache or os.path.join(home, ".cache")
        self.hosts_file = hosts_file
        self.page = page  # the route whose first frame counts; None: the first frame
        self.managed = managed  # managed values (a JSON text) for a test build
        self.extra_env = env or {}
        self.scene_graph = None
        self.exec_ns = None
        self.frames = []  # (ns, pid)
        self.pages = []  # (ns, route)
        self.states = []
        self.pid = None
        self.pss_kb = None
        self.rss_kb = None
        self._ready = threading.Event()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").strip()
            parts = line.split()
            if len(parts) == 2 and parts[0] == "QL_EXEC":
                self.exec_ns = int(parts[1])
            elif len(parts) == 3 and parts[0] == "QL_FIRST_FRAME":
                self.frames.append((int(parts[1]), int(parts[2])))
                self.pid = int(parts[2])
                if self.page is None:
                    self._ready.set()
            elif len(parts) == 4 and parts[0] == "QL_PAGE_FRAME":
                self.pages.append((int(parts[1]), parts[3]))
                self.pid = int(parts[2])
                if self.page is not None and parts[3].split("?")[0] == self.page:
                    self._ready.set()
            elif len(parts) == 4 and parts[0] == "QL_WINDOW_STATE":
                self.states.append(parts[3])
            elif len(parts) == 4 and parts[0] == "QL_SCENE_GRAPH":
                self.scene_graph = parts[3]

    def start(self):
        runtime = tempfile.mkdtemp(prefix="ql-bench-run-")
        os.chmod(runtime, 0o700)
        env = dict(os.environ)
        env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": runtime,
            "QUILLORANE_HOSTS_FILE": self.hosts_file,
            "QUILLORANE_REPORT_FIRST_FRAME": "1",
            "QL_BENCH_KEYRING_PASSWORD": KEYRING_PASSWORD,
            "QL_BENCH_EXEC": EXEC_STAMP,
        })
        env.update(self.extra_env)
        if self.managed is not None:
            managed = os.path.join(runtime, "managed.json")
            with open(managed, "w") as out:
                out.write(self.managed)
            env["QUILLORANE_MANAGED_FILE"] = managed
            env["QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE"] = "1"
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        command = ["dbus-run-session", "--", "sh", "-c", LAUNCH, "sh", self.program]
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, start_new_session=True)
        reader = threading.Thread(target=self._read, args=(process.stderr,), daemon=True)
        reader.start()
        try:
            if not self._ready.wait(FRAME_TIMEOUT_S):
                raise RuntimeError("%s showed no frame of %s within %d s" % (self.program, self.page or "its window",
                                                                             FRAME_TIMEOUT_S))
            time.sleep(SETTLE_S)
            self.pss_kb, self.rss_kb = read_memory_kb(self.pid)
        finally:
            stop(process)
            reader.join(timeout=5)
            shutil.rmtree(runtime, ignore_errors=True)
        if self.exec_ns is None:
            raise RuntimeError("no exec stamp from %s" % self.program)

    def frame_ms(self):
        """Exec to the first frame of the page (the baseline: its first frame)."""
        if self.page is None:
            return (self.frames[0][0] - self.exec_ns) / 1e6
        ns = next(ns for ns, route in self.pages if route.split("?")[0] == self.page)
        return (ns - self.exec_ns) / 1e6

    def showings(self):
        return self.states.count("shown")


def read_memory_kb(pid):
    """(PSS, RSS) of a process in KiB."""
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            key, _, rest = line.partition(":")
            if key in ("Pss", "Rss"):
                values[key] = int(rest.split()[0])
    if "Pss" not in values or "Rss" not in values:
        raise RuntimeError("no Pss or Rss line for process %d" % pid)
    return values["Pss"], values["Rss"]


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
    frame = statistics.median(r.frame_ms() for r in runs)
    pss = statistics.median(r.pss_kb for r in runs) / 1024.0
    rss = statistics.median(r.rss_kb for r in runs) / 1024.0
    drawn = "/".join(sorted(set(r.scene_graph or "?" for r in runs)))
    text = "%-38s frame %7.1f ms   PSS %6.1f MB   RSS %6.1f MB   drawn by %s" % (name, frame, pss, rss, drawn)
    shown = sorted(set(r.showings() for r in runs))
    if baseline:
        text += "   window shown %s time(s) per start" % "/".join(str(n) for n in shown)
        for floor_name, floor in baseline:
            base_frame = statistics.median(r.frame_ms() for r in floor)
            base_pss = statistics.median(r.pss_kb for r in floor) / 1024.0
            base_rss = statistics.median(r.rss_kb for r in floor) / 1024.0
            text += "\n%38s against %-9s time %.2fx (goal <= 1.5x), PSS %+.1f MB, RSS %+.1f MB (goal <= +30 MB)" % (
                "", floor_name, frame / base_frame, pss - base_pss, rss - base_rss)
    return text


SIGNED_IN_MANAGED = '{"orgCode": "DEMO", "username": "demo", "password": "demo-password"}'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench", help="the build folder of the bench preset")
    parser.add_argument("--signed-in-build", help="a build with tests that is not Release (it trusts the test "
                        "managed file): measures the signed-in home page")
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
    signed_in_program = os.path.join(os.path.abspath(args.signed_in_build), "host/Quillorane") \
        if args.signed_in_build else None
    for path in (program, baseline_program, signed_in_program):
        if path and not os.access(path, os.X_OK):
            sys.exit("%s is not built" % path)

    work = tempfile.mkdtemp(prefix="ql-bench-")
    server, hosts = start_fake_server(build, work)
    load_before = os.getloadavg()
    try:
        repeat_home = os.path.join(work, "repeat-home")
        os.makedirs(repeat_home)
        Run(program, repeat_home, hosts, "/companyCode").start()  # the start that makes the repeat home
        # The signed-in build compiles no QML ahead of time: its starts share a QML cache that one start has
        # filled (as the release build carries its QML compiled), each with a fresh home otherwise.
        signed_in_cache = os.path.join(work, "signed-in-cache")
        if signed_in_program:
            Run(signed_in_program, tempfile.mkdtemp(prefix="home-", dir=work), hosts, "/home", SIGNED_IN_MANAGED,
                signed_in_cache).start()

        results = {"baseline": [], "baseline-software": [], "first": [], "repeat": [], "signed-in": []}
        kinds = ["baseline", "baseline-software", "first", "repeat"] + (["signed-in"] if signed_in_program else [])
        for index in range(args.runs):
            order = kinds[index % len(kinds):] + kinds[:index % len(kinds)]
            if index % 2:
                order.reverse()
            for kind in order:
                if kind == "baseline":
                    run = Run(baseline_program, tempfile.mkdtemp(prefix="home-", dir=work), hosts)
                elif kind == "baseline-software":
                    run = Run(baseline_program, tempfile.mkdtemp(prefix="home-", dir=work), hosts,
                              env={"QT_QUICK_BACKEND": "software"})
                elif kind == "first":
                    run = Run(program, tempfile.mkdtemp(prefix="home-", dir=work), hosts, "/companyCode")
                elif kind == "repeat":
                    run = Run(program, repeat_home, hosts, "/companyCode")
                else:
                    run = Run(signed_in_program, tempfile.mkdtemp(prefix="home-", dir=work), hosts, "/home",
                              SIGNED_IN_MANAGED, signed_in_cache)
                run.start()
                results[kind].append(run)
                print("run %2d %-17s frame %7.1f ms  PSS %6.1f MB  RSS %6.1f MB  shown %d  drawn by %s" % (
                    index + 1, kind, run.frame_ms(), run.pss_kb / 1024.0, run.rss_kb / 1024.0, run.showings(),
                    run.scene_graph), flush=True)
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    print()
    print("median of %d runs each (load average %.2f before, %.2f after)" % (args.runs, load_before[0], load_after[0]))
    print(median_line("baseline (Qt Quick Controls list)", results["baseline"]))
    print(median_line("baseline, software renderer", results["baseline-software"]))
    baseline = [("baseline", results["baseline"]), ("software", results["baseline-software"])]
    print(median_line("first start: organisation-code page", results["first"], baseline))
    print(median_line("repeat start: organisation-code page", results["repeat"], baseline))
    if results["signed-in"]:
        print(median_line("signed-in start: home page", results["signed-in"], baseline))


if __name__ == "__main__":
    main()
