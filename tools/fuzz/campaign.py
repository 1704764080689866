#!/usr/bin/env python3
"""Runs the libFuzzer campaign over the fuzz targets of a fuzz build.

Build first (clang):
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON
  cmake --build build-fuzz
Then:
  tools/fuzz/campaign.py [--build build-fuzz] [--runs 10000000] [--hours 1] [--jobs 4] [target ...]

Every target runs as one process on one core, seeded from its committed
corpus; what it finds new goes to a working corpus under --out, never into the
tree. At most --jobs targets run at a time. The table at the end gives each
target's executions, executions per second, and findings (crash, leak,
time-out and out-of-memory files); the exit status is 1 when anything was found.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time


def targets(build):
    folder = os.path.join(build, "fuzz-targets")
    if not os.path.isdir(folder):
        sys.exit(f"{folder} is missing: configure the build with -DTARVO_FUZZ=ON")
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name)) as f:
            lines = f.read().splitlines()
        options = lines[2].split() if len(lines) > 2 else []
        found[name] = (lines[0], lines[1] if len(lines) > 1 else "", options)
    return found


def run(name, program, corpus, options, args):
    work = os.path.join(args.out, name)
    corpus_dir = os.path.join(work, "corpus")
    os.makedirs(corpus_dir, exist_ok=True)
    command = [program, f"-runs={args.runs}", f"-max_total_time={int(args.hours * 3600)}",
               f"-artifact_prefix={work}/", "-print_final_stats=1", *options, corpus_dir]
    if corpus:
        command.append(corpus)
    started = time.monotonic()
    with open(os.path.join(work, "log.txt"), "w") as log:
        code = subprocess.call(command, stdout=log, stderr=subprocess.STDOUT)
    seconds = time.monotonic() - started
    with open(os.path.join(work, "log.txt"), errors="replace") as log:
        text = log.read()
    executions = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    rate = re.findall(r"stat::average_exec_per_sec:\s*(\d+)", text)
    findings = [f for f in os.listdir(work) if re.match(r"(crash|leak|timeout|oom|slow-unit)-", f)]
    return {
        "name": name,
        "executions": int(executions[-1]) if executions else 0,
        "rate": int(rate[-1]) if rate else 0,
        "seconds": seconds,
        "code": code,
        "findings": findings,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-fuzz")
    parser.add_argument("--out", default="build-fuzz/campaign")
    parser.add_argument("--runs", type=int, default=10_000_000)
    parser.add_argument("--hours", type=float, default=1.0, help="time limit per target")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("names", nargs="*", help="targets to run (all by default)")
    args = parser.parse_args()

    known = targets(args.build)
    chosen = args.names or list(known)
    unknown = [n for n in chosen if n not in known]
    if unknown:
        sys.exit("unknown targets: " + " ".join(unknown) + "\nknown: " + " ".join(known))
    os.makedirs(args.out, exist_ok=True)

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run, n, *known[n], args) for n in chosen]
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            results.append(r)
            print(f"{r['name']}: {r['executions']} executions, {r['rate']} exec/s", flush=True)

    print()
    print(f"{'target':<24} {'executions':>12} {'exec/s':>8} {'time':>8}  findings")
    bad = False
    for r in sorted(results, key=lambda r: r["name"]):
        reached = r["executions"] >= args.runs
        finding = ", ".join(r["findings"]) or ("none" if r["code"] == 0 else f"exit {r['code']}")
        bad = bad or bool(r["findings"]) or r["code"] != 0
        mark = "" if reached else "  (short of the runs)"
        print(f"{r['name']:<24} {r['executions']:>12} {r['rate']:>8} {r['seconds']:>7.0f}s  {finding}{mark}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
