#!/usr/bin/env python3
"""Wake-ups of a running program while nothing changes on screen: how often each thread was put on a
CPU over a span (the run count of /proc/<pid>/task/<tid>/schedstat; a sleeping thread runs again only
when woken), as wake-ups per second, busiest threads first, with the CPU time they used.

    bench/idle_wakeups.py <pid> [--seconds 60]

Run it against the program left alone (signed in, on a page, nothing arriving); see README for the
recipe. Linux only.
"""

import argparse
import os
import time


def switches(pid):
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as comm:
                name = comm.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as stat:
                cpu_ns, _, runs = (int(field) for field in stat.read().split()[:3])
            counts[tid] = (name, runs, cpu_ns)
        except OSError:
            pass  # the thread ended meanwhile
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()
    before = switches(args.pid)
    time.sleep(args.seconds)
    after = switches(args.pid)
    rows = []
    for tid, (name, runs, cpu_ns) in after.items():
        _, runs_before, cpu_before = before.get(tid, (name, 0, 0))
        rows.append((runs - runs_before, (cpu_ns - cpu_before) / 1e6, name, tid))
    rows.sort(reverse=True)
    overall = sum(row[0] for row in rows)
    cpu_ms = sum(row[1] for row in rows)
    print(f"wake-ups over {args.seconds:.0f} s: {overall} ({overall / args.seconds:.2f}/s), CPU {cpu_ms:.1f} ms, "
          f"{len(rows)} threads")
    for count, cpu, name, tid in rows:
        if count:
            print(f"  {count / args.seconds:8.2f}/s  {count:6d}  {cpu:8.1f} ms  {name} ({tid})")


if __name__ == "__main__":
    main()
