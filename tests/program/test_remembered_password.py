"""A password remembered with 自动登录: where a secret service runs on the
session bus (one of the run's own, gnome-keyring unlocked), the login store's
file holds the account but not the password, and the next start fills the
form from the secret service and signs in by itself. Where none runs, the
file keeps it (0600), as before, and the next start signs in the same."""

import os
import sqlite3
import stat
import unittest

from tarvo_program import Program
from test_results import AUTO_LOGIN


def login_rows(p):
    with sqlite3.connect(os.path.join(p.data_folder(), "logininfo.db")) as db:
        return db.execute("SELECT account, password, rememberPW, autologin FROM LoginInfo").fetchall()


def file_bytes(p):
    with open(os.path.join(p.data_folder(), "logininfo.db"), "rb") as f:
        return f.read()


class RememberedPassword(unittest.TestCase):
    def remember_and_start_again(self, p):
        """Signs in with 自动登录 ticked, then starts the program again: it
        must sign in by itself with what it remembered."""
        account = p.account
        p.wait_for(p.showing_sign_in, what="the sign-in page")
        p.wait_keyboard(what="the sign-in page")
        p.click(*AUTO_LOGIN)
        p.sign_in()
        rows = login_rows(p)
        p.quit()
        p.out.close()
        logins = len(p.requests("/account/login"))
        p.start_program()
        p.wait_signed_in()
        sent = p.requests("/account/login")[logins:]
        self.assertEqual(len(sent), 1, "the next start signed in by itself")
        p.quit()
        return rows, account

    def test_with_a_secret_service_the_file_holds_no_password(self):
        with Program("remembered-password-secret-service", secret_service=True, corner_popups=False) as p:
            rows, account = self.remember_and_start_again(p)
            self.assertEqual(rows, [(account["uid"], "", "true", "true")])
            self.assertNotIn(account["password"].encode(), file_bytes(p))

    def test_without_a_secret_service_the_file_keeps_it(self):
        with Program("remembered-password-in-file", corner_popups=False) as p:
            rows, account = self.remember_and_start_again(p)
            self.assertEqual(rows, [(account["uid"], account["password"], "true", "true")])
            mode = stat.S_IMODE(os.stat(os.path.join(p.data_folder(), "logininfo.db")).st_mode)
            self.assertEqual(mode, 0o600)


if __name__ == "__main__":
    unittest.main()
