#!/usr/bin/env python3
"""CPU and wake-ups of the real program signed in and idle.

    tools/bench/idle_cpu.py [--build build] [--settle-s 10] [--idle-s 30]
                            [--stacks] [--json FILE] [--keep DIR]

Starts, as scripts/run-demo does, the operator double, a sound server of its
own (PulseAudio with a null sink and a null source) and an Xvfb of its own,
then the program (build/shell/tarvo) with the demo account saved for
automatic sign-in. Once the log says the sign-in succeeded it waits
`settle-s` seconds and then measures, over `idle-s` seconds of rest:

- the CPU time of the program and of the sound server, as a share of one core;
- per thread of the program: wake-ups per second (the growth of its
  voluntary context switches: each is one sleep that ended) and its CPU;
- the program's streams on the sound server (capture: source-outputs,
  playback: sink-inputs) at the end of the rest.

With --stacks, gdb names each thread by the first frame of the program's own
code on its stack (taken after the measurement, so it does not disturb it).

Run it in a network namespace of its own (unshare --net, with lo up) when
other runs of the program share the machine. Needs Xvfb, pulseaudio, pactl
and the built program; --stacks needs gdb.
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from startup_memory import ROOT, DOUBLE, Program, cpu_seconds, save_auto_login  # noqa: E402


def thread_counters(pid):
    """{tid: (name, voluntary switches, CPU seconds)} of every thread of pid."""
    out = {}
    for task in glob.glob("/proc/%d/task/[0-9]*" % pid):
        tid = int(os.path.basename(task))
        try:
            with open(os.path.join(task, "status")) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            with open(os.path.join(task, "stat")) as f:
                stat = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        cpu = (int(stat[11]) + int(stat[12])) / os.sysconf("SC_CLK_TCK")
        out[tid] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]), cpu)
    return out


def own_source(path):
    """True for a file of this tree: gdb names them as the compiler saw them,
    absolute or relative to the build folder ("../media/Conductor.cpp"), while
    the C library's relative names ("../sysdeps/...") lie outside it."""
    if not path or path.startswith("/usr/"):
        return False
    if os.path.isabs(path):
        return path.startswith(ROOT + os.sep)
    return os.path.isfile(os.path.join(ROOT, os.path.normpath(path).lstrip("./")))


def thread_places(pid):
    """{tid: where the thread waits} from gdb: the first frame of the program's
    own sources on its stack (else its innermost function)."""
    r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                        "-ex", "thread apply all bt 30"], capture_output=True, text=True, timeout=120)
    places, tid, first = {}, None, None
    for line in r.stdout.splitlines():
        m = re.match(r"Thread \d+ \(Thread 0x[0-9a-f]+ \(LWP (\d+)\)", line)
        if m:
            tid, first = int(m.group(1)), None
            continue
        m = re.match(r"#\d+\s+(?:0x[0-9a-f]+ in )?(\S+) \(", line)
        if tid is None or not m:
            continue
        at = re.search(r" at (\S+):\d+$", line)
        function, source = m.group(1), at.group(1) if at else ""
        if first is None:
            first = function
            places[tid] = function
        if own_source(source) and places.get(tid) == first:
            places[tid] = "%s (%s)" % (function, os.path.basename(source))
    return places


def streams(kind, env):
    r = subprocess.run(["pactl", "list", "short", kind], env=env, capture_output=True, text=True, timeout=10)
    return [line for line in r.stdout.splitlines() if line.strip()]


def start_sound_server(folder, env):
    """A private PulseAudio as scripts/run-demo starts one; returns (process, PULSE_SERVER)."""
    pulse = os.path.join(folder, "pulse")
    os.makedirs(pulse, mode=0o700, exist_ok=True)
    socket = os.path.join(pulse, "native")
    penv = {k: v for k, v in env.items() if k != "DISPLAY"}
    penv.update(XDG_RUNTIME_DIR=pulse, HOME=pulse)
    proc = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
         "-L", "module-null-sink sink_name=tarvo_speaker", "-L", "module-null-source source_name=tarvo_microphone",
         "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % socket],
        env=penv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = "unix:" + socket
    for _ in range(100):
        if os.path.exists(socket):
            break
        time.sleep(0.05)
    for what, name in (("sink", "tarvo_speaker"), ("source", "tarvo_microphone")):
        subprocess.run(["pactl", "set-default-" + what, name], env=dict(env, PULSE_SERVER=server),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    return proc, server


def main():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") and shutil.which("dbus-run-session"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--settle-s", type=float, default=10)
    ap.add_argument("--idle-s", type=float, default=30)
    ap.add_argument("--stacks", action="store_true", help="name the threads by their stacks (gdb)")
    ap.add_argument("--json")
    ap.add_argument("--keep", help="folder for the double, program and documents folders (kept)")
    args = ap.parse_args()
    binary = os.path.join(args.build, "shell", "tarvo")
    if not os.access(binary, os.X_OK):
        ap.error("%s is missing: build the target tarvo first" % binary)
    for program in ("Xvfb", "pulseaudio", "pactl") + (("gdb",) if args.stacks else ()):
        if not shutil.which(program):
            ap.error("%s is not installed" % program)

    folder = args.keep or tempfile.mkdtemp(prefix="tarvo-idle-")
    os.makedirs(folder, exist_ok=True)
    double_dir, app_dir = os.path.join(folder, "double"), os.path.join(folder, "app")
    documents = os.path.join(folder, "documents")
    for d in (app_dir, documents):
        os.makedirs(d, exist_ok=True)
    # As the whole-program tests run it: no accessibility bus.
    env = dict(os.environ, NO_AT_BRIDGE="1")
    xvfb = pulse = p = None
    result = {}
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        env["DISPLAY"] = ":" + xvfb.stdout.readline().strip()
        pulse, env["PULSE_SERVER"] = start_sound_server(folder, env)
        subprocess.run([sys.executable, DOUBLE, "start", "--state-dir", double_dir, "--ttl", "0"], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(double_dir, "appconfig.ini"), os.path.join(app_dir, "appconfig.ini"))
        shutil.copy(os.path.join(ROOT, "tests", "fixtures", "signkeys.txt"), os.path.join(app_dir, "signkeys.txt"))

        # A first start writes the login store; the demo account is then saved into it.
        p = Program(binary, app_dir, documents, env)
        p.wait_window(env)
        time.sleep(0.5)
        p.stop()
        if not save_auto_login(documents):
            raise RuntimeError("no login store was written by the first start")
        p = Program(binary, app_dir, documents, env)
        p.wait_window(env)
        deadline = time.monotonic() + 60
        while not p.log_has("UIMain:LoginSucceed!"):
            if time.monotonic() > deadline:
                raise RuntimeError("no sign-in within 60 s")
            time.sleep(0.1)
        time.sleep(args.settle_s)

        pid = p.proc.pid
        t0, threads0 = time.monotonic(), thread_counters(pid)
        cpu0, pulse0 = cpu_seconds(pid), cpu_seconds(pulse.pid)
        time.sleep(args.idle_s)
        t1, threads1 = time.monotonic(), thread_counters(pid)
        cpu1, pulse1 = cpu_seconds(pid), cpu_seconds(pulse.pid)
        span = t1 - t0
        result = {
            "idle_s": span,
            "program_cpu_percent": 100 * (cpu1 - cpu0) / span,
            "sound_server_cpu_percent": 100 * (pulse1 - pulse0) / span,
            "capture_streams": streams("source-outputs", env),
            "playback_streams": streams("sink-inputs", env),
            "threads": [],
        }
        places = thread_places(pid) if args.stacks else {}
        for tid, (name, switches, cpu) in sorted(threads1.items()):
            if tid not in threads0:
                continue
            result["threads"].append({
                "tid": tid, "name": name, "where": places.get(tid, ""),
                "wakeups_per_s": (switches - threads0[tid][1]) / span,
                "cpu_percent": 100 * (cpu - threads0[tid][2]) / span,
            })
    finally:
        if p:
            p.stop()
        subprocess.run([sys.executable, DOUBLE, "stop", "--state-dir", double_dir],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for proc in (pulse, xvfb):
            if proc:
                proc.send_signal(signal.SIGTERM)
                proc.wait()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    print("signed in, idle %.1f s: program CPU %.2f %% of a core, sound server %.2f %%"
          % (result["idle_s"], result["program_cpu_percent"], result["sound_server_cpu_percent"]))
    print("streams on the sound server: capture %d, playback %d"
          % (len(result["capture_streams"]), len(result["playback_streams"])))
    print("%8s  %-16s %10s %7s  %s" % ("thread", "name", "wakeups/s", "CPU %", "where"))
    busy = sorted(result["threads"], key=lambda t: -t["wakeups_per_s"])
    for t in busy:
        print("%8d  %-16s %10.1f %7.2f  %s" % (t["tid"], t["name"], t["wakeups_per_s"], t["cpu_percent"], t["where"]))
    print("all threads: %.1f wake-ups/s" % sum(t["wakeups_per_s"] for t in busy))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
