#!/usr/bin/env python3
"""Request timeline of a signed-in first start (not a test, not run by CI).

Starts ql-fake-server with a journal (every request's arrival and answer on the monotonic clock) and the
program signed in from managed values (organisation code "DEMO", user "demo", as bench/startup_bench.py's
signed-in run), on a fresh home with a QML cache that a first start filled, pinned to --cores, until the signed-in home page's first frame
("QL_PAGE_FRAME ... /home") and --after seconds more. Then prints every member API request from exec: when it
arrived, when it was answered, and the client's idle gap before it (the time since the last answer while
nothing else was in flight), with the home page's frame among them. With --perf the program runs under
`perf record` (monotonic clock) and each gap of --perf-gap ms or more names where the program's threads spent
it (the innermost frames of the program's own libraries, then the leaf functions).

    xvfb-run -a -s "-screen 0 1280x800x24" bench/request_timeline.py --build build/ci [--perf] [--runs 3]

The build must have tests and not be Release (only such a build trusts the managed file that signs in).
"""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SIGNED_IN_MANAGED = '{"orgCode": "DEMO", "username": "demo", "password": "demo-password"}'
KEYRING_PASSWORD = "timeline-password"
LAUNCH = (
    'printf "%s" "$QL_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3; '
    'exec python3 -c "$QL_EXEC_STAMP" "$@"'
)
EXEC_STAMP = (
    "import os, sys, time\n"
    "sys.stderr.write('QL_EXEC %d\\n' % time.monotonic_ns())\n"
    "sys.stderr.flush()\n"
    "os.execvp(sys.argv[1], sys.argv[1:])\n"
)
OWN_LIBRARIES = ("libApp", "Quillorane", "libql", "libQl", "libkernel")


def start_server(build, folder):
    hosts = os.path.join(folder, "hosts.json")
    journal = os.path.join(folder, "journal.jsonl")
    server = subprocess.Popen([os.path.join(build, "tools/fake_server/ql-fake-server"), "--hosts-out", hosts,
                               "--journal", journal], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while not os.path.exists(hosts) or os.path.getsize(hosts) == 0:
        if server.poll() is not None or time.monotonic() > deadline:
            server.kill()
            raise RuntimeError("ql-fake-server did not start")
        time.sleep(0.05)
    time.sleep(0.2)
    return server, hosts, journal


def run_program(build, hosts, cores, after_s, perf_data, renderer, cache):
    home = tempfile.mkdtemp(prefix="ql-timeline-home-")
    runtime = tempfile.mkdtemp(prefix="ql-timeline-run-")
    os.chmod(runtime, 0o700)
    managed = os.path.join(runtime, "managed.json")
    with open(managed, "w") as out:
        out.write(SIGNED_IN_MANAGED)
    env = dict(os.environ)
    for name in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": cache,
        "XDG_RUNTIME_DIR": runtime,
        "QUILLORANE_HOSTS_FILE": hosts,
        "QUILLORANE_REPORT_FIRST_FRAME": "1",
        "QUILLORANE_MANAGED_FILE": managed,
        "QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE": "1",
        "QL_KEYRING_PASSWORD": KEYRING_PASSWORD,
        "QL_EXEC_STAMP": EXEC_STAMP,
    })
    env.update({"software": {"QT_QUICK_BACKEND": "software"}, "opengl": {"QSG_RHI_BACKEND": "opengl"}}[renderer])
    program = [os.path.join(build, "host/Quillorane")]
    if perf_data:
        program = ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-F", "1999", "-g", "-o", perf_data, "--"] + program
    command = ["taskset", "-c", cores, "dbus-run-session", "--", "sh", "-c", LAUNCH, "sh"] + program
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, start_new_session=True)
    lines = []
    home_frame = threading.Event()

    def read():
        for raw in process.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            lines.append(line)
            parts = line.split()
            if len(parts) == 4 and parts[0] == "QL_PAGE_FRAME" and parts[3].split("?")[0] == "/home":
                home_frame.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        if not home_frame.wait(60):
            raise RuntimeError("no frame of /home within 60 s")
        time.sleep(after_s)
    finally:
        # perf writes its data on SIGINT; the bus and keyring end with the group.
        for sig, wait in ((2, 10), (15, 10), (9, 5)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                break
            try:
                process.wait(timeout=wait)
                break
            except subprocess.TimeoutExpired:
                continue
        reader.join(timeout=5)
        shutil.rmtree(runtime, ignore_errors=True)
        shutil.rmtree(home, ignore_errors=True)
    return lines


def read_journal(path):
    requests = {}
    for raw in open(path, encoding="utf-8"):
        line = json.loads(raw)
        key = (line.get("service", ""), line.get("seq", line.get("answered")))
        if "method" in line:
            requests[key] = {"service": line.get("service", ""), "method": line["method"],
                             "target": line["target"].split("?")[0], "received": line["receivedNs"], "answered": None,
                             "status": None}
        elif key in requests:
            requests[key]["answered"] = line["answeredNs"]
            requests[key]["status"] = line["status"]
    return sorted(requests.values(), key=lambda r: r["received"])


def perf_samples(perf_data):
    """(monotonic ns, thread name, [frames innermost first as (symbol, library)])."""
    script = subprocess.run(["perf", "script", "-i", perf_data, "-F", "comm,tid,time,ip,sym,dso", "--ns"],
                            capture_output=True, text=True, errors="replace").stdout
    samples = []
    current = None
    for line in script.splitlines():
        if not line.strip():
            current = None
            continue
        if not line.startswith((" ", "\t")):
            head = line.split()
            stamp = next((p for p in head if p.endswith(":") and "." in p), None)
            if stamp is None:
                continue
            seconds, _, fraction = stamp.rstrip(":").partition(".")
            current = (int(seconds) * 1000000000 + int(fraction.ljust(9, "0")[:9]), head[0], [])
            samples.append(current)
        elif current is not None:
            parts = line.split(None, 1)
            if len(parts) == 2:
                symbol, _, library = parts[1].rpartition(" (")
                current[2].append((symbol.split("+0x")[0], os.path.basename(library.rstrip(")"))))
    return samples


def describe_gap(samples, start, end, top=4):
    inside = [s for s in samples if start <= s[0] < end]
    if not inside:
        return "no samples"
    own = collections.Counter()
    leaf = collections.Counter()
    threads = collections.Counter()
    for _, thread, frames in inside:
        threads[thread] += 1
        if frames:
            leaf["%s [%s]" % frames[0]] += 1
        mine = next((f for f in frames if f[1].startswith(OWN_LIBRARIES)), None)
        if mine:
            own[mine[0][:90]] += 1
    text = "%d samples (%s)" % (len(inside), ", ".join("%s %d" % t for t in threads.most_common(3)))
    if own:
        text += "\n        own: " + "; ".join("%s %d" % o for o in own.most_common(top))
    text += "\n        leaf: " + "; ".join("%s %d" % o for o in leaf.most_common(top))
    return text


def report(lines, journal, samples, perf_gap_ms, cores):
    exec_ns = next(int(l.split()[1]) for l in lines if l.startswith("QL_EXEC "))
    home_ns = next(int(l.split()[1]) for l in lines if l.startswith("QL_PAGE_FRAME ") and l.split()[3].startswith("/home"))
    pages = [(int(l.split()[1]), l.split()[3]) for l in lines if l.startswith("QL_PAGE_FRAME ")]
    ms = lambda ns: (ns - exec_ns) / 1e6
    requests = [r for r in journal if r["received"] >= exec_ns]
    events = [(r["received"], "request", r) for r in requests] + [(ns, "page", route) for ns, route in pages]
    events.sort(key=lambda e: e[0])
    print("%8s %8s %7s %7s  %s" % ("start", "answer", "took", "gap", "request (ms from exec; gap: idle since the last answer)"))
    idle_total = 0.0
    idle_before_home = 0.0
    last_answer = None
    for ns, kind, item in events:
        if kind == "page":
            print("%8.1f %8s %7s %7s  == frame of %s" % (ms(ns), "", "", "", item))
            continue
        r = item
        earlier = [e for e in requests if e["received"] < r["received"]]
        in_flight = [e for e in earlier if e["answered"] is None or e["answered"] > r["received"]]
        answered_before = [e["answered"] for e in earlier if e["answered"] is not None and e["answered"] <= r["received"]]
        gap = None
        if not in_flight and answered_before:
            last_answer = max(answered_before)
            gap = (r["received"] - last_answer) / 1e6
            idle_total += gap
            if r["received"] < home_ns:
                idle_before_home += gap
        took = (r["answered"] - r["received"]) / 1e6 if r["answered"] else None
        print("%8.1f %8s %7s %7s  %s%s %s -> %s%s" % (
            ms(r["received"]), "%.1f" % ms(r["answered"]) if r["answered"] else "-", "%.1f" % took if took is not None else "-",
            "%.1f" % gap if gap is not None else ("(%d)" % len(in_flight) if in_flight else ""),
            r["service"] + " " if r["service"] else "", r["method"], r["target"], r["status"],
            ""))
        if samples is not None and gap is not None and gap >= perf_gap_ms:
            print("        gap: " + describe_gap(samples, last_answer, r["received"]))
    before_home = [r for r in requests if r["received"] < home_ns]
    sign_in = next((r for r in requests if r["target"].endswith("/authorizations/oauth2/token")), None)
    if sign_in:
        print("sign-in request to home's first frame: %.1f ms" % ((home_ns - sign_in["received"]) / 1e6))
    print("home's first frame %.1f ms from exec; %d requests before it; idle gaps between answers and the next request "
          "before it %.1f ms (all shown: %.1f ms); cores %s" % (ms(home_ns), len(before_home), idle_before_home,
                                                                 idle_total, cores))
    if samples is not None and before_home:
        last = max((r["answered"] or r["received"]) for r in before_home)
        print("after the last answer before the frame (%.1f ms): %s" % (ms(last), describe_gap(samples, last, home_ns)))
    return ms(home_ns), idle_before_home, (home_ns - sign_in["received"]) / 1e6 if sign_in else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/ci", help="a build with tests that is not Release")
    parser.add_argument("--cores", default="4,5", help="the cores the program is pinned to (taskset -c)")
    parser.add_argument("--renderer", default="software", choices=("software", "opengl"))
    parser.add_argument("--runs", type=int, default=1, help="starts, each with its own timeline")
    parser.add_argument("--after", type=float, default=2.0, help="seconds to keep running after home's frame")
    parser.add_argument("--perf", action="store_true", help="run under perf record and describe the gaps")
    parser.add_argument("--perf-gap", type=float, default=10.0, help="describe gaps of at least this many ms")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run")
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="ql-timeline-")
    try:
        # A first start fills the QML cache the runs share (as in bench/startup_bench.py's signed-in runs).
        cache = os.path.join(work, "cache")
        server, hosts, _ = start_server(build, work)
        try:
            run_program(build, hosts, args.cores, 0, None, args.renderer, cache)
        finally:
            server.terminate()
            server.wait(timeout=10)
        results = []
        for index in range(args.runs):
            server, hosts, journal = start_server(build, work)
            perf_data = os.path.join(work, "perf.data") if args.perf else None
            try:
                print("run %d, load %.2f" % (index + 1, os.getloadavg()[0]))
                lines = run_program(build, hosts, args.cores, args.after, perf_data, args.renderer, cache)
            finally:
                server.terminate()
                server.wait(timeout=10)
            samples = perf_samples(perf_data) if perf_data else None
            results.append(report(lines, read_journal(journal), samples, args.perf_gap, args.cores))
            print()
        if len(results) > 1:
            frames = sorted(r[0] for r in results)
            idles = sorted(r[1] for r in results)
            roads = sorted(r[2] for r in results)
            print("median of %d: home's frame %.1f ms, idle gaps before it %.1f ms, sign-in request to the frame %.1f ms" % (
                len(results), frames[len(frames) // 2], idles[len(idles) // 2], roads[len(roads) // 2]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
