"""Forms take what the user types: a page with a form has the keyboard in its
first field as it shows, the feedback box takes typing and what was typed
reaches the service, and Tab in the contact editor walks every field in
order, the multi-line remark included."""

import sqlite3
import unittest
import urllib.parse

from tarvo_program import PAGE_RECT, TABS, Program, ProgramError
from test_input import primary_selection
from test_pages import account_centre, at, drawn, page

FEEDBACK_BOX = at(155, 160)          # the feedback page's text box
FEEDBACK_SUBMIT = at(159, 276)       # its submit button
ACCOUNT_ROW = at(160, 22)            # the account centre's first row, "我的账户"
PASSWORD_ROW = at(160, 120 + 44 + 22)  # the account page's second settings row, "修改密码"
BIND_MOBILE = at(260, 77)            # the account page's mobile button (re-bind)
REQUEST_CODE = at(250, 150)          # the binding page's "获取验证码"
MSGBOX_SIZE = (269, 183)             # a message box (bubbles and pop-ups have other sizes)


def message_box(p, timeout=15):
    return p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE), None), timeout,
                        what="a message box")


def close_box(p):
    """Answers the message box with Enter, as a user does."""
    box = message_box(p)
    p.wait_keyboard(box[0], what="the message box")
    p.key("Return")
    p.wait_until(lambda: box[0] not in {w[0] for w in p.windows()}, what="the message box closed")


def feedback_content(record):
    """The text a feedback request carries, decoded: the page percent-encodes
    it into the content field of the request's data."""
    data = record["params"]["data"]
    if not data.startswith("content="):
        raise ProgramError("no content first in %r" % data)
    return urllib.parse.unquote(data[len("content="):data.find("&clientVer=")])


def ink(shot):
    """Dark pixels inside the feedback box: typed text (a caret alone is a few)."""
    return shot.dark_pixels(page(20, 102, 250, 120), 120)


class Forms(unittest.TestCase):
    def open_feedback(self, p):
        p.click(*TABS["mine"])
        p.move_pointer_away()
        centre = p.wait_for(account_centre, what="the account centre")
        p.click(*at(160, 44 * 4 + 22))  # "意见反馈"
        p.move_pointer_away()
        return p.wait_for(lambda s: s.differs(centre, PAGE_RECT) > 2000 and not account_centre(s),
                          what="the feedback page")

    def test_feedback_typed_with_the_keyboard_reaches_the_service(self):
        with Program("forms-feedback", corner_popups=False) as p:
            p.sign_in()
            self.open_feedback(p)
            # Typed into the box with the keyboard: two lines, a Chinese word and
            # the characters that would split a form if they were not encoded.
            p.click(*FEEDBACK_BOX)
            p.wait_keyboard(what="the main window with the feedback box")
            p.type("好 a.b/c d&x=1")
            p.key("Return")
            p.type("second line")
            self.assertGreater(ink(p.screenshot("typed")), 150, "the typed lines show in the box")
            p.click(*FEEDBACK_SUBMIT)
            close_box(p)
            sent = p.wait_until(lambda: p.requests("/statistic/feedback"), what="the feedback request")
            self.assertEqual(len(sent), 1)
            self.assertEqual(feedback_content(sent[0]).replace("\r\n", "\n"), "好 a.b/c d&x=1\nsecond line")
            # A success empties the box.
            p.move_pointer_away()
            p.wait_for(lambda s: ink(s) < 40, what="the box emptied")
            p.click(*FEEDBACK_BOX)
            p.type("again")

            # A refused send says it was not sent and keeps the text: the next
            # submit sends it.
            p.control.post("/knobs", {"api_faults": {"/statistic/feedback": {"mode": "code", "code": 500,
                                                                             "count": 1}}})
            p.click(*FEEDBACK_SUBMIT)
            p.wait_until(lambda: len(p.requests("/statistic/feedback")) == 2, what="the refused request")
            box = message_box(p)
            text_area = (box[1] + 20, box[2] + 60, 224, 60)
            p.wait_until(lambda: p.screenshot_root("refused feedback box").dark_pixels(text_area, 120) > 150,
                         what="the refusal's words")
            close_box(p)
            p.move_pointer_away()
            p.wait_for(lambda s: ink(s) > 40, what="the text kept in the box")
            p.click(*FEEDBACK_SUBMIT)
            close_box(p)
            sent = p.wait_until(lambda: len(p.requests("/statistic/feedback")) == 3 and p.requests("/statistic/feedback"),
                                what="the second try")
            self.assertEqual(feedback_content(sent[-1]), "again")
            self.assertEqual(feedback_content(sent[-2]), "again")

    def test_form_pages_have_the_keyboard_in_their_first_field(self):
        with Program("forms-focus", corner_popups=False) as p:
            p.sign_in()
            # The account page's re-bind button opens "改绑手机" (the demo
            # account has a mobile): typed at once, the number goes to the
            # number box and a code is asked for it.
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre")
            p.click(*ACCOUNT_ROW)
            p.move_pointer_away()
            account = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(17, 134, 100, 20), 10),
                                 what="the account page")
            p.click(*BIND_MOBILE)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(account, PAGE_RECT) > 2000, what="the binding page")
            p.wait_keyboard(what="the main window with the binding page")
            p.type("13900000009")
            p.click(*REQUEST_CODE)
            sent = p.wait_until(lambda: p.requests("/user/bind_req"), what="the code request")
            self.assertIn("13900000009", sent[-1]["params"].get("data", "") + str(sent[-1].get("data")))
            close_box(p)

            # The password page: typed at once, the three passwords and Enter change it.
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre again")
            p.click(*ACCOUNT_ROW)
            p.move_pointer_away()
            account = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(17, 134, 100, 20), 10),
                                 what="the account page again")
            p.click(*PASSWORD_ROW)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(account, PAGE_RECT) > 2000, what="the password page")
            p.wait_keyboard(what="the main window with the password page")
            p.type(p.account["password"])
            p.key("Tab")
            p.type("newpass1")
            p.key("Tab")
            p.type("newpass1")
            p.key("Return")
            p.wait_until(lambda: p.requests("/user/change_pwd"), what="the password change request")
            close_box(p)
            # Changed: signed out to the sign-in page.
            p.wait_for(p.showing_sign_in, what="the sign-in page after the change")

    def test_tab_walks_the_contact_editor_and_the_remark_keeps_its_lines(self):
        with Program("forms-contact", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            before = p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            p.click(*at(260, 26))  # the add-contact button
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the contact editor")
            p.wait_keyboard(what="the main window with the contact editor")
            # Name, mobile, fixed phone, QQ, e-mail, remark: one Tab each.
            p.type("Tab Walker")
            for text in ("13812345678", "", "12345", "walker@tarvo.test"):
                p.key("Tab")
                if text:
                    p.type(text)
            p.key("Tab")
            p.type("first line")
            p.key("Return")
            p.type("second line")
            # Tab from the remark goes round to the name, which takes the whole text.
            p.key("Tab")
            self.assertEqual(p.wait_until(primary_selection, timeout=5, what="the name selected"), "Tab Walker")
            p.click(*at(282, 17))  # "保存"
            p.wait_until(lambda: self.contact(p, "Tab Walker"), timeout=10, what="the contact saved")
            row = self.contact(p, "Tab Walker")
            self.assertEqual(row[:4], ("13812345678", "", "12345", "walker@tarvo.test"))
            self.assertEqual(row[4].replace("\r\n", "\n"), "first line\nsecond line")

    @staticmethod
    def contact(p, name):
        """The contact row (mobile, fixphone, qq, email, remark) of that name, or None."""
        for path in p.documents_files("**/contact.db"):
            try:
                with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=2) as db:
                    row = db.execute("SELECT mobile, fixphone, qq, email, remark FROM Contact WHERE nickname = ?",
                                     (name,)).fetchone()
            except sqlite3.Error:
                continue
            if row:
                return tuple(v.decode("gbk") if isinstance(v, bytes) else (v or "") for v in row)
        return None


if __name__ == "__main__":
    unittest.main()
