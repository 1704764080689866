"""A password the SIP server refuses is not kept for the next start, and
nothing of the refused session comes over the sign-in form."""

import os
import sqlite3
import unittest

import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import Program


class RefusedSignIn(unittest.TestCase):
    def test_a_password_the_sip_server_refuses_is_not_kept_and_its_session_leaves_nothing(self):
        with Program("results-sip-refused") as p:
            # The system notice answers after the refusal has signed out.
            p.control.post("/knobs", {"sip_refuse_register": 1000,
                                      "api_faults": {"/config/sysmsg": {"mode": "slow", "delay_ms": 3000,
                                                                        "count": 1}}})
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            p.click(*R.AUTO_LOGIN)
            p.key("ctrl+a", "BackSpace")
            p.type(p.account["uid"])
            p.key("Tab")
            p.key("ctrl+a", "BackSpace")
            p.type(p.account["password"])
            p.key("Return")
            box = R.message_box(p, timeout=40)
            self.assertGreaterEqual(p.sip()["stats"]["refused_registers"], 1, "the registrar refused")
            R.answer(p, box, "Return")
            p.move_pointer_away()
            p.wait_for(p.showing_sign_in, what="the sign-in page after the refusal")

            # The next start would sign in with nothing: the row keeps the account only.
            with sqlite3.connect("file:%s?mode=ro" % os.path.join(p.data_folder(), "logininfo.db"),
                                 uri=True, timeout=2) as db:
                row = db.execute("SELECT account, password, autologin FROM LoginInfo "
                                 "ORDER BY id DESC LIMIT 1").fetchone()
            self.assertEqual(row, (p.account["uid"], "", "false"))
            # Nothing of the refused session comes over the form, not even
            # what its late answers would show: the notice's request has ended
            # when the log says so (the end of the session stops it, and its
            # answer reaches no window), and a key typed after it has been drawn.
            p.wait_until(lambda: [l for l in p.log_text().splitlines() if "nRet=" in l and "config/sysmsg" in l],
                         timeout=30, what="the notice's request ended")
            self.assertNotIn("taskname=GetSysNotice", p.log_text(), "the ended session's answer reached no window")
            form = p.screenshot("form")
            p.type("x")
            p.wait_for(lambda s: s.differs(form, (32, 220, 256, 100)) > 20, what="the key typed drawn")
            self.assertEqual([w[5] for w in p.popups()], [], "windows over the form after the refusal")
            p.control.post("/knobs", {"sip_refuse_register": 0})
            p.sign_in()
            p.quit()


if __name__ == "__main__":
    unittest.main()
