"""The pages that show an account live as long as its session, with both demo
accounts on one machine: what one account did on a page (a pick, a typed
text, a search) is not there when the next account signs in, and a sign-out
made while a box of the session is up leaves the sign-in page in view once
the box is answered.

With TARVO_PROGRAM_SCREENS=DIR the main window after the sign-in, the
sign-out and the second sign-in is saved there as session-pages-*.png."""

import os
import time
import unittest

import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import TABS, Program
from test_accounts import sign_out
from test_dialpad import CALL_BUTTON, NUMBER_BOX, digits_in_box
from test_first_sign_in import KEYPAD_BUTTON as RECALL_KEYPAD_BUTTON
from test_first_sign_in import NOTE
from test_first_sign_in import CALL_BUTTON as RECALL_BUTTON
from test_first_sign_in import NUMBER_BOX as RECALL_NUMBER_BOX

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
NOTE_COLOUR = (232, 241, 254)  # the callback page's success note
RECENT_NUMBER = "13955556666"


def save(shot, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        shot.save_png(os.path.join(SCREENS, "session-pages-" + name + ".png"))


def box_up(p):
    return next((w for w in p.popups() if tuple(w[3:5]) == R.MSGBOX_SIZE), None)


def invites(p, since=0):
    return [m for m in p.sip(since)["messages"]
            if m["dir"] == "from_client" and m["first_line"].startswith("INVITE ")]


def callback(p, number):
    """Asks for a callback to the number from the callback page; waits until
    its success note has gone again (the recent numbers are reloaded then)."""
    asked = len(p.requests("/call"))
    p.click(*TABS["recall"])
    p.move_pointer_away()
    p.click(*RECALL_KEYPAD_BUTTON)
    p.move_pointer_away()
    p.type(number)
    p.wait_for(lambda s: s.dark_pixels(RECALL_NUMBER_BOX, 110) > 60, what="the number typed")
    p.click(*RECALL_BUTTON)
    p.move_pointer_away()
    p.wait_until(lambda: len(p.requests("/call")) == asked + 1, timeout=20, what="the callback asked for")
    p.wait_for(lambda s: s.count(NOTE, lambda c: c == NOTE_COLOUR) > 3000, timeout=20, what="the success note")
    p.wait_for(lambda s: s.count(NOTE, lambda c: c == NOTE_COLOUR) == 0, timeout=20, what="the note gone")


class SessionPages(unittest.TestCase):
    def test_a_number_picked_on_the_dial_pad_is_not_called_for_the_next_account(self):
        with Program("session-pages-pick", corner_popups=False) as p:
            b = p.state["second_account"]
            save(p.sign_in(), "signed-in")
            callback(p, RECENT_NUMBER)
            # The dial pad: the recent number picked from the number box's
            # list, and not called.
            p.click(*TABS["dial"])
            p.move_pointer_away()
            p.click(NUMBER_BOX[0] + 40, NUMBER_BOX[1] + NUMBER_BOX[3] // 2)
            p.key("alt+Down", settle=0.6)
            p.key("Down", "Return", settle=0.6)
            p.move_pointer_away()
            p.wait_for(lambda s: digits_in_box(s) > 60, what="the picked number in the box")
            save(sign_out_shot(p), "signed-out")

            p.sign_in(b["uid"], b["password"])
            p.wait_registered()
            p.click(*TABS["dial"])
            p.move_pointer_away()
            shot = p.wait_for(lambda s: digits_in_box(s) < 20, what="the second account's empty number box")
            save(shot, "second-sign-in")
            since = p.sip()["message_count"]
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            box = p.wait_until(lambda: box_up(p) or invites(p, since), timeout=20,
                               what="the call button's answer")
            self.assertFalse([m["first_line"] for m in invites(p, since)], "the first account's pick was called for the second")
            self.assertTrue(R.ok_only(p, box), "an OK box: 请输入号码再呼叫!")
            R.answer(p, box, "Return")
            time.sleep(1)
            self.assertFalse(invites(p, since), "no INVITE after the box either")
            p.quit()

    def test_a_sign_out_under_the_first_sign_in_box_leaves_the_sign_in_page(self):
        with Program("session-pages-first-box", corner_popups=False) as p:
            # A new account without mobile or e-mail: the first sign-in box
            # offers the password page. The SIP server refuses the
            # registration that the sign-in starts; its answer is heard while
            # the box is up (the box opens before the phone's events are
            # handled), and it signs the account out under the box.
            p.control.post("/knobs", {"sip_refuse_register": 1, "answers": {"/account/login": {
                "result": 0, "uid": p.account["uid"], "email": "", "mobile": "", "first": "1",
                "balance": "1.00"}}})
            submit_sign_in(p)
            box = p.wait_until(lambda: box_up(p), timeout=40, what="the first sign-in box")
            told = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == R.MSGBOX_SIZE and
                                              w[0] != box[0]), None), timeout=60, what="the refusal's box")
            R.answer(p, told, "Return")
            p.wait_for(p.showing_sign_in, what="the sign-in page under the first box")
            # Yes to the first box: the password page would be the ended
            # session's; the sign-in page stays.
            R.answer(p, box, "Return")
            time.sleep(1.5)
            shot = p.screenshot("after-the-box")
            save(shot, "after-first-box")
            self.assertTrue(p.showing_sign_in(shot), "the sign-in page, not the password page")
            # And it signs in again as on a fresh start.
            p.control.post("/knobs", {"answers": {}})
            p.sign_in()
            p.quit()


def submit_sign_in(p):
    """Signs in with the keyboard as Program.sign_in does, without waiting for
    the main panel (a sign-out may come before it is ever drawn)."""
    p.wait_for(p.showing_sign_in, what="the sign-in page")
    p.wait_keyboard(what="the sign-in page")
    p.key("ctrl+a", "BackSpace")
    p.type(p.account["uid"])
    p.key("Tab")
    p.key("ctrl+a", "BackSpace")
    p.type(p.account["password"])
    p.key("Return")


def sign_out_shot(p):
    sign_out(p)
    return p.wait_for(p.showing_sign_in, what="the sign-in page")


if __name__ == "__main__":
    unittest.main()
