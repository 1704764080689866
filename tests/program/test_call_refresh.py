"""Calls that cross a registration refresh, in the whole program against the
double: its registrar grants 20 s, so the phone refreshes its registration
every 18 s, during calls too. A call the far end hangs up 40 s after it
answered ends on the panel by itself and leaves its talk time in History,
and the far end gets the phone's 200 (it sends its BYE once); an incoming
call whose caller cancels after a refresh leaves the phone ready to dial,
and the caller gets its answers.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import time
import unittest

from tarvo_program import Program
from test_call_ends import caller_exit, codes_since
from test_calls import SoundServer, call_events, history, seconds
from test_dialpad import CALL_BUTTON, KEYPAD_RECT, open_dial_pad, press, save

# The registrar's longest period (s): the phone refreshes at nine tenths of it.
GRANTED_S = 20
# The far end hangs up this long (s) after it answered.
FAR_END_HANGUP_S = 40
# The caller rings this long (ms) before it cancels: a refresh comes meanwhile.
RING_MS = 30000
# The last call's talk before the user hangs up, in seconds.
TALK_S = 3


def refreshes_since(p, since):
    """REGISTERs the registrar accepted (its 200 to the phone) since SIP message `since`."""
    return [m for m in p.sip(since)["messages"]
            if m["dir"] == "to_client" and m["first_line"].startswith("SIP/2.0 200")
            and "REGISTER" in (m["cseq"] or "")]


def byes_to_phone(p, since):
    return [m for m in p.sip(since)["messages"] if m["dir"] == "to_client" and m["first_line"].startswith("BYE ")]


def short_registration(p):
    p.control.post("/knobs", {"registrar_max_expires": GRANTED_S, "far_end_hangup_s": FAR_END_HANGUP_S})


class CallsAcrossARefresh(unittest.TestCase):
    def setUp(self):
        self.sound = SoundServer()
        self.addCleanup(self.sound.stop)

    def test_refresh_hides_neither_a_calls_end_nor_a_cancelled_incoming_call(self):
        with Program("call-refresh", corner_popups=False, before_start=short_registration) as p:
            idle = open_dial_pad(p)
            granted = [m for m in refreshes_since(p, 0) if "expires=%d" % GRANTED_S in m["text"]]
            self.assertTrue(granted, "the registrar granted %d s" % GRANTED_S)
            rows_before = history(p)

            # The far end hangs up 40 s after it answered; refreshes come in between.
            press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2302 in codes_since(p, before), timeout=20, what="the call answered")
            answered_at = p.sip()["message_count"]
            p.wait_until(lambda: refreshes_since(p, answered_at), timeout=GRANTED_S + 15,
                         what="a registration refresh during the call")
            p.wait_until(lambda: 2601 in codes_since(p, before), timeout=FAR_END_HANGUP_S + 20,
                         what="the far end's hang-up on the dial pad")
            save(p.screenshot("the far end hung up"), "call-refresh-far-end-hung-up")
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, timeout=15, what="the keypad back by itself")
            rows = p.wait_until(lambda: history(p)[len(rows_before):] or None, what="the call's History row")
            self.assertEqual(len(rows), 1, rows)
            number, duration = rows[0]
            self.assertEqual(number, "8801")
            # The far end counts from its ACK, the phone from the 200 it got: a
            # second or two apart.
            self.assertLessEqual(abs(seconds(duration) - FAR_END_HANGUP_S), 3, duration)
            rows_before = history(p)

            # The caller rings through a refresh, then cancels.
            before = len(call_events(p))
            ringing_from = p.sip()["message_count"]
            p.control.post("/sip/call-client", {"ring_ms": RING_MS})
            p.wait_until(lambda: 2400 in codes_since(p, before), timeout=20, what="the incoming call")
            p.wait_until(lambda: refreshes_since(p, ringing_from), timeout=GRANTED_S + 15,
                         what="a registration refresh while it rings")
            p.wait_until(lambda: [c for c in codes_since(p, before) if c >= 2600], timeout=RING_MS / 1000 + 15,
                         what="the incoming call's end")
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, timeout=15, what="the keypad as it was")
            self.assertEqual(caller_exit(p), 0, "the caller got the phone's answers")

            # The phone is ready to dial: the next call goes out and is answered.
            p.control.post("/knobs", {"far_end_hangup_s": 0})
            press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2302 in codes_since(p, before), timeout=20, what="the next call answered")
            # The call is talked for a few seconds, so that History has a time
            # to show however slowly the hang-up click lands.
            answered = time.monotonic()
            p.wait_until(lambda: time.monotonic() - answered >= TALK_S, timeout=TALK_S + 5, what="the talk")
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2600 in codes_since(p, before), what="the next call hung up")
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, timeout=15, what="the keypad back")
            rows = p.wait_until(lambda: history(p)[len(rows_before):] or None, what="the next call's History row")
            self.assertEqual([r[0] for r in rows], ["8801"])
            self.assertGreaterEqual(seconds(rows[0][1]), TALK_S - 1, rows[0][1])

            # The far end's BYE, half a minute and more ago, was answered: a
            # far end without the phone's 200 sends it again from 500 ms on.
            answers = [m for m in p.sip(answered_at)["messages"] if m["dir"] == "from_client"
                       and m["first_line"].startswith("SIP/2.0 200") and "BYE" in (m["cseq"] or "")]
            self.assertTrue(answers, "the phone answered the far end's BYE")
            self.assertEqual(len(byes_to_phone(p, answered_at)), 1, "the far end sent its BYE once")


if __name__ == "__main__":
    unittest.main()
