#!/usr/bin/env python3
"""Start-up benchmark (not a test, not run by CI).

Times exec to the first frame of the page the member sees, with the CPU time and the resident set (RSS) and
proportional set (PSS) at that frame and 3 s later, against a floor: an empty Qt Quick Controls window with a
50-row list (bench_startup_baseline), built as Release like the program. Program and floor always draw with
the same renderer, and each start of the program is compared with starts of the floor in the same state of
home and cache; each renderer is measured on its own:

  software   both with Qt Quick's software renderer (QT_QUICK_BACKEND=software), what the program picks by
             itself on a machine without a graphics device;
  opengl     both on OpenGL (QSG_RHI_BACKEND=opengl; under Xvfb that is Mesa's CPU emulation, whose compiled
             shaders are kept in the cache folder); left out, with a line saying so, where the floor cannot
             draw with it.

The kinds of run, for each renderer:

  floor-first   the floor's first frame, from a fresh home and cache (new at every run);
  floor-repeat  the floor's first frame from a home and cache one floor start has filled (the same at every run);
  first         a first start (a fresh home and cache): the organisation-code page's first frame, which is the
                frame after the window's last show; compared with floor-first;
  repeat        a repeat start of a home and cache one program start has filled (the organisation code page
                again, the boxes and keys now exist); compared with floor-repeat;
  signed-in     (with --signed-in-build) a first start signed in from managed values (organisation code "DEMO",
                user "demo"): the signed-in home page's first frame; compared with floor-repeat. Managed values
                come from a file the test build names (QUILLORANE_MANAGED_FILE), which only a build with tests
                that is not Release trusts: give such a build's folder (the ci preset's, RelWithDebInfo, whose
                QML is not compiled ahead of time: its runs share a cache folder filled by one start first, each
                with a fresh home otherwise); its time includes the sign-in requests to the fake server.

The program reports "QL_FIRST_FRAME", "QL_PAGE_FRAME <ns> <pid> <route>" and the window-state journal
("QL_WINDOW_STATE ... shown|hidden") and how the window draws ("QL_SCENE_GRAPH ... software|opengl") when
QUILLORANE_REPORT_FIRST_FRAME is set; a start whose window is shown more than once is reported, and a run drawn
by another renderer than asked stops the benchmark. The kinds alternate (their order turns every round, the
renderers too); each figure is the median of --runs runs. Every start is pinned to the same cores (--cores,
taskset); the fake server is not. The load average is printed at the start of every run and summed up at the
end with the figures.

Every run gets its own session bus with an unlocked keyring (the program keeps its box key there) and its own
runtime folder. The member API is ql-fake-server on loopback.

Measure the build members get: the release build scripts/run makes (program and fake server), and the floor
from the bench preset (Release as well). Needs a display; xvfb-run gives one:
    cmake --preset release && cmake --build --preset release -j3 --target Quillorane ql-fake-server
    cmake --preset bench && cmake --build --preset bench -j3 --target bench_startup_baseline
    xvfb-run -a -s "-screen 0 1280x800x24" bench/startup_bench.py --build build/release --floor-build build/bench \
        [--signed-in-build build/ci]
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
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# What makes program and floor draw with one renderer.
RENDERERS = {
    "software": {"QT_QUICK_BACKEND": "software"},
    "opengl": {"QSG_RHI_BACKEND": "opengl"},
}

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
    """One start of a program: the frames and window states it reported, its CPU time and memory at the page's
    frame, its memory after settling."""

    def __init__(self, program, home, hosts_file, cores, page=None, managed=None, cache=None, env=None):
        self.program = program
        self.home = home
        self.cache = cache or os.path.join(home, ".cache")
        self.hosts_file = hosts_file
        self.cores = cores
        self.page = page  # the route whose first frame counts; None: the first frame
        self.managed = managed  # managed values (a JSON text) for a test build
        self.extra_env = env or {}
        self.scene_graph = None
        self.exec_ns = None
        self.frames = []  # (ns, pid)
        self.pages = []  # (ns, route)
        self.states = []
        self.pid = None
        self.load = None  # the one-minute load average when the run started
        self.cpu_ms = None  # user + system time of the program at the page's frame
        self.frame_pss_kb = None
        self.frame_rss_kb = None
        self.app_rss_kb = None  # of it, libApp.so's mappings (the program only)
        self.pss_kb = None  # SETTLE_S after the frame
        self.rss_kb = None
        self._ready = threading.Event()

    def _reached(self, pid):
        try:
            self.cpu_ms = read_cpu_ms(pid)
            self.frame_pss_kb, self.frame_rss_kb = read_memory_kb(pid)
            self.app_rss_kb = read_library_rss_kb(pid, "libApp.so")
        except (OSError, RuntimeError):
            pass
        self._ready.set()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").strip()
            parts = line.split()
            if len(parts) == 2 and parts[0] == "QL_EXEC":
                self.exec_ns = int(parts[1])
            elif len(parts) == 3 and parts[0] == "QL_FIRST_FRAME":
                self.frames.append((int(parts[1]), int(parts[2])))
                self.pid = int(parts[2])
                if self.page is None and not self._ready.is_set():
                    self._reached(self.pid)
            elif len(parts) == 4 and parts[0] == "QL_PAGE_FRAME":
                self.pages.append((int(parts[1]), parts[3]))
                self.pid = int(parts[2])
                if self.page is not None and parts[3].split("?")[0] == self.page and not self._ready.is_set():
                    self._reached(self.pid)
            elif len(parts) == 4 and parts[0] == "QL_WINDOW_STATE":
                self.states.append(parts[3])
            elif len(parts) == 4 and parts[0] == "QL_SCENE_GRAPH":
                self.scene_graph = parts[3]

    def start(self):
        runtime = tempfile.mkdtemp(prefix="ql-bench-run-")
        os.chmod(runtime, 0o700)
        env = dict(os.environ)
        for name in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND"):
            env.pop(name, None)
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
        command = ["taskset", "-c", self.cores, "dbus-run-session", "--", "sh", "-c", LAUNCH, "sh", self.program]
        self.load = os.getloadavg()[0]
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
        if self.cpu_ms is None or self.frame_rss_kb is None:
            raise RuntimeError("no CPU time or memory of %s at its frame" % self.program)

    def frame_ms(self):
        """Exec to the first frame of the page (the floor: its first frame)."""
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


def read_library_rss_kb(pid, name):
    """RSS in KiB of the mappings of the shared library `name` (None when the process maps none)."""
    total = None
    current = False
    with open("/proc/%d/smaps" % pid) as smaps:
        for line in smaps:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                path = line.split()[-1] if len(line.split()) >= 6 else ""
                current = os.path.basename(path) == name
            elif current and first == "Rss:":
                total = (total or 0) + int(line.split()[1])
    return total


def read_cpu_ms(pid):
    """User and system time a process has used so far, in ms."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / CLOCK_TICKS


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


def medians(runs):
    def mb(values):
        return statistics.median(values) / 1024.0
    return {
        "frame": statistics.median(r.frame_ms() for r in runs),
        "cpu": statistics.median(r.cpu_ms for r in runs),
        "rss_frame": mb(r.frame_rss_kb for r in runs),
        "rss": mb(r.rss_kb for r in runs),
        "pss_frame": mb(r.frame_pss_kb for r in runs),
        "pss": mb(r.pss_kb for r in runs),
        "app_rss_frame": mb(r.app_rss_kb for r in runs) if all(r.app_rss_kb for r in runs) else None,
    }


def median_line(name, runs, floor=None):
    m = medians(runs)
    text = "%-38s frame %7.1f ms  CPU %6.1f ms  RSS %6.1f MB at the frame, %6.1f MB +%.0f s  PSS %6.1f / %6.1f MB" % (
        name, m["frame"], m["cpu"], m["rss_frame"], m["rss"], SETTLE_S, m["pss_frame"], m["pss"])
    if m["app_rss_frame"] is not None:
        text += "  (libApp.so %.1f MB)" % m["app_rss_frame"]
    if floor:
        f = medians(floor)
        shown = sorted(set(r.showings() for r in runs))
        text += "\n%38s against the floor: time %.2fx (goal <= 1.5x), CPU %.2fx, RSS %+.1f MB at the frame, " \
                "%+.1f MB +%.0f s (goal <= +30 MB); window shown %s time(s) per start" % (
                    "", m["frame"] / f["frame"], m["cpu"] / f["cpu"], m["rss_frame"] - f["rss_frame"],
                    m["rss"] - f["rss"], SETTLE_S, "/".join(str(n) for n in shown))
    return text


SIGNED_IN_MANAGED = '{"orgCode": "DEMO", "username": "demo", "password": "demo-password"}'


def floor_draws_with(baseline_program, home, hosts, cores, renderer):
    """Whether the floor draws with `renderer` here (one start in `home`, which fills its cache)."""
    run = Run(baseline_program, home, hosts, cores, env=RENDERERS[renderer])
    try:
        run.start()
    except RuntimeError:
        return False
    return run.scene_graph == renderer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release", help="the program's build folder (Quillorane and "
                        "ql-fake-server): the release build scripts/run makes")
    parser.add_argument("--floor-build", help="the build folder of bench_startup_baseline (the bench preset's; "
                        "default: --build)")
    parser.add_argument("--signed-in-build", help="a build with tests that is not Release (it trusts the test "
                        "managed file): measures the signed-in home page")
    parser.add_argument("--runs", type=int, default=7, help="runs of each kind (median of 7 unless given; at least 3, "
                        "and a figure of fewer than 7 says so)")
    parser.add_argument("--cores", default="6,7", help="the cores every start is pinned to (taskset -c)")
    parser.add_argument("--renderers", default="software,opengl", help="software, opengl or both")
    args = parser.parse_args()
    if args.runs < 3:
        sys.exit("--runs: at least 3")
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run")
    for tool in ("dbus-run-session", "gnome-keyring-daemon", "taskset"):
        if not shutil.which(tool):
            sys.exit("%s is missing" % tool)
    renderers = [r for r in args.renderers.split(",") if r]
    if not renderers or any(r not in RENDERERS for r in renderers):
        sys.exit("--renderers: software, opengl or both")
    build = os.path.abspath(args.build)
    program = os.path.join(build, "host/Quillorane")
    baseline_program = os.path.join(os.path.abspath(args.floor_build or args.build), "bench/bench_startup_baseline")
    signed_in_program = os.path.join(os.path.abspath(args.signed_in_build), "host/Quillorane") \
        if args.signed_in_build else None
    for path in (program, baseline_program, signed_in_program):
        if path and not os.access(path, os.X_OK):
            sys.exit("%s is not built" % path)

    work = tempfile.mkdtemp(prefix="ql-bench-")
    server, hosts = start_fake_server(build, work)
    load_before = os.getloadavg()
    results = {}
    skipped = []
    try:
        # The homes of the repeat starts, each with its cache inside, filled by one start of its own: the floor's
        # by the start that checks its renderer, the program's by one start before the rounds.
        floor_repeat_homes = {}
        repeat_homes = {}
        for renderer in list(renderers):
            floor_repeat_homes[renderer] = os.path.join(work, "floor-repeat-home-" + renderer)
            os.makedirs(floor_repeat_homes[renderer])
            if not floor_draws_with(baseline_program, floor_repeat_homes[renderer], hosts, args.cores, renderer):
                skipped.append(renderer)
                renderers.remove(renderer)
        if not renderers:
            sys.exit("the floor draws with none of the renderers asked for")
        for renderer in renderers:
            repeat_homes[renderer] = os.path.join(work, "repeat-home-" + renderer)
            os.makedirs(repeat_homes[renderer])
            Run(program, repeat_homes[renderer], hosts, args.cores, "/companyCode", env=RENDERERS[renderer]).start()
        # The signed-in build compiles no QML ahead of time: its starts share a QML cache that one start has
        # filled (as the release build carries its QML compiled), each with a fresh home otherwise.
        signed_in_cache = os.path.join(work, "signed-in-cache")
        if signed_in_program:
            Run(signed_in_program, tempfile.mkdtemp(prefix="home-", dir=work), hosts, args.cores, "/home",
                SIGNED_IN_MANAGED, signed_in_cache, env=RENDERERS[renderers[0]]).start()

        kinds = ["floor-first", "floor-repeat", "first", "repeat"] + (["signed-in"] if signed_in_program else [])
        steps = [(renderer, kind) for renderer in renderers for kind in kinds]
        results = {step: [] for step in steps}
        for index in range(args.runs):
            order = steps[index % len(steps):] + steps[:index % len(steps)]
            if index % 2:
                order.reverse()
            for renderer, kind in order:
                env = RENDERERS[renderer]
                fresh_home = tempfile.mkdtemp(prefix="home-", dir=work)
                if kind == "floor-first":
                    run = Run(baseline_program, fresh_home, hosts, args.cores, env=env)
                elif kind == "floor-repeat":
                    run = Run(baseline_program, floor_repeat_homes[renderer], hosts, args.cores, env=env)
                elif kind == "first":
                    run = Run(program, fresh_home, hosts, args.cores, "/companyCode", env=env)
                elif kind == "repeat":
                    run = Run(program, repeat_homes[renderer], hosts, args.cores, "/companyCode", env=env)
                else:
                    run = Run(signed_in_program, fresh_home, hosts, args.cores, "/home", SIGNED_IN_MANAGED,
                              signed_in_cache, env=env)
                run.start()
                if run.scene_graph != renderer:
                    raise RuntimeError("a %s run of %s drew with %s" % (renderer, kind, run.scene_graph))
                results[(renderer, kind)].append(run)
                print("run %2d %-8s %-12s load %5.2f  frame %7.1f ms  CPU %6.1f ms  RSS %6.1f / %6.1f MB  "
                      "PSS %6.1f / %6.1f MB  shown %d" % (
                          index + 1, renderer, kind, run.load, run.frame_ms(), run.cpu_ms,
                          run.frame_rss_kb / 1024.0, run.rss_kb / 1024.0, run.frame_pss_kb / 1024.0,
                          run.pss_kb / 1024.0, run.showings()), flush=True)
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    loads = [run.load for runs in results.values() for run in runs]
    print()
    if args.runs < 7:
        print("only %d runs of each kind: rough figures (7 or more for figures to keep)" % args.runs)
    print("median of %d runs each, every start pinned to cores %s; load average %.2f before, %.2f after, "
          "%.2f-%.2f at the runs' starts (%d cores here)" % (
              args.runs, args.cores, load_before[0], load_after[0], min(loads), max(loads), os.cpu_count()))
    for renderer in skipped:
        print("%s: left out (the floor does not draw with it here)" % renderer)
    for renderer in renderers:
        floor_first = results[(renderer, "floor-first")]
        floor_repeat = results[(renderer, "floor-repeat")]
        print("-- %s: program and floor both drawn by it" % renderer)
        print(median_line("floor, fresh home and cache", floor_first))
        print(median_line("floor, its filled home and cache", floor_repeat))
        print(median_line("first start: organisation-code page", results[(renderer, "first")], floor_first))
        print(median_line("repeat start: organisation-code page", results[(renderer, "repeat")], floor_repeat))
        if signed_in_program:
            print(median_line("signed-in start: home page", results[(renderer, "signed-in")], floor_repeat))


if __name__ == "__main__":
    main()
