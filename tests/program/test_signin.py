"""Signing in as a new user does: the keyboard alone, from a fresh start and
again after signing out; a wrong password is refused and the form stays, by
the service or, after the sign-in, by the SIP server; a sign-in answer that
writes the uid as a number signs in as that uid."""

import time
import unittest

from tarvo_program import PAGE_RECT, Program


class SignIn(unittest.TestCase):
    def test_keyboard_only_sign_in_then_out_and_in_again(self):
        with Program("signin") as p:
            # Fresh start: the sign-in page has the focus in the account box.
            p.sign_in()
            shot = p.wait_for(lambda s: not s.flat(PAGE_RECT), what="the dial page drawn")
            self.assertGreater(shot.dark_pixels(PAGE_RECT), 200, "the dial page shows its keys")
            self.assertTrue(p.requests("/user/login") or p.requests(), "the double heard the sign-in")

            # Sign out through the main menu's "更改账号": the sign-in page comes back.
            p.choose_main_menu("更改账号")
            p.wait_for(p.showing_sign_in, what="the sign-in page after signing out")

            # The account is remembered, the password is not: the keyboard again.
            p.sign_in()
            p.quit()

    def test_wrong_password_is_refused_and_the_form_stays(self):
        with Program("signin-refused") as p:
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            # The sign-in window shows no page and draws nothing with GL: the
            # start loads neither the web engine nor a GL driver.
            with open("/proc/%d/maps" % p.proc.pid) as f:
                loaded = {line.split()[-1].rsplit("/", 1)[-1] for line in f if "/" in line}
            for prefix in ("libwebkit2gtk", "libjavascriptcoregtk", "swrast_dri", "libLLVM"):
                self.assertFalse([name for name in loaded if name.startswith(prefix)], "%s loaded at start" % prefix)
            p.wait_keyboard(what="the sign-in page")

            def refused(password, retyped=False):
                # After a refusal the caret waits in the password box with
                # the refused password selected: typing replaces it.
                if not retyped:
                    p.key("ctrl+a", "BackSpace")
                    p.type(p.account["uid"])
                    p.key("Tab")
                    p.key("ctrl+a", "BackSpace")
                p.type(password)
                p.key("Return")
                return p.wait_until(lambda: next((w for w in p.popups() if w[3] < 400), None), timeout=30,
                                    what="the refusal message box")

            def box_closed():
                p.wait_until(lambda: not [w for w in p.popups() if w[3] < 400], what="the box closed")

            box = refused("not-the-password")
            _, bx, by, bw, bh, _ = box
            text = p.screenshot_root("refusal").crop((bx, by, bw, bh))
            self.assertGreater(text.dark_pixels((0, 32, bw, bh - 80), 120), 30, "the reason is shown")
            p.click_screen(bx + bw // 2, by + bh - 42)  # the box's OK button
            box_closed()
            self.assertTrue(p.showing_sign_in(p.screenshot("form again")))

            # The box takes the keyboard: Enter and Escape answer it, and the
            # form has the keyboard again once it is gone.
            for answer in ("Return", "Escape"):
                box = refused("still-not-it", retyped=True)
                p.wait_keyboard(box[0], what="the refusal box")
                p.key(answer)
                box_closed()
                p.wait_keyboard(what="the sign-in page after the box")

            # Back in the password box: the right password signs in.
            p.type(p.account["password"])
            p.key("Return")
            p.wait_signed_in()
            p.quit()

    def test_password_refused_by_the_sip_server_returns_to_the_sign_in_page(self):
        with Program("signin-sip-refused") as p:
            # The service takes the password; the SIP server refuses it.
            p.control.post("/knobs", {"sip_refuse_register": 1000})
            p.submit_sign_in()
            box = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == (269, 183)), None), timeout=40,
                               what="the refusal message box")
            self.assertTrue(p.sip()["stats"]["refused_registers"] >= 1, "the registrar refused")
            p.wait_keyboard(box[0], what="the refusal box")
            p.key("Return")
            p.wait_until(lambda: box[0] not in {w[0] for w in p.windows()}, what="the box closed")
            # Signed out: the sign-in form again, not the dial pad.
            p.move_pointer_away()
            p.wait_for(p.showing_sign_in, what="the sign-in page after the refusal")
            time.sleep(2)
            self.assertTrue(p.showing_sign_in(p.screenshot("still signed out")))
            # With the registrar taking the password again, the form signs in.
            p.control.post("/knobs", {"sip_refuse_register": 0})
            p.sign_in()
            p.quit()

    def test_a_uid_written_as_a_number_signs_in(self):
        with Program("signin-uid-number", corner_popups=False) as p:
            a = p.account
            p.control.post("/knobs", {"answers": {"/account/login": {
                "result": 0, "uid": int(a["uid"]), "email": a["email"], "mobile": a["mobile"], "first": "0",
                "balance": "12.50"}}})
            p.sign_in()
            # The account's own requests are signed for that uid, and taken.
            wallet = p.wait_until(lambda: p.requests("/user/wallet"), timeout=30, what="the balance request")
            self.assertEqual(wallet[0]["params"].get("uid"), a["uid"])
            self.assertEqual(wallet[0]["outcome"], "ok")
            p.quit()


if __name__ == "__main__":
    unittest.main()
