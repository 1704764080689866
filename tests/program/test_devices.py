"""The sound devices in the whole program, on a sound server of the test's own
(a null sink and a null source): signed in without a call the program holds
no stream on it, so the desktop shows no microphone in use; a call opens a
capture and a playback stream, and the call's end closes both."""

import subprocess
import time
import unittest

from tarvo_program import TABS, Program
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events


def streams(kind):
    """The sound server's streams of one kind: "source-outputs" (capture) or
    "sink-inputs" (playback), one line each."""
    r = subprocess.run(["pactl", "list", "short", kind], capture_output=True, text=True, timeout=10)
    if r.returncode != 0:
        raise AssertionError("pactl list %s: %s" % (kind, r.stderr))
    return [line for line in r.stdout.splitlines() if line.strip()]


class Devices(unittest.TestCase):
    def setUp(self):
        self.sound = SoundServer()
        self.addCleanup(self.sound.stop)

    def assert_no_streams_for(self, p, seconds, what):
        """Neither a capture nor a playback stream, looked at every half second."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            self.assertEqual(streams("source-outputs"), [], "no capture stream %s" % what)
            self.assertEqual(streams("sink-inputs"), [], "no playback stream %s" % what)
            time.sleep(0.5)

    def test_streams_open_only_for_a_call(self):
        with Program("devices", corner_popups=False) as p:
            p.sign_in()
            # The sign-in's own work (tasks, pages, the web view) settles first.
            time.sleep(3)
            self.assert_no_streams_for(p, 4, "while signed in without a call")

            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20,
                         what="the call answered")
            capture = p.wait_until(lambda: streams("source-outputs") or None, timeout=5,
                                   what="a capture stream during the call")
            self.assertEqual(len(capture), 1, capture)
            # The device opens its capture stream first: on a busy machine the playback one follows a moment later.
            p.wait_until(lambda: streams("sink-inputs") or None, timeout=5, what="a playback stream during the call")

            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]),
                         what="the call ended")
            # The end's tone may still be playing: its stream goes when it ends.
            p.wait_until(lambda: not streams("source-outputs") and not streams("sink-inputs"), timeout=10,
                         what="both streams closed after the call")
            self.assert_no_streams_for(p, 2, "after the call")


if __name__ == "__main__":
    unittest.main()
