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
Besides the wall-clock rate, each target's executions per second of its own
CPU time are given, which a busy machine does not lower. A target stopped
short of --runs gets the time it would need at either rate. --report prints
the table of the runs already made (those of several campaigns together).
With --until (a UTC time of day), no target runs past that time and targets
not started by then are left out.
"""
import argparse
import concurrent.futures
import datetime
import json
import os
import re
import subprocess
import sys
import time


FINDING = re.compile(r"(crash|leak|timeout|oom|slow-unit)-")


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
    """The environment of a target, for ASan:
    - 64 MB of freed memory in quarantine instead of 256 MB. A use after free
      within one input is still caught (no input allocates near that much),
      while the allocator stops cycling through a quarter gigabyte of cold
      memory, which made the targets that allocate on every input spend most
      of their time in page faults and cache misses.
    - Two frames of each allocation's stack instead of thirty. The stacks are
      walked by frame pointer, and the system's libraries (libstdc++'s string
      code among them) keep none: past their frame the walk reads whatever
      the stack holds, such as a string's length, so nearly every allocation
      stored a new stack. ASan's stack store then grew without end (util_text:
      870 MB after 1.2 M executions) and its look-ups took a third of the time,
      falling rate and all, until the memory limit would end the run. A
      finding's own stack is whole; to see where its memory was allocated,
      run the finding's file again without these options.
    Options given in ASAN_OPTIONS come later and win."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "quarantine_size_mb=64:malloc_context_size=2:" + env.get("ASAN_OPTIONS", "")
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
    if os.path.exists(os.path.join(work, "run.json")):
        os.remove(os.path.join(work, "run.json"))  # the run before this one
    command = [program, f"-runs={args.runs}", f"-max_total_time={limit}",
               f"-artifact_prefix={work}/", "-print_final_stats=1", *options, corpus_dir]
    if corpus:
        command.append(corpus)
    started = time.monotonic()
    started_at = time.time()
    with open(os.path.join(work, "log.txt"), "w") as log:
        child = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=fuzz_environment())
        # The child's own CPU time: on a shared machine the wall-clock rate
        # says as much about the other programs as about the target.
        _, status, usage = os.wait4(child.pid, 0)
    with open(os.path.join(work, "run.json"), "w") as f:
        json.dump({"code": os.waitstatus_to_exitcode(status), "seconds": time.monotonic() - started,
                   "cpu": usage.ru_utime + usage.ru_stime, "started": started_at}, f)
    return result(name, work)


def result(name, work):
    """What a finished run left in its folder."""
    with open(os.path.join(work, "log.txt"), errors="replace") as log:
        text = log.read()
    try:
        with open(os.path.join(work, "run.json")) as f:
            done = json.load(f)
    except FileNotFoundError:  # a run of an older script: its log alone
        seconds = re.findall(r"^Done \d+ runs in (\d+) second", text, re.M)
        done = {"code": 0 if seconds else 1, "seconds": int(seconds[-1]) if seconds else 0, "cpu": 0}
    executions = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    rate = re.findall(r"stat::average_exec_per_sec:\s*(\d+)", text)
    executions = int(executions[-1]) if executions else 0
    return {
        "name": name,
        "executions": executions,
        "rate": int(rate[-1]) if rate else 0,
        "cpu_rate": int(executions / done["cpu"]) if done["cpu"] > 0 else 0,
        "seconds": done["seconds"],
        "code": done["code"],
        # Files of earlier runs in the same folder are not this run's findings.
        "findings": sorted(f for f in os.listdir(work) if FINDING.match(f)
                           and os.path.getmtime(os.path.join(work, f)) >= done.get("started", 0)),
    }


def finished(work):
    """A run has ended in this folder (a target still running is not listed)."""
    if os.path.exists(os.path.join(work, "run.json")):
        return True
    try:
        with open(os.path.join(work, "log.txt"), errors="replace") as log:
            return re.search(r"^Done \d+ runs", log.read(), re.M) is not None
    except FileNotFoundError:
        return False


def table(results, runs):
    """Prints the table; true when anything was found."""
    print(f"{'target':<24} {'executions':>12} {'exec/s':>8} {'cpu exec/s':>10} {'time':>8}  findings")
    bad = False
    for r in sorted(results, key=lambda r: r["name"]):
        reached = r["executions"] >= runs
        finding = ", ".join(r["findings"]) or ("none" if r["code"] == 0 else f"exit {r['code']}")
        bad = bad or bool(r["findings"]) or r["code"] != 0
        mark = ""
        if not reached:
            need = f"{runs / r['rate'] / 60:.0f} min at this rate" if r["rate"] else "no rate"
            if r["cpu_rate"]:
                need += f", {runs / r['cpu_rate'] / 60:.0f} min on a core of its own"
            mark = f"  (short of the runs: {need})"
        cpu = r["cpu_rate"] or "-"  # not known for a run of an older script
        print(f"{r['name']:<24} {r['executions']:>12} {r['rate']:>8} {cpu:>10} "
              f"{r['seconds']:>7.0f}s  {finding}{mark}")
    return bad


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
    parser.add_argument("--report", action="store_true",
                        help="run nothing: the table of the runs already in --out (several campaigns' together)")
    parser.add_argument("names", nargs="*", help="targets to run (all by default)")
    args = parser.parse_args()

    known = targets(args.build)
    chosen = args.names or list(known)
    unknown = [n for n in chosen if n not in known]
    if unknown:
        sys.exit("unknown targets: " + " ".join(unknown) + "\nknown: " + " ".join(known))

    if args.report:
        done = [n for n in chosen if finished(os.path.join(args.out, n))]
        bad = table([result(n, os.path.join(args.out, n)) for n in done], args.runs)
        missing = [n for n in chosen if n not in done]
        if missing:
            print("not run or still running: " + " ".join(missing))
        return 1 if bad else 0

    os.makedirs(args.out, exist_ok=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run, n, *known[n], args) for n in chosen]
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            if r is None:
                continue
            results.append(r)
            print(f"{r['name']}: {r['executions']} executions, {r['rate']} exec/s, "
                  f"{r['cpu_rate']} per CPU second", flush=True)

    print()
    left_out = sorted(set(chosen) - {r["name"] for r in results})
    bad = table(results, args.runs)
    if left_out:
        print("not run before --until: " + " ".join(left_out))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
