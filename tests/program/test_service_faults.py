"""Answers that go wrong, as a signed-in user meets them: a password change
whose answer is cut on its way back has in fact changed the password, so the
program says it may have, signs the user out, and the new password signs in."""

import unittest

from tarvo_program import TABS, Program
from test_forms import ACCOUNT_ROW, PASSWORD_ROW, close_box, message_box
from test_pages import PAGE_RECT, account_centre, drawn, page


def open_password_page(p):
    p.click(*TABS["mine"])
    p.move_pointer_away()
    p.wait_for(account_centre, what="the account centre")
    p.click(*ACCOUNT_ROW)
    p.move_pointer_away()
    account = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(17, 134, 100, 20), 10),
                         what="the account page")
    p.click(*PASSWORD_ROW)
    p.move_pointer_away()
    p.wait_for(lambda s: s.differs(account, PAGE_RECT) > 2000, what="the password page")
    p.wait_keyboard(what="the main window with the password page")


class ServiceFaults(unittest.TestCase):
    def test_a_password_change_with_a_cut_answer_signs_out_and_the_new_password_holds(self):
        with Program("service-faults-password", corner_popups=False) as p:
            p.sign_in()
            open_password_page(p)
            # The service changes the password; its answer breaks off half-way.
            p.control.post("/knobs", {"api_faults": {"/user/change_pwd": {"mode": "cut_body", "count": 1}}})
            p.type(p.account["password"])
            p.key("Tab")
            p.type("newpass1")
            p.key("Tab")
            p.type("newpass1")
            p.key("Return")
            sent = p.wait_until(lambda: p.requests("/user/change_pwd"), what="the password change request")
            self.assertEqual(sent[-1]["outcome"], "ok")
            box = message_box(p)
            # A text is in the box (the old program showed it empty).
            text_area = (box[1] + 15, box[2] + 40, box[3] - 30, box[4] - 95)
            p.wait_until(lambda: p.screenshot_root("cut answer box").dark_pixels(text_area, 120) > 150,
                         what="the message box's text")
            close_box(p)
            # Signed out, as after a change that was confirmed: the sign-in page.
            p.wait_for(p.showing_sign_in, what="the sign-in page after the unconfirmed change")
            # Only one request went out: a second would have been refused for
            # the old password the first had already replaced.
            self.assertEqual(len(p.requests("/user/change_pwd")), 1)
            # The service takes the new password. (The double's SIP registrar
            # keeps the demo password, so the sign-in ends at the registration:
            # the service's answer to the sign-in is what tells here.)
            logins = len(p.requests("/account/login"))
            p.wait_keyboard(what="the sign-in page")
            p.key("ctrl+a", "BackSpace")
            p.type(p.account["uid"])
            p.key("Tab")
            p.key("ctrl+a", "BackSpace")
            p.type("newpass1")
            p.key("Return")
            signed = p.wait_until(lambda: p.requests("/account/login")[logins:], what="the sign-in request")
            self.assertEqual(signed[0]["outcome"], "ok")


if __name__ == "__main__":
    unittest.main()
