#!/usr/bin/env python3
"""The bound of the Python test programs (watchdog.py): a program that hangs
past it prints where it and the double it watches stand, and fails; one whose
interpreter is stuck in a single long step is still ended."""

import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# A stand-in for a double: its stacks to its log on SIGUSR1, as double.py run does.
DOUBLE_LIKE = textwrap.dedent("""
    import faulthandler, signal, sys, time
    faulthandler.register(signal.SIGUSR1, file=sys.stderr, all_threads=True)
    def serves_for_ever():
        while True:
            time.sleep(0.05)
    print("ready", flush=True)
    serves_for_ever()
""")

HUNG_TEST = textwrap.dedent("""
    import os, subprocess, sys, time
    sys.path.insert(0, %(here)r)
    import watchdog
    log = open(%(log)r, "ab")
    double = subprocess.Popen([sys.executable, "-c", %(double)r], stdout=subprocess.PIPE, stderr=log)
    double.stdout.readline()
    print(double.pid, flush=True)
    watchdog.watch(double.pid, log=%(log)r)
    watchdog.arm(1)
    def waits_for_ever():
        time.sleep(120)
    waits_for_ever()
""")

STUCK_INTERPRETER = textwrap.dedent("""
    import sys
    sys.path.insert(0, %(here)r)
    import watchdog
    watchdog.arm(1)
    x = 7 ** (10 ** 9)  # one step of the interpreter that takes minutes
""")


class Bound(unittest.TestCase):
    def run_child(self, code, timeout=60, bound=None):
        # The bound of this test program itself must not reach its children.
        env = {k: v for k, v in os.environ.items() if k != "TARVO_TEST_WATCHDOG_S"}
        if bound is not None:
            env["TARVO_TEST_WATCHDOG_S"] = str(bound)
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=timeout, env=env)

    def test_a_hung_test_prints_its_stacks_and_the_doubles_then_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "double.log")
            started = time.monotonic()
            r = self.run_child(HUNG_TEST % {"here": HERE, "log": log, "double": DOUBLE_LIKE})
            double_pid = int(r.stdout.split()[0])
            try:
                os.kill(double_pid, signal.SIGKILL)
            except OSError:
                pass
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertLess(time.monotonic() - started, 30)
            self.assertIn("[ WATCHDOG ] the test ran past 1 s", r.stderr)
            self.assertIn("waits_for_ever", r.stderr)        # the test's own thread
            self.assertIn("process %d" % double_pid, r.stderr)
            self.assertIn("serves_for_ever", r.stderr)       # the double's, from its log
            self.assertIn("[ WATCHDOG ] failed", r.stderr)

    def test_the_environment_sets_the_bound(self):
        code = "import sys, time; sys.path.insert(0, %r); import watchdog; watchdog.arm(100); time.sleep(60)" % HERE
        r = self.run_child(code, bound=2)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("ran past 2 s", r.stderr)

    def test_a_stuck_interpreter_is_still_ended_with_its_stack(self):
        r = self.run_child(STUCK_INTERPRETER % {"here": HERE})
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("Timeout", r.stderr)
        self.assertIn("<string>", r.stderr)


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    import watchdog
    watchdog.arm(45)
    unittest.main(verbosity=2)
