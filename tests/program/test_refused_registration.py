"""A REGISTER the registrar refused ends with the sign-out: the phone never
sends it again for the signed-out account (its retry would send that
account's stored credentials, take its calls or tell its refusal on the
sign-in page), and the next account registers and calls as itself.

The retry after a refusal comes 1200 s after the refused REGISTER; the run's
appconfig.ini shortens it (pc_sip_register_retry_s), so that a retry left
running would be seen within the test."""

import os
import time
import unittest

import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import TABS, Program, scaled
from test_accounts import registers, sign_out
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events

RETRY_S = 6  # the retry period the run sets


def shorten_retry(p):
    with open(os.path.join(p.app_dir, "appconfig.ini"), "ab") as f:
        f.write(b"pc_sip_register_retry_s=%d\r\n" % RETRY_S)


class RefusedRegistration(unittest.TestCase):
    def test_a_refused_registration_ends_with_the_sign_out(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        # 403: the password refused, and the program signs out by itself.
        # 503: the registrar out of service; the user signs out.
        for status in (403, 503):
            with self.subTest(status=status), \
                    Program("refused-registration-%d" % status, corner_popups=False, before_start=shorten_retry) as p:
                a, b = p.state["account"], p.state["second_account"]
                # Every REGISTER is refused until the next account signs in:
                # a retry of the first account's would be refused again.
                p.control.post("/knobs", {"sip_refuse_register": 1000, "sip_refuse_register_status": status})
                p.sign_in()
                if status == 403:
                    box = R.message_box(p, timeout=40)
                    R.answer(p, box, "Return")
                    p.move_pointer_away()
                    p.wait_for(p.showing_sign_in, what="the sign-in page after the refusal")
                else:
                    p.wait_until(lambda: 2103 in [c for _, c in call_events(p)], timeout=40,
                                 what="the registrar's refusal told")
                    sign_out(p)
                self.assertGreaterEqual(p.sip()["stats"]["refused_registers"], 1, "the registrar refused")
                signed_out = p.sip()["message_count"]

                # Several retry periods pass on the sign-in page: nothing of
                # the first account goes out, and no box comes up.
                deadline = time.monotonic() + scaled(3 * RETRY_S)
                while time.monotonic() < deadline:
                    self.assertEqual([r for r in registers(p, signed_out) if r[1] == a["uid"]], [],
                                     "a REGISTER of the signed-out account")
                    time.sleep(0.5)
                self.assertEqual([w for w in p.popups() if tuple(w[3:5]) == R.MSGBOX_SIZE], [],
                                 "a box over the sign-in page")

                # The next account registers and calls as itself.
                p.control.post("/knobs", {"sip_refuse_register": 0})
                registered = p.log_text().count("vps注册成功")
                p.sign_in(b["uid"], b["password"])
                p.wait_until(lambda: p.log_text().count("vps注册成功") > registered, timeout=60,
                             what="the second account registered")
                p.click(*TABS["dial"])
                for key in "8801":
                    p.click(*KEYS[key], settle=0.3)
                before = len(call_events(p))
                p.click(*CALL_BUTTON)
                p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=30,
                             what="the second account's call answered")
                p.click(*CALL_BUTTON)
                p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]),
                             what="the call ended")
                self.assertEqual({r[1] for r in registers(p, signed_out)}, {b["uid"]},
                                 "only the second account registered after the sign-out")
                p.quit()


if __name__ == "__main__":
    unittest.main()
