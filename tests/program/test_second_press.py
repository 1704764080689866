"""A second press while the first request is still out, as a user meets it:
the service is slow to answer, and the user presses 回拨, 保存 on the family
form, 提交 on the feedback page, 签到 or 修改密码 again before the answer
comes. The request reaches the service once, the page says that it still
waits for the answer, and the first answer is the one the user sees (the
callback writes one History row).

A password change that never reached the service, or that the service
answered with something unreadable, leaves the user signed in and says why it
failed; one whose answer was lost on the way may have changed the password:
the user is told so and signed out.

With TARVO_PROGRAM_SCREENS=DIR the boxes are saved there."""

import unittest

from tarvo_program import TABS, Program, scaled
from test_calls import history
from test_family import FORM_NAME, FORM_NUMBER, FORM_SAVE, family_numbers
from test_first_sign_in import CALL_BUTTON, KEYPAD_BUTTON, NOTE, NUMBER_BOX, PAGE_Y
from test_forms import FEEDBACK_BOX, FEEDBACK_SUBMIT, close_box, ink
from test_lost_answers import box_lines
from test_results import PANEL_SIGN_ON, SIGN_ON_BUTTON, answer, message_box, ok_only, tint
from test_service_faults import open_password_page
# The modules, not their test classes: a class imported here would run here too.
import test_forms
import test_lost_answers

NOTE_COLOUR = (232, 241, 254)  # the callback page's success note


def slow(ms):
    return {"mode": "slow", "delay_ms": ms}


class SecondPress(unittest.TestCase):
    # ---- the pages, each opened and filled up to its button

    def callback(self, p):
        p.click(*TABS["recall"])
        p.move_pointer_away()
        p.wait_for(lambda s: s.count((12, PAGE_Y + 12, 296, 100), lambda c: c == (255, 255, 255)) > 20000,
                   what="the callback page")
        p.click(*KEYPAD_BUTTON)
        p.move_pointer_away()
        p.type("13800000007")
        p.wait_for(lambda s: s.dark_pixels(NUMBER_BOX, 110) > 60, what="the number typed")
        return lambda: (p.click(*CALL_BUTTON), p.move_pointer_away())

    def callback_answered(self, p):
        # The first answer's success note, and one History row for the call.
        p.wait_for(lambda s: s.count(NOTE, lambda c: c == NOTE_COLOUR) > 3000, timeout=30,
                   what="the success note")
        p.wait_until(lambda: any(n == "13800000007" for n, _ in history(p)), what="the History row")
        self.assertEqual([d for n, d in history(p) if n == "13800000007"], ["1"])

    def family(self, p):
        test_lost_answers.LostAnswers.open_family_form(self, p)
        p.click(*FORM_NAME)
        p.type("Aunt")
        p.click(*FORM_NUMBER)
        p.type("13900000008")
        return lambda: p.click(*FORM_SAVE)

    def family_answered(self, p):
        # "亲情号添加成功", and the number the service took is stored.
        self.assertEqual(box_lines(p, "second-press-family"), 1)
        close_box(p)
        p.wait_until(lambda: "13900000008" in family_numbers(p), timeout=10, what="the added number stored")

    def feedback(self, p):
        test_forms.Forms.open_feedback(self, p)
        p.click(*FEEDBACK_BOX)
        p.wait_keyboard(what="the main window with the feedback box")
        p.type("pressed twice")
        return lambda: p.click(*FEEDBACK_SUBMIT)

    def feedback_answered(self, p):
        close_box(p)  # the thanks
        p.move_pointer_away()
        p.wait_for(lambda s: ink(s) < 40, what="the sent text gone from the box")

    def sign_on(self, p):
        p.click(*PANEL_SIGN_ON)
        p.move_pointer_away()
        p.wait_for(lambda s: tint(s) == "unsigned", what="the sign-on page, not signed on today")
        return lambda: (p.click(*SIGN_ON_BUTTON), p.move_pointer_away())

    def sign_on_answered(self, p):
        # The first sign-on's Yes/No congratulation, not "您已签到".
        box = message_box(p, timeout=30)
        self.assertFalse(ok_only(p, box), "the first sign-on's answer is shown")
        answer(p, box, "Escape")
        p.wait_for(lambda s: tint(s) == "signed", what="the signed picture")

    def password(self, p):
        open_password_page(p)
        p.type(p.account["password"])
        p.key("Tab")
        p.type("newpass1")
        p.key("Tab")
        p.type("newpass1")
        return lambda: p.key("Return")

    def password_answered(self, p):
        # "修改密码成功!" / "请重新登录", then the sign-in page.
        close_box(p)
        p.wait_for(p.showing_sign_in, timeout=30, what="the sign-in page after the change")

    def test_a_second_press_while_the_answer_is_slow_sends_nothing_and_the_first_answer_is_shown(self):
        delay_ms = int(scaled(6) * 1000)
        cases = [  # (what, the page's request path, its task, open and fill, the first answer shown)
            ("callback", "/call", "Recall", self.callback, self.callback_answered),
            ("family number", "/fn/add", "AddFamilyNumber", self.family, self.family_answered),
            ("feedback", "/statistic/feedback", "IdeaBack", self.feedback, self.feedback_answered),
            ("sign-on", "/check_in", "checkinSignOn", self.sign_on, self.sign_on_answered),
            # Last: the change signs out.
            ("password", "/user/change_pwd", "ChangePassword", self.password, self.password_answered),
        ]
        with Program("second-press", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: family_numbers(p) == ["13900000002"], timeout=30,
                         what="the service's family number stored")
            for what, path, task, open_page, answered in cases:
                with self.subTest(what):
                    press = open_page(p)
                    p.control.post("/knobs", {"api_faults": {path: slow(delay_ms)}})
                    sent = len(p.requests(path))
                    held = p.log_text().count("ZQmobrv: %s not sent" % task)
                    press()
                    p.wait_until(lambda: len(p.requests(path)) > sent, what="the first request")
                    press()
                    # "正在等待服务器的确认," / "请稍候...": nothing is sent.
                    p.wait_until(lambda: p.log_text().count("ZQmobrv: %s not sent" % task) > held or
                                 len(p.requests(path)) > sent + 1, what="the second press held back or sent")
                    self.assertEqual(len(p.requests(path)), sent + 1, "the second press sent the request again")
                    self.assertEqual(box_lines(p, "second-press-waiting-" + what.replace(" ", "-")), 2)
                    close_box(p)
                    answered(p)
                    p.control.post("/knobs", {"api_faults": {}})
                    self.assertEqual(len(p.requests(path)), sent + 1, "the request went out again")
            # No quit with its toolkit check: the sign-on page's boxes draw a
            # complaint of the toolkit (gtk_widget_event on a widget not
            # realized) with one press as with two, which is not this test's.


class PasswordNotChanged(unittest.TestCase):
    def change(self, p):
        """Opens the password page (emptied as it shows) and changes the password."""
        open_password_page(p)
        p.type(p.account["password"])
        p.key("Tab")
        p.type("newpass1")
        p.key("Tab")
        p.type("newpass1")
        p.key("Return")

    def test_a_password_change_that_was_not_carried_out_keeps_the_user_signed_in(self):
        with Program("password-not-changed", corner_popups=False) as p:
            p.sign_in()
            # Answered with something unreadable: the service says nothing of
            # a change, and the program does not guess one.
            for mode in ("not_json", "status"):
                with self.subTest(mode):
                    p.control.post("/knobs", {"api_faults": {"/user/change_pwd": {"mode": mode, "count": 1}}})
                    sent = len(p.requests("/user/change_pwd"))
                    self.change(p)
                    p.wait_until(lambda: len(p.requests("/user/change_pwd")) > sent, what="the request")
                    # Words: "修改密码失败!" and why, or the service's reason
                    # (the unreadable answer's change may have been carried
                    # out, and the next is refused for the old password).
                    self.assertGreaterEqual(box_lines(p, "password-" + mode), 1)
                    close_box(p)
                    p.move_pointer_away()
                    self.assertTrue(p.showing_main_panel(p.screenshot("still signed in")), "signed out")
                    self.assertFalse(p.showing_sign_in(p.screenshot("not signed out")))
            # The service cannot be reached at all: nothing is sent.
            p.stop_double()
            self.change(p)
            # "修改密码失败!" / "无法连接服务器," / "请检查网络连接后再试!".
            self.assertEqual(box_lines(p, "password-unreachable"), 3)
            close_box(p)
            p.move_pointer_away()
            self.assertTrue(p.showing_main_panel(p.screenshot("still signed in")), "signed out")

    def test_a_password_change_whose_answer_was_lost_may_have_changed_it_and_signs_out(self):
        with Program("password-lost", corner_popups=False) as p:
            p.sign_in()
            p.control.post("/knobs", {"api_faults": {"/user/change_pwd": {"mode": "close_before_head", "count": 1}}})
            self.change(p)
            # "未收到服务器的确认," / "密码可能已经修改!" / "请重新登录".
            self.assertEqual(box_lines(p, "password-lost"), 3)
            close_box(p)
            p.wait_for(p.showing_sign_in, timeout=30, what="the sign-in page after the unconfirmed change")
            sent = p.requests("/user/change_pwd")
            self.assertEqual(len(sent), 1, "the change was sent again")
            self.assertEqual(sent[0]["outcome"], "ok")


if __name__ == "__main__":
    unittest.main()
