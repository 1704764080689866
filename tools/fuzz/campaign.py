#!/usr/bin/env python3
"""Runs the libFuzzer campaign over the fuzz targets of a fuzz build.

Build first (clang):
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON
  cmake --build build-fuzz
Then:
  tools/fuzz/campaign.py [--build build-fuzz] [--runs 10000000] [--hours 1] [--jobs 4]
                         [--until 22:20] [target ...]

Every target runs as one process on one core, seeded from its committed
corpus; what it finds new goes to a working corpus under --out, never into the
tree. At most --jobs targets run at a time. The table at the end gives each
target's executions, executions per second, and findings (crash, leak,
time-out and out-of-memory files); the exit status is 1 when anything was found.
A target stopped short of --runs gets the time it would need at its rate.
With --until (a UTC time of day), no target runs past that time and targets
not started by then are left out.
"""
import argparse
import concurrent.futures
import datetime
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


def fuzz_environment():
    """The environment of a target: ASan keeps 64 MB of freed memory in
    quarantine instead of 256 MB. A use after free within one input is still
    caught (no input allocates near that much), while the allocator stops
    cycling through a quarter gigabyte of cold memory, which made the targets
    that allocate on every input spend most of their time in page faults and
    cache misses. Options given in ASAN_OPTIONS come later and win."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "quarantine_size_mb=64:" + env.get("ASAN_OPTIONS", "")
    return env


def seconds_left(args):
    """The time limit of a target starting now."""
    limit = int(args.hours * 3600)
    if args.until is not None:
        limit = min(limit, int(args.until - time.time()))
    return limit


def run(name, program, corpus, options, args):
    limit = seconds_left(args)
    if limit <= 0:
        return None
    work = os.path.join(args.out, name)
    corpus_dir = os.path.join(work, "corpus")
    os.makedirs(corpus_dir, exist_ok=True)
    command = [program, f"-runs={args.runs}", f"-max_total_time={limit}",
               f"-artifact_prefix={work}/", "-print_final_stats=1", *options, corpus_dir]
    if corpus:
        command.append(corpus)
    started = time.monotonic()
    with open(os.path.join(work, "log.txt"), "w") as log:
        code = subprocess.call(command, stdout=log, stderr=subprocess.STDOUT, env=fuzz_environment())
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


def until_time(text):
    """HH:MM (UTC) as a clock time: today's, or tomorrow's when that is past."""
    hours, minutes = (int(v) for v in text.split(":"))
    now = datetime.datetime.now(datetime.timezone.utc)
    end = now.replace(hour=hours, minute=minutes, second=0, microsecond=0)
    if end <= now:
        end += datetime.timedelta(days=1)
    return end.timestamp()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-fuzz")
    parser.add_argument("--out", default="build-fuzz/campaign")
    parser.add_argument("--runs", type=int, default=10_000_000)
    parser.add_argument("--hours", type=float, default=1.0, help="time limit per target")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--until", type=until_time, help="UTC time of day (HH:MM) that ends the campaign")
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
            if r is None:
                continue
            results.append(r)
            print(f"{r['name']}: {r['executions']} executions, {r['rate']} exec/s", flush=True)

    print()
    left_out = sorted(set(chosen) - {r["name"] for r in results})
    print(f"{'target':<24} {'executions':>12} {'exec/s':>8} {'time':>8}  findings")
    bad = False
    for r in sorted(results, key=lambda r: r["name"]):
        reached = r["executions"] >= args.runs
        finding = ", ".join(r["findings"]) or ("none" if r["code"] == 0 else f"exit {r['code']}")
        bad = bad or bool(r["findings"]) or r["code"] != 0
        mark = ""
        if not reached:
            need = f"{args.runs / r['rate'] / 60:.0f} min at this rate" if r["rate"] else "no rate"
            mark = f"  (short of the runs: {need})"
        print(f"{r['name']:<24} {r['executions']:>12} {r['rate']:>8} {r['seconds']:>7.0f}s  {finding}{mark}")
    if left_out:
        print("not run before --until: " + " ".join(left_out))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
