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
from test_accounts import rows, sign_out
from test_dialpad import CALL_BUTTON, NUMBER_BOX, digits_in_box
from test_family import ADD_FAMILY, FAMILY_TAB, FORM_NAME, FORM_NUMBER, FORM_SAVE
import test_forms as F  # helpers only: its test class stays out of this suite
from test_forms import ACCOUNT_ROW, BIND_MOBILE, FEEDBACK_BOX, FEEDBACK_SUBMIT, PASSWORD_ROW, REQUEST_CODE
from test_first_sign_in import KEYPAD_BUTTON as RECALL_KEYPAD_BUTTON
from test_first_sign_in import NOTE
from test_first_sign_in import CALL_BUTTON as RECALL_BUTTON
from test_first_sign_in import NUMBER_BOX as RECALL_NUMBER_BOX
from test_pages import PAGE_RECT, account_centre, at, drawn, page

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
CONTACT_SEARCH = at(104, 26)         # the contacts page's search box
CONTACT_ROWS = page(0, 92, 286, 112)  # where its list's first rows are drawn
HISTORY_SEARCH = at(132, 26)          # the history page's search box
HISTORY_ROWS = page(0, 56, 320, 112)  # where its list's first rows are drawn
ADD_CONTACT = at(260, 26)            # its add-contact button (on its "全部" tab)
ALL_TAB = at(48, 70)                 # its "全部" tab
CONTACT_SAVE = at(282, 17)           # the contact editor's "保存"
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


def open_tab(p, tab):
    p.click(*TABS[tab])
    p.move_pointer_away()
    return p.screenshot(tab)


def open_from_account_centre(p, *rows):
    """Opens the account centre and clicks its row, then each next page's row."""
    p.click(*TABS["mine"])
    p.move_pointer_away()
    shot = p.wait_for(account_centre, what="the account centre")
    for row in rows:
        p.click(*row)
        p.move_pointer_away()
        shot = p.wait_for(lambda s, before=shot: s.differs(before, PAGE_RECT) > 2000, what="the page of %s" % (row,))
    return shot


def open_family_form(p):
    p.click(*TABS["contacts"])
    p.move_pointer_away()
    p.wait_for(lambda s: drawn(s, page(244, 10, 64, 32), 10), what="the contacts page")
    p.click(*FAMILY_TAB)
    p.move_pointer_away()
    before = p.wait_for(lambda s: True, what="the family tab")
    p.click(*ADD_FAMILY)
    p.move_pointer_away()
    p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the family-number form")


def open_contacts(p):
    """The contacts page on its "全部" tab."""
    p.click(*TABS["contacts"])
    p.move_pointer_away()
    p.click(*ALL_TAB)
    p.move_pointer_away()


def open_contact_editor(p):
    open_contacts(p)
    before = p.wait_for(lambda s: drawn(s, page(244, 10, 64, 32), 10), what="the contacts page")
    p.click(*ADD_CONTACT)
    p.move_pointer_away()
    p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the contact editor")
    p.wait_keyboard(what="the contact editor")


def type_into(p, spot, text):
    p.click(*spot)
    p.move_pointer_away()
    p.type(text)


def pressed_with_nothing_sent(path):
    """The press's answer on a fresh page: a box that asks for what is
    missing, and no request of that path sent since the press."""
    def judge(p, since):
        box = R.message_box(p)
        sent = [r for r in p.requests(path) if r.get("time", 0) >= since] if path else []
        R.answer(p, box, "Return")
        return "sent %s with the first account's typing" % path if sent else None
    return judge


def pick_recent_number(p):
    """A callback makes a recent number; it is picked from the dial pad's
    number box list, and not called."""
    callback(p, RECENT_NUMBER)
    open_tab(p, "dial")
    p.click(NUMBER_BOX[0] + 40, NUMBER_BOX[1] + NUMBER_BOX[3] // 2)
    p.key("alt+Down", settle=0.6)
    p.key("Down", "Return", settle=0.6)
    p.move_pointer_away()
    p.wait_for(lambda s: digits_in_box(s) > 60, what="the picked number in the box")


class SessionPages(unittest.TestCase):
    def test_a_number_picked_on_the_dial_pad_is_not_called_for_the_next_account(self):
        with Program("session-pages-pick", corner_popups=False) as p:
            b = p.state["second_account"]
            save(p.sign_in(), "signed-in")
            pick_recent_number(p)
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

    def test_every_account_page_starts_afresh_for_the_next_account(self):
        with Program("session-pages-every-page", corner_popups=False) as p:
            b = p.state["second_account"]
            p.sign_in()
            p.wait_registered()
            for name, open_page, leave, _, _ in PAGES:
                with self.subTest(page=name, step="left by the first account"):
                    open_page(p)
                    leave(p)
                    p.move_pointer_away()
            save(sign_out_shot(p), "every-page-signed-out")
            p.sign_in(b["uid"], b["password"])
            p.wait_registered()
            for name, open_page, _, press, judge in PAGES:
                with self.subTest(page=name, step="pressed by the second account"):
                    open_page(p)
                    sip_since = p.sip()["message_count"]
                    since = time.time()
                    press(p)
                    p.move_pointer_away()
                    if judge is None:  # the dial pad: the box, and no INVITE
                        box = R.message_box(p)
                        R.answer(p, box, "Return")
                        self.assertFalse([m["first_line"] for m in invites(p, sip_since)], name)
                    else:
                        self.assertIsNone(judge(p, since), name)
            p.quit()

    def test_a_callback_asked_for_at_the_sign_out_keeps_its_history_row(self):
        with Program("session-pages-callback-out", corner_popups=False) as p:
            uid = p.state["account"]["uid"]
            # The service takes its time to answer the callback: the user
            # signs out meanwhile. The attempt is the account's: its row is
            # in the account's History, unconfirmed, as for an answer that was lost.
            p.control.post("/knobs", {"api_faults": {"/call": {"mode": "slow", "delay_ms": 20000, "count": 1}}})
            p.sign_in()
            p.click(*TABS["recall"])
            p.move_pointer_away()
            p.click(*RECALL_KEYPAD_BUTTON)
            p.move_pointer_away()
            p.type("13955551234")
            p.wait_for(lambda s: s.dark_pixels(RECALL_NUMBER_BOX, 110) > 60, what="the number typed")
            p.click(*RECALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: p.requests("/call"), timeout=20, what="the callback asked for")
            sign_out(p)
            history = rows(p, uid, "SELECT number, duration FROM History")
            self.assertEqual(history, [("13955551234", "?")], "the callback's attempt in the account's History")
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
            p.submit_sign_in()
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


# Every account page a user can leave something on: how it is opened, what
# the first account leaves on it, and what the second account's press of the
# page's button must do (as on a fresh start of that account).
PAGES = [
    ("dial pad", lambda p: open_tab(p, "dial"),
     pick_recent_number,
     lambda p: p.click(*CALL_BUTTON), None),
    ("history search", lambda p: open_tab(p, "history"),
     lambda p: type_into(p, HISTORY_SEARCH, "zzzz"),
     # The second account's own callback makes its first History row.
     lambda p: (callback(p, "13955559999"), open_tab(p, "history")),
     lambda p, since: None if p.wait_until(lambda: drawn(p.screenshot("history"), HISTORY_ROWS) or None,
                                            timeout=10, what="the second account's History row listed") else "none"),
    ("callback page", lambda p: (open_tab(p, "recall"), p.click(*RECALL_KEYPAD_BUTTON)),
     lambda p: p.type("13955558888"),
     lambda p: p.click(*RECALL_BUTTON), pressed_with_nothing_sent("/call")),
    ("feedback page", lambda p: open_from_account_centre(p, at(160, 44 * 4 + 22)),
     lambda p: type_into(p, FEEDBACK_BOX, "the first account's complaint"),
     lambda p: p.click(*FEEDBACK_SUBMIT), pressed_with_nothing_sent("/statistic/feedback")),
    ("mobile binding", lambda p: open_from_account_centre(p, ACCOUNT_ROW, BIND_MOBILE),
     lambda p: (p.wait_keyboard(what="the binding page"), p.type("13900000009")),
     lambda p: p.click(*REQUEST_CODE), pressed_with_nothing_sent("/user/bind_req")),
    ("password page", lambda p: open_from_account_centre(p, ACCOUNT_ROW, PASSWORD_ROW),
     lambda p: (p.wait_keyboard(what="the password page"), p.type("tarvo123"), p.key("Tab"), p.type("newpass1"),
                p.key("Tab"), p.type("newpass1")),
     lambda p: (p.wait_keyboard(what="the password page"), p.key("Return")),
     pressed_with_nothing_sent("/user/change_pwd")),
    ("family-number form", open_family_form,
     lambda p: (type_into(p, FORM_NAME, "Left Over"), type_into(p, FORM_NUMBER, "13900000008")),
     lambda p: p.click(*FORM_SAVE), pressed_with_nothing_sent("/fn/add")),
    ("contact editor", open_contact_editor,
     lambda p: p.type("Left Over"),
     lambda p: p.click(*CONTACT_SAVE),
     lambda p, since: (R.answer(p, R.message_box(p), "Return"),  # "姓名"不能为空!
                       "the first account's contact was saved for the second"
                       if F.Forms.contact(p, "Left Over") else None)[1]),
    ("contacts search", open_contacts,
     lambda p: type_into(p, CONTACT_SEARCH, "zzzz"),
     lambda p: None,
     lambda p, since: None if p.wait_until(lambda: drawn(p.screenshot("contacts"), CONTACT_ROWS) or None,
                                            timeout=10, what="the second account's contacts listed") else "none"),
]


def sign_out_shot(p):
    sign_out(p)
    return p.wait_for(p.showing_sign_in, what="the sign-in page")


if __name__ == "__main__":
    unittest.main()
