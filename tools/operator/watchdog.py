"""A bound for a Python test program, from inside: past its time it prints
where every thread of the program stands, and where the processes it watches
stand, then fails (exit 3), before CTest's time-out would end it without a
word. The C++ test programs do the same (tests/TestWatchdog.cpp).

    import watchdog
    watchdog.arm(210)                        # TARVO_TEST_WATCHDOG_S overrides
    watchdog.watch(pid)                      # a native program: its stacks by gdb
    watchdog.watch(pid, log="double.log")    # a double: it writes its stacks to its log

A double (double.py run) writes the stacks of its threads to its log when it
gets SIGUSR1; any other watched process is asked with gdb.
"""

import faulthandler
import os
import signal
import subprocess
import sys
import threading
import time

EXIT_CODE = 3
_watched = {}  # pid: log path (None: ask gdb)
_lock = threading.Lock()


def arm(default_s):
    """Starts the bound (seconds; the environment's TARVO_TEST_WATCHDOG_S wins)."""
    seconds = int(os.environ.get("TARVO_TEST_WATCHDOG_S", default_s))
    timer = threading.Timer(seconds, _expire, args=(seconds,))
    timer.daemon = True
    timer.start()
    # Should the interpreter itself be stuck (no thread can run Python), the
    # bare dump below still comes, from outside the interpreter's lock.
    faulthandler.dump_traceback_later(seconds + max(5, min(20, seconds // 4)), exit=True)
    return seconds


def watch(pid, log=None):
    """Adds a process whose stacks the dump shows."""
    with _lock:
        _watched[int(pid)] = log


def forget(pid):
    with _lock:
        _watched.pop(int(pid), None)


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1][0] != "Z"
    except (OSError, IndexError):
        return False


def _tail(path, since):
    try:
        with open(path, "rb") as f:
            f.seek(since)
            return f.read()[-20000:].decode("utf-8", "replace")
    except OSError as e:
        return "(cannot read %s: %s)\n" % (path, e)


def _dump_process(pid, log):
    err = sys.stderr
    err.write("\n[ WATCHDOG ] process %d:\n" % pid)
    if not _alive(pid):
        err.write("(gone)\n")
        return
    if log:
        start = os.path.getsize(log) if os.path.exists(log) else 0
        try:
            os.kill(pid, signal.SIGUSR1)
        except OSError as e:
            err.write("(cannot signal it: %s)\n" % e)
            return
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and "most recent call first" not in _tail(log, start):
            time.sleep(0.1)
        time.sleep(0.3)  # the rest of the threads
        err.write(_tail(log, start))
        return
    try:
        subprocess.run(["gdb", "-batch", "-nx", "-p", str(pid), "-ex", "set pagination off", "-ex",
                        "thread apply all bt"], stdout=err, stderr=err, stdin=subprocess.DEVNULL, timeout=12)
    except (OSError, subprocess.SubprocessError) as e:
        err.write("(no stacks from gdb: %s)\n" % e)


def _expire(seconds):
    err = sys.stderr
    try:
        err.flush()
        err.write("\n[ WATCHDOG ] the test ran past %d s; the stacks of all its threads:\n" % seconds)
        err.flush()
        faulthandler.dump_traceback(file=err, all_threads=True)
        with _lock:
            watched = dict(_watched)
        for pid, log in watched.items():
            _dump_process(pid, log)
        err.write("\n[ WATCHDOG ] failed: the test ran past its bound of %d s\n" % seconds)
        err.flush()
    finally:
        os._exit(EXIT_CODE)
