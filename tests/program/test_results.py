"""What the signed-in program shows is what happened: the daily sign-on tells
a first sign-on from a second one the same day and shows the signed picture;
a pushed link the program cannot read opens no page; a password the SIP
server refuses is not kept for the next start, and nothing of the refused
session stays on the screen."""

import os
import sqlite3
import time
import unittest

from tarvo_program import PAGE_RECT, Program
from test_pages import at, page

MSGBOX_SIZE = (269, 183)            # a message box (bubbles and pop-ups have other sizes)
MSGBOX_MIDDLE = (134, 141)          # in the box: the OK button of an OK box, the gap of a Yes/No box
PANEL_SIGN_ON = (289, 63)           # the main panel's "签到" button
SIGN_ON_BUTTON = at(160, 92)        # the sign-on page's big round button
SIGN_ON_PROBE = page(122, 92, 1, 1)  # inside that button's circle, left of its icon
BUBBLE_DETAIL = (268, 183)          # a pushed message's detail button, in its bubble
BUBBLE_CLOSE_FROM_RIGHT, BUBBLE_CLOSE_Y = 17, 12  # a bubble's close button: from its right edge, from its top
AUTO_LOGIN = (42, 332)              # the sign-in form's "自动登录" box
KEYS_1_TO_6 = page(0, 60, 320, 200)  # the dial pad's upper keys, above where corner pop-ups may reach


def message_box(p, timeout=20):
    return p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE), None), timeout,
                        what="a message box")


def ok_only(p, box):
    """Whether the box is an OK box (one button in the middle), not Yes/No."""
    wid, bx, by, bw, bh, _ = box
    r, g, b = p.screenshot_root("box").pixel(bx + MSGBOX_MIDDLE[0], by + MSGBOX_MIDDLE[1])
    return b > 200 and r < 120


def answer(p, box, key):
    p.wait_keyboard(box[0], what="the message box")
    p.key(key)
    p.wait_until(lambda: box[0] not in {w[0] for w in p.windows()}, what="the box closed")


def tint(shot):
    """'signed' (green) or 'unsigned' (blue) from the sign-on button's colour."""
    r, g, b = shot.pixel(SIGN_ON_PROBE[0], SIGN_ON_PROBE[1])
    if g > b + 6:
        return "signed"
    if b > g + 6:
        return "unsigned"
    return None


class Results(unittest.TestCase):
    def test_a_second_sign_on_the_same_day_is_told_apart_and_the_button_shows_it(self):
        with Program("results-signon", corner_popups=False) as p:
            p.sign_in()
            p.click(*PANEL_SIGN_ON)
            p.move_pointer_away()
            p.wait_for(lambda s: tint(s) == "unsigned", what="the sign-on page, not signed on today")

            # The first sign-on today earns the minute: the Yes/No congratulation.
            p.click(*SIGN_ON_BUTTON)
            p.move_pointer_away()
            box = message_box(p)
            self.assertFalse(ok_only(p, box), "the first sign-on asks whether to share")
            answer(p, box, "Escape")
            p.wait_for(lambda s: tint(s) == "signed", what="the signed picture after the sign-on")

            # Again the same day: the operator answers 1, the page says so in an OK box.
            p.click(*SIGN_ON_BUTTON)
            p.move_pointer_away()
            box = message_box(p)
            self.assertTrue(ok_only(p, box), "a second sign-on is told apart from the first")
            answer(p, box, "Return")
            self.assertEqual(len(p.requests("/check_in")), 2)
            self.assertEqual(tint(p.screenshot("still signed")), "signed")

    def test_a_pushed_link_the_program_cannot_read_opens_no_page(self):
        with Program("results-push-link", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: p.control.get("/push/connections") and
                         all(c["logged_in"] for c in p.control.get("/push/connections")),
                         timeout=30, what="the push connection signed in")
            dial = p.wait_for(lambda s: not s.flat(PAGE_RECT), what="the dial page")
            # The greeting comes first; closed by hand, it takes the notices
            # queued behind it along, so none takes the pushed one's place.
            greeting = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) != MSGBOX_SIZE), None),
                                    timeout=60, what="the greeting bubble")
            p.click_screen(greeting[1] + greeting[3] - BUBBLE_CLOSE_FROM_RIGHT, greeting[2] + BUBBLE_CLOSE_Y)
            p.move_pointer_away()
            p.wait_until(lambda: greeting[0] not in {w[0] for w in p.popups()}, what="the greeting closed")
            title = "Link %d" % int(time.time())
            p.control.post("/push/message", {"message": {
                "title": title, "content": "A link to a page of the program.", "button_text": "OK",
                "redirect_type": "in", "url": "inline?param=%7Bbroken", "push_id": "9"}})
            bubble = p.wait_until(lambda: next((w for w in p.popups() if w[5] == title), None), timeout=60,
                                  what="the pushed message's bubble")
            _, bx, by, _, _, _ = bubble
            p.click_screen(bx + BUBBLE_DETAIL[0], by + BUBBLE_DETAIL[1])
            p.move_pointer_away()
            # The detail button reports the message read after acting on its link.
            p.wait_until(lambda: p.requests("/statistic/push_notify"), what="the message reported read")
            shot = p.screenshot("after the link")
            self.assertLess(shot.differs(dial, KEYS_1_TO_6), 200, "the dial page stays: the link names no page")

    def test_a_password_the_sip_server_refuses_is_not_kept_and_its_session_leaves_nothing(self):
        with Program("results-sip-refused") as p:
            # The system notice answers after the refusal has signed out.
            p.control.post("/knobs", {"sip_refuse_register": 1000,
                                      "api_faults": {"/config/sysmsg": {"mode": "slow", "delay_ms": 3000,
                                                                        "count": 1}}})
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            p.click(*AUTO_LOGIN)
            p.key("ctrl+a", "BackSpace")
            p.type(p.account["uid"])
            p.key("Tab")
            p.key("ctrl+a", "BackSpace")
            p.type(p.account["password"])
            p.key("Return")
            box = message_box(p, timeout=40)
            self.assertGreaterEqual(p.sip()["stats"]["refused_registers"], 1, "the registrar refused")
            answer(p, box, "Return")
            p.move_pointer_away()
            p.wait_for(p.showing_sign_in, what="the sign-in page after the refusal")

            # The next start would sign in with nothing: the row keeps the account only.
            with sqlite3.connect("file:%s?mode=ro" % os.path.join(p.data_folder(), "logininfo.db"),
                                 uri=True, timeout=2) as db:
                row = db.execute("SELECT account, password, autologin FROM LoginInfo "
                                 "ORDER BY id DESC LIMIT 1").fetchone()
            self.assertEqual(row, (p.account["uid"], "", "false"))
            # Nothing of the refused session comes over the form, not even
            # what its late answers would show: the notice's answer has come
            # when the log says so, and a key typed after it has been drawn.
            p.wait_until(lambda: "taskname=GetSysNotice" in p.log_text(), timeout=30, what="the notice's answer")
            form = p.screenshot("form")
            p.type("x")
            p.wait_for(lambda s: s.differs(form, (32, 220, 256, 100)) > 20, what="the key typed drawn")
            self.assertEqual([w[5] for w in p.popups()], [], "windows over the form after the refusal")
            p.control.post("/knobs", {"sip_refuse_register": 0})
            p.sign_in()
            p.quit()


if __name__ == "__main__":
    unittest.main()
