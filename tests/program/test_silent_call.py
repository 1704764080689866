"""A call whose sound device cannot start: the sound server the program found
at start-up is gone when the call is placed. The call still goes through (on
a silent device, so that its RTP flows), and the user is told: the call-state
panel says that the call has no sound, and the failure reaches the phone's
log (vps.log; the error log takes the same lines)."""

import os
import unittest

from tarvo_program import TABS, Program
from test_calls import CALL_BUTTON, KEYS, STATE_TEXT_RECT, SoundServer, call_events

# The call-state panel's notice and the line the dial page writes beside it.
NOTICE_LOG = "未找到声音设备"
# What the media engine reports through the phone's log callback.
FAILURES = ("log_callback sumary:start play out fail,detail:failed to start playout",
            "log_callback sumary:audio device fail,detail:audio device initialization fail")


class SilentCall(unittest.TestCase):
    def test_a_call_whose_sound_device_is_gone_says_so(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("silent_call", corner_popups=False) as p:
            p.sign_in()
            sound.stop()
            # The program still names the server it found: its socket is gone.
            self.assertFalse(os.path.exists(sound.socket))

            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20,
                         what="the call answered")
            p.wait_for(lambda s: not s.flat(STATE_TEXT_RECT), what="the call-state panel")
            p.wait_until(lambda: NOTICE_LOG in p.log_text(), what="the no-sound notice of the call panel")
            p.screenshot("no sound notice")
            for line in FAILURES:
                p.wait_until(lambda: line in p.log_text(), what=line)

            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]),
                         what="the call ended")


if __name__ == "__main__":
    unittest.main()
