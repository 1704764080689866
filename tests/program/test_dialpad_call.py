"""The dial pad's keypad during a call, with the mouse alone: the keypad
button brings the keys up over the call-state panel and back, and each key
leaves as a telephone event (RFC 4733) to the far end, as a capture on lo
shows. A recording started before the keys came up can be stopped with the
record button once they have gone again, with the call still up.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import os
import sys
import time
import unittest

from tarvo_program import ROOT, Program
from test_calls import SoundServer, call_events
from test_dialpad import CALL_BUTTON, KEYPAD_BUTTON, KEYPAD_RECT, NUMBER_BOX, at, open_dial_pad, page, press, save

sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
from loopback_capture import LoopbackCapture  # noqa: E402

RECORD_BUTTON = at(173, 262)           # the call-state panel's 开始录音 / 停止录音
RECORD_RECT = page(125, 244, 96, 36)
TELEPHONE_EVENT = 101
EVENT_OF = {str(d): d for d in range(10)}
EVENT_OF.update({"*": 10, "#": 11})


def telephone_events(datagrams, port):
    """The events of the RTP telephone-event packets sent to port, one per
    key press (an event's packets share one RTP timestamp), in order."""
    seen, out = set(), []
    for d in datagrams:
        p = d.payload
        if d.dst_port != port or len(p) < 16 or p[0] >> 6 != 2 or p[1] & 0x7F != TELEPHONE_EVENT:
            continue
        stamp = int.from_bytes(p[4:8], "big")
        if stamp not in seen:
            seen.add(stamp)
            out.append(p[12])
    return out


class DialPadCall(unittest.TestCase):
    def test_keypad_during_a_call_sends_telephone_events(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("dialpad-dtmf", corner_popups=False) as p:
            idle = open_dial_pad(p)
            far_rtp = p.state["ports"]["far_end_rtp"]
            press(p, "8801")
            dialled = p.screenshot("the number to call")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20, what="the call answered")
            p.move_pointer_away()
            panel = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel")

            # Recording, before the keys come up.
            p.click(*RECORD_BUTTON)
            p.move_pointer_away()
            recording = p.wait_for(lambda s: s.differs(panel, RECORD_RECT) > 50, what="停止录音")
            panel = recording

            # The keypad button brings the keys up over the call-state panel.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            keypad = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200 and s.differs(panel, KEYPAD_RECT) > 2000,
                                what="the keypad during the call")
            save(panel, "dial-call")
            save(keypad, "dial-call-keypad")

            capture = LoopbackCapture([far_rtp]).start()
            keys = "15#"
            press(p, keys)
            time.sleep(1.0)
            datagrams = capture.stop()
            self.assertEqual(telephone_events(datagrams, far_rtp), [EVENT_OF[k] for k in keys])

            # The keypad button gives the call-state panel back; hang up.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            back = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel back")
            save(back, "dial-call-keypad-gone")
            # The record button is back as it was: it stops the recording,
            # whose file is made while the call goes on.
            self.assertLess(back.differs(recording, RECORD_RECT), 30, "停止录音 is back")
            p.click(*RECORD_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: [f for f in p.documents_files("**/*.wav") if os.path.getsize(f) > 44 + 1600],
                         timeout=20, what="the stopped recording's WAV")
            self.assertFalse([c for _, c in call_events(p)[before:] if c in (2600, 2601, 2602, 2603)],
                             "the call is still up")
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), what="the call ended")
            # The tones stay out of the number box: the call over, it holds
            # the number that was called (until the panel goes, 5 s later).
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(dialled, NUMBER_BOX) < 30, timeout=4,
                       what="the number called back in the number box")


if __name__ == "__main__":
    unittest.main()
