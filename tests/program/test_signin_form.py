"""The sign-in form with a saved login: a password the form filled in for the
saved account goes when another account is typed over it, so that Enter
never sends one account's password for another; the form then asks for the
password, and the other account signs in with its own. The saved login's
switches stay with it too: an account typed over it starts with 自动登录
unticked, and its password is not kept unless the user ticks it."""

import os
import sqlite3
import unittest

from tarvo_program import Program
from test_accounts import sign_out
from test_results import AUTO_LOGIN, answer, message_box

TICK_BOX = (AUTO_LOGIN[0] - 10, AUTO_LOGIN[1] - 2, 20, 20)  # 自动登录's box, as drawn


class SignInForm(unittest.TestCase):
    def test_another_account_typed_over_the_saved_one_empties_the_password(self):
        with Program("signin-form", corner_popups=False) as p:
            first, second = p.state["account"], p.state["second_account"]
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            # 自动登录 ticked remembers the password; unticked again, the
            # next start fills the form without signing in.
            p.click(*AUTO_LOGIN)
            p.click(*AUTO_LOGIN)
            p.sign_in(first["uid"], first["password"])
            p.quit()
            p.out.close()
            p.start_program()

            p.wait_for(p.showing_sign_in, what="the sign-in page with the saved login")
            p.wait_keyboard(what="the sign-in page")
            logins = len(p.requests("/account/login"))
            p.key("ctrl+a")
            p.type(second["uid"])
            p.key("Tab")
            p.key("Return")
            # Asked for the password: nothing was sent.
            answer(p, message_box(p), "Return")
            self.assertEqual(len(p.requests("/account/login")), logins, "no sign-in with the saved password")

            # The caret waits in the password box: the account's own signs in.
            p.wait_keyboard(what="the sign-in page after the box")
            p.type(second["password"])
            p.key("Return")
            p.wait_signed_in()
            self.assertEqual(len(p.requests("/account/login")), logins + 1)
            p.quit()

    def test_an_account_typed_over_a_remembered_one_keeps_no_password_unasked(self):
        with Program("signin-form-switches", corner_popups=False) as p:
            first, second = p.state["account"], p.state["second_account"]
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            unticked = p.screenshot("fresh form")

            def ticked(label):
                return p.screenshot(label).differs(unticked, TICK_BOX) > 30

            p.click(*AUTO_LOGIN)
            p.move_pointer_away()
            self.assertTrue(ticked("auto-login ticked"))
            p.sign_in(first["uid"], first["password"])
            sign_out(p)
            p.wait_keyboard(what="the sign-in page")

            # The saved login fills the form, 自动登录 ticked.
            self.assertTrue(ticked("saved login"))
            p.key("ctrl+a")
            p.type(second["uid"])
            # A user who does not want it kept unticks 自动登录 where it shows ticked.
            if ticked("second account typed"):
                p.click(*AUTO_LOGIN)
            p.key("Tab")
            p.type(second["password"])
            p.key("Return")
            p.wait_signed_in()
            with sqlite3.connect(os.path.join(p.data_folder(), "logininfo.db")) as db:
                row = db.execute("SELECT password, rememberPW, autologin FROM LoginInfo WHERE account = ?",
                                 (second["uid"],)).fetchone()
            self.assertEqual(row, ("", "false", "false"))
            p.quit()


if __name__ == "__main__":
    unittest.main()
