"""A call to a far end that speaks only SILK (tools/operator/silk_far_end.py,
coding over the SILK SDK with tools/silk's silk_packets): placed from the
dial pad with the keys, it goes up on SILK both ways. The far end decodes
the program's RTP (payload type 106) and hears the program's microphone (a
sine source of the test's sound server), and the program plays the far
end's tone (a capture of the sound server's speaker)."""

import glob
import json
import math
import os
import struct
import subprocess
import unittest

from tarvo_program import BUILD, TABS, Program
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events

MICROPHONE_HZ = 440   # what the program sends
FAR_END_HZ = 1000     # what the far end sends (silk_far_end.py's tone)


def tone_share(pcm, hz, rate=8000):
    """Of a block's power, the share within a few hertz of hz (0 to 1)."""
    n = len(pcm)
    total = sum(x * x for x in pcm) or 1e-9
    best = 0.0
    for f in (hz - 4, hz - 2, hz, hz + 2, hz + 4):
        re = im = 0.0
        step = 2 * math.pi * f / rate
        for i, x in enumerate(pcm):
            w = 0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))
            re += w * x * math.cos(step * i)
            im -= w * x * math.sin(step * i)
        # A Hann-windowed sine of amplitude A gives |X| = A n / 4, and its
        # power over the block is A^2 n / 2 = 8 |X|^2 / n.
        best = max(best, 8 * (re * re + im * im) / n / total)
    return min(best, 1.0)


def samples(raw):
    return list(struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2]))


class SilkCall(unittest.TestCase):
    def setUp(self):
        self.sound = SoundServer(microphone_hz=MICROPHONE_HZ)
        self.addCleanup(self.sound.stop)

    def test_silk_both_ways_with_a_silk_only_far_end(self):
        tool = os.path.join(BUILD, "tools", "silk", "silk_packets")
        self.assertTrue(os.access(tool, os.X_OK), "no %s (build the silk_packets target)" % tool)
        with Program("silk_call", corner_popups=False, double_args=["--silk-far-end", tool]) as p:
            p.sign_in()
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20,
                         what="the call answered")
            # What the program plays, from its speaker's monitor: three seconds of the call.
            heard_path = os.path.join(p.dir, "played.raw")
            with open(heard_path, "wb") as out:
                parec = subprocess.Popen(["parec", "--device=tarvo_speaker.monitor", "--format=s16le", "--rate=8000",
                                          "--channels=1", "--raw"], stdout=out, stderr=subprocess.DEVNULL)
                try:
                    p.wait_until(lambda: os.path.getsize(heard_path) >= 2 * 8000 * 4, timeout=30,
                                 what="four seconds of what the program plays")
                finally:
                    parec.terminate()
                    parec.wait(10)
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), what="the call ended")
            result = p.wait_until(lambda: glob.glob(os.path.join(p.double_dir, "silk-call-1.json")) or None,
                                  timeout=20, what="the far end's account of the call")[0]
            with open(result) as f:
                account = json.load(f)
            with open(os.path.join(p.double_dir, "silk-call-1.raw"), "rb") as f:
                far_heard = samples(f.read())
            with open(heard_path, "rb") as f:
                played = samples(f.read())

        # The offer carried SILK first; the program sent SILK (and, where its
        # voice detector takes the steady tone for noise, comfort noise).
        self.assertEqual(account["offer"][0], 106, account)
        self.assertGreater(account["received"].get("106", 0), 40, account)
        self.assertEqual(set(account["received"]) - {"106", "13"}, set(), account)
        self.assertGreater(account["sent"], 100, account)
        # The far end heard the program's microphone: 20 ms frames it decoded
        # that are loud and hold the microphone's tone, and none of its own.
        self.assertGreater(len(far_heard), 8000, "far end decoded %d samples" % len(far_heard))
        frames = [far_heard[at:at + 160] for at in range(0, len(far_heard) - 159, 160)]
        toned = [f for f in frames if max(abs(x) for x in f) > 1000 and tone_share(f, MICROPHONE_HZ) > 0.8]
        self.assertGreaterEqual(len(toned), 10, "frames with the microphone's tone at the far end")
        self.assertFalse([f for f in frames if tone_share(f, FAR_END_HZ) > 0.5], "the far end's own tone came back")
        # The program played the far end's tone: the last second captured.
        block = played[-8000:]
        self.assertGreater(max(abs(x) for x in block), 1000, "the program played something")
        self.assertGreater(tone_share(block, FAR_END_HZ), 0.5, "the far end's tone in what the program plays")


if __name__ == "__main__":
    unittest.main()
