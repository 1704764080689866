"""The sign-in form with a saved login: a password the form filled in for the
saved account goes when another account is typed over it, so that Enter
never sends one account's password for another; the form then asks for the
password, and the other account signs in with its own."""

import unittest

from tarvo_program import Program
from test_results import AUTO_LOGIN, answer, message_box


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


if __name__ == "__main__":
    unittest.main()
