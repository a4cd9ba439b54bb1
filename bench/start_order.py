#!/usr/bin/env python3
"""Writes App/start_order.txt: the functions of libApp.so a first start runs up to 3 s after the organisation-code
page's first frame, which Release builds place together (cmake/QlOptions.cmake). Not a test, not run by CI.

The program of a build runs once under callgrind (valgrind), started the way bench/startup_bench.py starts it
(a fresh home, its own session bus and keyring, ql-fake-server on loopback, the software renderer); every function
of libApp.so callgrind saw run is written by its symbol, in the order callgrind lists them. Symbols the list names
that a later build no longer has are skipped by the linker, so an old list only orders less.

    cmake --preset bench -B build/bench && cmake --build build/bench -j3 --target Quillorane ql-fake-server
    xvfb-run -a -s "-screen 0 1280x800x24" bench/start_order.py --build build/bench
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_bench  # noqa: E402


def executed_functions(profile):
    """Demangled names of libApp.so's functions with a cost in a callgrind profile."""
    objects, functions, executed = {}, {}, []
    seen = set()
    current_object = current_function = None
    for line in open(profile, errors="replace"):
        for key, table in (("ob=", objects), ("fn=", functions), ("cob=", objects), ("cfn=", functions)):
            if line.startswith(key):
                match = re.match(r"\((\d+)\)(?: (.*))?", line[len(key):].strip())
                if match and match.group(2):
                    table[match.group(1)] = match.group(2)
                name = table.get(match.group(1)) if match else line[len(key):].strip()
                if key == "ob=":
                    current_object = name
                elif key == "fn=":
                    current_function = name
                break
        else:
            if line[:1].isdigit() or line[:1] in "+-*":
                if current_object and current_object.endswith("libApp.so") and current_function not in seen:
                    seen.add(current_function)
                    executed.append(current_function)
    return executed


def symbols_by_name(library):
    """Demangled function name -> its symbols, from the library's symbol table."""
    def table(*flags):
        return subprocess.run(["nm", "-S", "--defined-only", *flags, library], capture_output=True, text=True,
                              check=True).stdout.splitlines()
    names = {}
    for raw, demangled in zip(table(), table("-C")):
        raw_fields, demangled_fields = raw.split(None, 3), demangled.split(None, 3)
        if len(raw_fields) == 4 and len(demangled_fields) == 4 and raw_fields[2] in "tTwW":
            names.setdefault(demangled_fields[3], []).append(raw_fields[3])
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench", help="a build folder with Quillorane and ql-fake-server")
    parser.add_argument("--cores", default="6,7", help="the cores the program is pinned to (taskset -c)")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "App",
                                                      "start_order.txt"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run")
    if not shutil.which("valgrind"):
        sys.exit("valgrind is missing")
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="ql-start-order-")
    profile = os.path.join(work, "callgrind.out")
    wrapper = os.path.join(work, "under-callgrind.sh")
    with open(wrapper, "w") as out:
        out.write('#!/bin/sh\nexec valgrind --tool=callgrind --callgrind-out-file=%s --dump-instr=no "%s" "$@"\n'
                  % (profile, os.path.join(build, "host/Quillorane")))
    os.chmod(wrapper, 0o755)

    # The program gets a SIGTERM of its own first, so that callgrind writes its profile before the group ends.
    plain_stop = startup_bench.stop
    runs = []

    def stop(process):
        if runs and runs[0].pid:
            try:
                os.kill(runs[0].pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not os.path.exists(profile):
                time.sleep(0.5)
            time.sleep(2)
        plain_stop(process)

    startup_bench.stop = stop
    startup_bench.FRAME_TIMEOUT_S = 900
    server, hosts = startup_bench.start_fake_server(build, work)
    try:
        run = startup_bench.Run(wrapper, tempfile.mkdtemp(prefix="home-", dir=work), hosts, args.cores,
                                "/companyCode", env=startup_bench.RENDERERS["software"])
        runs.append(run)
        run.start()
        if not os.path.exists(profile):
            sys.exit("callgrind wrote no profile")
        names = symbols_by_name(os.path.join(build, "App/libApp.so"))
        order, seen = [], set()
        for function in executed_functions(profile):
            for symbol in names.get(re.sub(r"'\d+$", "", function), []):
                if symbol not in seen:
                    seen.add(symbol)
                    order.append(symbol)
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    with open(args.out, "w") as out:
        out.write("\n".join(order) + "\n")
    print("%d symbols written to %s" % (len(order), os.path.normpath(args.out)))


if __name__ == "__main__":
    main()
