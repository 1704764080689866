"""How calls end that are never answered, in the whole program against the
double: an INVITE nobody answers (the relay drops what the phone sends)
ends with the phone's time-out, the call-state panel leaves 正在呼叫 by
itself and the attempt is kept as a failed call; a hang-up while the INVITE
goes unanswered takes one click. An incoming call the program does not take
(the double's caller rings the account, then cancels) leaves no History row,
and the caller gets the phone's answers to its CANCEL.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import time
import unittest

from tarvo_program import Program
from test_calls import call_events, history
from test_dialpad import CALL_BUTTON, KEYPAD_RECT, open_dial_pad, press, save

# The INVITE's time-out: 64 times the first retransmission interval (500 ms).
INVITE_TIMEOUT_S = 32
# Where the call-state panel writes the call's state (main-window coordinates).
STATE_TEXT_RECT = (100, 408, 120, 26)


def codes_since(p, before):
    return [c for _, c in call_events(p)[before:]]


def caller_exit(p):
    """Waits for the double's last caller to end; its exit code (0: it got
    every answer it waited for, the phone's 200 to its CANCEL and the 487)."""
    calls = p.wait_until(lambda: (lambda c: c if c and not c[-1]["running"] else None)(p.control.get("/sip/calls")),
                         timeout=40, what="the caller's end")
    return calls[-1]["exit"]


def balance_queries(p):
    """Balance requests the double got: the dial pad asks for the balance on
    the UI thread in the step that handles a call's end (and writes its row)."""
    return len(p.requests(path="/user/wallet"))


class CallEnds(unittest.TestCase):
    def test_unanswered_invite_times_out_and_one_hang_up_is_enough(self):
        with Program("call-ends-timeout", corner_popups=False) as p:
            idle = open_dial_pad(p)
            rows_before = history(p)

            # Nothing the phone sends reaches the server from here on.
            p.control.post("/knobs", {"sip_drop_from_client": 1000})
            press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            calling = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel")
            save(calling, "call-ends-calling")
            started = time.monotonic()
            p.wait_until(lambda: 2308 in codes_since(p, before), timeout=INVITE_TIMEOUT_S + 15,
                         what="the call's time-out on the dial pad")
            timed_out = time.monotonic() - started
            self.assertLess(timed_out, INVITE_TIMEOUT_S + 15)
            save(p.screenshot("the call's time-out"), "call-ends-timed-out")
            # The panel says so, then gives the keypad back by itself.
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, timeout=15, what="the keypad back by itself")
            row = p.wait_until(lambda: history(p)[len(rows_before):] or None, what="the failed call's History row")
            self.assertEqual(row, [("8801", "00:00:00")])

            # A hang-up while the INVITE still goes unanswered: one click ends
            # the attempt and brings the keypad back.
            press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel again")
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2600 in codes_since(p, before), what="the hang-up on the dial pad")
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, timeout=15, what="the keypad back after one click")
            p.control.post("/knobs", {"sip_drop_from_client": 0})

    def test_untaken_incoming_call_leaves_no_history_row(self):
        with Program("call-ends-incoming", corner_popups=False) as p:
            idle = open_dial_pad(p)

            # A call of the user's own first: its talk time is what a blank
            # row used to carry.
            press(p, "8801")
            before = len(call_events(p))
            balances = balance_queries(p)
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in codes_since(p, before), timeout=20, what="the call answered")
            time.sleep(2)
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2600 in codes_since(p, before), what="the call ended")
            p.wait_until(lambda: balance_queries(p) > balances, what="the balance query of the call's end")
            rows = p.wait_until(lambda: history(p) or None, what="the call's History row")
            self.assertEqual(len(rows), 1)
            self.assertEqual(rows[0][0], "8801")
            self.assertNotEqual(rows[0][1], "00:00:00")
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, timeout=15, what="the keypad back")

            # The double's caller rings the account, then cancels.
            before = len(call_events(p))
            balances = balance_queries(p)
            p.control.post("/sip/call-client", {"ring_ms": 3000})
            p.wait_until(lambda: 2400 in codes_since(p, before), timeout=20, what="the incoming call")
            p.wait_until(lambda: [c for c in codes_since(p, before) if c >= 2600], timeout=15,
                         what="the incoming call's end")
            # The end was handled once its balance query came in.
            p.wait_until(lambda: balance_queries(p) > balances, what="the balance query of the incoming call's end")
            shot = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200, what="the keypad as it was")
            save(shot, "call-ends-after-incoming")
            self.assertEqual(history(p), rows)
            self.assertEqual(caller_exit(p), 0, "the caller got the phone's answers")


if __name__ == "__main__":
    unittest.main()
