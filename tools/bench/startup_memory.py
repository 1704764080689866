#!/usr/bin/env python3
"""Start-up time and idle memory of the real program against the operator double.

    tools/bench/startup_memory.py [--build build] [--runs 5] [--idle-s 10]
                                  [--display :N] [--base-port N] [--json FILE] [--keep DIR]

Starts the operator double (as scripts/run-demo does) and, unless --display
names a running X server, an Xvfb of its own. Then:

1. `runs` starts of the program with a fresh documents folder each: the time
   from the start of the process to its first viewable top-level window (the
   sign-in window, mapped and drawn), then the program is stopped. The first
   start is the coldest this machine allows without dropping its page cache;
   the median of all is printed with it.
2. One start with the demo account saved for automatic sign-in: once the log
   says the sign-in succeeded, the program is left idle for `idle-s` seconds
   and its resident memory is read: VmRSS and Pss of the program itself, and
   apart from it those of every process below it: the web view host
   (tarvo-webview, which runs every web view) and the web engine's own
   processes below the host.

Runs itself under dbus-run-session when no session bus is set, as a desktop
would have one. Needs xdotool, Xvfb (unless --display) and the built program
(build/shell/tarvo).
"""

import argparse
import glob
import json
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

WEB_HOST = "tarvo-webview"  # the web view host's program (platform/ui/webengine)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
DOUBLE = os.path.join(ROOT, "tools", "operator", "double.py")
ACCOUNT, PASSWORD = "1001", "tarvo123"


def memory_of(pid):
    """(VmRSS kB, Pss kB) of one process; (0, 0) when it is gone."""
    rss = pss = 0
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


def descendants(pid):
    """Every process below pid, with its command name."""
    children = {}
    for status in glob.glob("/proc/[0-9]*/status"):
        try:
            with open(status) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            children.setdefault(int(fields["PPid"].strip()), []).append(
                (int(fields["Pid"].strip()), fields["Name"].strip()))
        except (OSError, KeyError, ValueError):
            continue
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child[0])
    return out


def cpu_seconds(pid):
    """User and system CPU time of one process (all its threads) so far."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # utime and stime: fields 14 and 15 of stat(5), counted after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def viewable_window(pid, env):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return r.returncode == 0 and r.stdout.strip() != ""


class Program:
    def __init__(self, binary, app_dir, documents, env):
        self.documents = documents
        # A runtime folder of its own: an instance running elsewhere on the
        # machine would otherwise take this start's command line and end it.
        runtime = os.path.join(documents, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        run_env = dict(env, TARVO_APP_DIR=app_dir, TARVO_DOCUMENTS=documents, XDG_RUNTIME_DIR=runtime,
                       TARVO_SHARED_DIR=os.path.join(ROOT, "res", "skin"), GDK_BACKEND="x11")
        self.start = time.monotonic()
        self.proc = subprocess.Popen([binary], env=run_env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)

    def wait_window(self, env, timeout_s=30):
        while time.monotonic() - self.start < timeout_s:
            if self.proc.poll() is not None:
                raise RuntimeError("the program ended (%d) before showing a window" % self.proc.returncode)
            if viewable_window(self.proc.pid, env):
                self.cpu_at_window = cpu_seconds(self.proc.pid)
                return time.monotonic() - self.start
            time.sleep(0.005)
        raise RuntimeError("no window within %d s" % timeout_s)

    def log_has(self, text):
        for path in glob.glob(os.path.join(self.documents, "**", "log.log"), recursive=True):
            with open(path, "rb") as f:
                if text.encode() in f.read():
                    return True
        return False

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def save_auto_login(documents):
    """Adds the demo account, remembered and signing in at start, to every login store found."""
    stores = glob.glob(os.path.join(documents, "**", "logininfo.db"), recursive=True)
    for path in stores:
        db = sqlite3.connect(path)
        db.execute("insert into LoginInfo(id, account, password, rememberPW, autologin) "
                   "values(NULL, ?, ?, 'true', 'true')", (ACCOUNT, PASSWORD))
        db.commit()
        db.close()
    return bool(stores)


def main():
    # A desktop session has its bus; without one the toolkit would start a bus
    # of its own on every start (seconds here, nothing on a desktop).
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") and shutil.which("dbus-run-session"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle-s", type=float, default=10)
    ap.add_argument("--display", help="an X display to use instead of an Xvfb of our own")
    ap.add_argument("--base-port", type=int, default=0, help="first port of the double (default: any free)")
    ap.add_argument("--json")
    ap.add_argument("--keep", help="folder for the double, program and documents folders (kept)")
    args = ap.parse_args()
    binary = os.path.join(args.build, "shell", "tarvo")
    if not os.access(binary, os.X_OK):
        ap.error("%s is missing: build the target tarvo first" % binary)
    for program in ("xdotool",) + (() if args.display else ("Xvfb",)):
        if not shutil.which(program):
            ap.error("%s is not installed" % program)

    folder = args.keep or tempfile.mkdtemp(prefix="tarvo-startup-")
    os.makedirs(folder, exist_ok=True)
    double_dir, app_dir = os.path.join(folder, "double"), os.path.join(folder, "app")
    os.makedirs(app_dir, exist_ok=True)
    env = dict(os.environ)
    xvfb = None
    results = {"start_s": [], "start_cpu_s": [], "memory": None}
    try:
        if not args.display:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            env["DISPLAY"] = ":" + xvfb.stdout.readline().strip()
        else:
            env["DISPLAY"] = args.display
        start = [sys.executable, DOUBLE, "start", "--state-dir", double_dir, "--ttl", "0"]
        if args.base_port:
            start += ["--base-port", str(args.base_port)]
        subprocess.run(start, check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(double_dir, "appconfig.ini"), os.path.join(app_dir, "appconfig.ini"))
        shutil.copy(os.path.join(ROOT, "tests", "fixtures", "signkeys.txt"), os.path.join(app_dir, "signkeys.txt"))

        for run in range(args.runs):
            documents = os.path.join(folder, "documents-%d" % run)
            os.makedirs(documents, exist_ok=True)
            p = Program(binary, app_dir, documents, env)
            try:
                results["start_s"].append(p.wait_window(env))
                results["start_cpu_s"].append(p.cpu_at_window)
                time.sleep(0.5)  # the login store is written when the form first shows
            finally:
                p.stop()

        documents = os.path.join(folder, "documents-0")
        if not save_auto_login(documents):
            raise RuntimeError("no login store was written by the first start")
        p = Program(binary, app_dir, documents, env)
        try:
            p.wait_window(env)
            deadline = time.monotonic() + 60
            while not p.log_has("UIMain:LoginSucceed!"):
                if time.monotonic() > deadline:
                    raise RuntimeError("no sign-in within 60 s")
                time.sleep(0.1)
            time.sleep(args.idle_s)
            rss, pss = memory_of(p.proc.pid)
            children = []
            for pid, name in descendants(p.proc.pid):
                c_rss, c_pss = memory_of(pid)
                children.append({"pid": pid, "name": name, "rss_kb": c_rss, "pss_kb": c_pss})
            results["memory"] = {"rss_kb": rss, "pss_kb": pss, "children": children}
        finally:
            p.stop()
    finally:
        subprocess.run([sys.executable, DOUBLE, "stop", "--state-dir", double_dir],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    starts = results["start_s"]
    print("start to the sign-in window: first %.3f s, median %.3f s, min %.3f s (%d starts)"
          % (starts[0], statistics.median(starts), min(starts), len(starts)))
    cpu = results["start_cpu_s"]
    print("CPU until the sign-in window: median %.3f s, min %.3f s" % (statistics.median(cpu), min(cpu)))
    m = results["memory"]
    print("signed in, idle %.0f s: program VmRSS %.1f MB, Pss %.1f MB" % (args.idle_s, m["rss_kb"] / 1024,
                                                                          m["pss_kb"] / 1024))
    for c in m["children"]:
        role = "web view host" if c["name"] == WEB_HOST else "child"
        print("  %s %s (%d): VmRSS %.1f MB, Pss %.1f MB" % (role, c["name"], c["pid"], c["rss_kb"] / 1024,
                                                            c["pss_kb"] / 1024))
    if not m["children"]:
        print("  no child processes (no web view open)")
    else:
        if not any(c["name"] == WEB_HOST for c in m["children"]):
            print("  no web view host among them")
        print("  below the program, together: Pss %.1f MB" % (sum(c["pss_kb"] for c in m["children"]) / 1024))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
