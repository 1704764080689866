"""Answers lost on the way, as a signed-in user meets them. The service
carries a request out and then the answer never comes whole: the connection
closes before its head, or half of an answer announced whole arrives. A
callback, a feedback and a family number are each carried out once (asking
again would ring twice, store twice, or be refused for the first), and the
box says that it may have been done; the history keeps such a callback as
one whose outcome is unknown, not as refused. The family form reads the
numbers from the service again. The service and the form agree on three family numbers.

With TARVO_PROGRAM_SCREENS=DIR the boxes are saved there."""

import os
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
from test_family import ADD_FAMILY, FAMILY_TAB, FORM_NAME, FORM_NUMBER, FORM_SAVE, family_numbers, rows_drawn
from test_first_sign_in import CALL_BUTTON, KEYPAD_BUTTON, NUMBER_BOX, PAGE_Y
import test_forms
from test_forms import FEEDBACK_BOX, FEEDBACK_SUBMIT, close_box, ink, message_box
from test_pages import drawn, page

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
MSGBOX_TEXT = (20, 60, 224, 60)  # the message box's text, in the box


def save(shot, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        shot.save_png(os.path.join(SCREENS, name + ".png"))


def box_lines(p, name):
    """Waits for a message box with words, saves it, and gives the number of
    text lines it shows: bands of rows with ink, apart from each other."""
    box = message_box(p, timeout=30)
    _, bx, by, bw, bh, _ = box
    shot = p.wait_until(lambda: (lambda s: s if s.dark_pixels(MSGBOX_TEXT, 120) > 150 else None)(
        p.screenshot_root(name).crop((bx, by, bw, bh))), timeout=10, what="the box's words (%s)" % name)
    save(shot, name)
    x, y, w, h = MSGBOX_TEXT
    inked = [shot.dark_pixels((x, row, w, 1), 120) > 0 for row in range(y, y + h)]
    return sum(1 for i, on in enumerate(inked) if on and (i == 0 or not inked[i - 1]))


def lost(mode):
    return {"mode": mode, "count": 1}


class LostAnswers(unittest.TestCase):
    def test_a_callback_whose_answer_is_lost_is_placed_once_and_may_be_on_its_way(self):
        with Program("lost-callback", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["recall"])
            p.move_pointer_away()
            p.wait_for(lambda s: s.count((12, PAGE_Y + 12, 296, 100), lambda c: c == (255, 255, 255)) > 20000,
                       what="the callback page")
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            for mode in ("close_before_head", "cut_body"):
                with self.subTest(mode=mode):
                    # The page reloads its list after an unanswered callback,
                    # which empties the box: the number is typed each time.
                    p.wait_for(lambda s: s.dark_pixels(NUMBER_BOX, 110) <= 60, what="the number box empty")
                    p.type("13800000002")
                    p.wait_for(lambda s: s.dark_pixels(NUMBER_BOX, 110) > 60, what="the number typed")
                    calls = len(p.requests("/call"))
                    p.control.post("/knobs", {"api_faults": {"/call": lost(mode)}})
                    p.click(*CALL_BUTTON)
                    p.move_pointer_away()
                    # "未收到服务器的确认," / "回拨可能正在接通," / "请留意来电,不要重复回拨":
                    # not an empty box, and not the one-line refusal.
                    self.assertEqual(box_lines(p, "lost-callback-" + mode), 3)
                    close_box(p)
                    sent = p.requests("/call")
                    self.assertEqual(len(sent), calls + 1, "the callback was asked for again")
                    self.assertEqual(sent[-1]["outcome"], "ok")
            # The history keeps both as callbacks nobody knows the outcome of:
            # no failure mark, and words where a call shows its talk time.
            p.click(*TABS["history"])
            p.move_pointer_away()
            shot = p.wait_for(lambda s: drawn(s, page(0, 52 + 46, 286, 46)), what="the history's two rows")
            save(shot, "lost-callback-history")
            for row in range(2):
                top = 52 + 46 * row
                self.assertFalse(shot.count(page(6, top + 7, 16, 16), lambda c: c[0] > 200 and c[1] < 120 and c[2] < 120),
                                 "row %d bears the failure mark" % row)
                self.assertGreater(shot.dark_pixels(page(168, top + 26, 68, 14), 170), 10, "row %d says nothing" % row)
            p.quit()

    def test_a_feedback_whose_answer_is_lost_is_stored_once_and_keeps_its_text(self):
        with Program("lost-feedback", corner_popups=False) as p:
            p.sign_in()
            test_forms.Forms.open_feedback(self, p)
            p.click(*FEEDBACK_BOX)
            p.wait_keyboard(what="the main window with the feedback box")
            p.type("once only")
            for mode in ("close_before_head", "cut_body"):
                with self.subTest(mode=mode):
                    stored = len(p.requests("/statistic/feedback"))
                    p.control.post("/knobs", {"api_faults": {"/statistic/feedback": lost(mode)}})
                    p.click(*FEEDBACK_SUBMIT)
                    # "未收到服务器的确认," / "您的意见可能已经提交," / "请勿重复提交".
                    self.assertEqual(box_lines(p, "lost-feedback-" + mode), 3)
                    close_box(p)
                    self.assertEqual(len(p.requests("/statistic/feedback")), stored + 1,
                                     "the feedback was sent again")
                    # The text stays: whether to send it again is the user's choice.
                    p.move_pointer_away()
                    p.wait_for(lambda s: ink(s) > 40, what="the text kept in the box")
            p.quit()

    def open_family_form(self, p):
        p.click(*TABS["contacts"])
        p.move_pointer_away()
        p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
        p.click(*FAMILY_TAB)
        p.move_pointer_away()
        tab = p.wait_for(lambda s: rows_drawn(s) >= 1, what="the family tab")
        p.click(*ADD_FAMILY)
        p.move_pointer_away()
        return p.wait_for(lambda s: s.differs(tab, PAGE_RECT) > 2000, what="the family-number form")

    def add_family(self, p, name, number):
        p.click(*FORM_NAME)
        p.key("ctrl+a", "BackSpace")
        p.type(name)
        p.click(*FORM_NUMBER)
        p.key("ctrl+a", "BackSpace")
        p.type(number)
        p.click(*FORM_SAVE)

    def test_a_family_number_whose_answer_is_lost_is_added_once_and_the_form_asks_the_service(self):
        with Program("lost-family", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: family_numbers(p) == ["13900000002"], timeout=30,
                         what="the service's family number stored")
            self.open_family_form(p)
            p.control.post("/knobs", {"api_faults": {"/fn/add": lost("cut_body")}})
            queries = len(p.requests("/fn/query"))
            self.add_family(p, "Grandma", "13900000005")
            # "未收到服务器的确认," / "亲情号可能已经添加," / "请在亲情号列表中查看".
            self.assertEqual(box_lines(p, "lost-family-add"), 3)
            close_box(p)
            added = p.requests("/fn/add")
            self.assertEqual(len(added), 1, "the number was sent again")
            self.assertEqual(added[0]["outcome"], "ok")
            # The form asks the service which numbers it holds before it sends again.
            p.wait_until(lambda: len(p.requests("/fn/query")) > queries, timeout=15,
                         what="the family numbers asked for again")
            p.wait_until(lambda: "SNInsertFn:taskname=CheckFamilyNumber" in p.log_text(), timeout=15,
                         what="the form's list read anew")

            # The form says an account may hold three: the service takes a
            # third, and refuses a fourth with words that name the limit.
            self.add_family(p, "Grandpa", "13900000006")
            close_box(p)  # "亲情号添加成功"
            self.assertEqual(len(p.requests("/fn/add")), 2)
            self.assertEqual(p.requests("/fn/add")[-1]["outcome"], "ok")
            p.wait_until(lambda: "13900000006" in family_numbers(p), timeout=10, what="the third number stored")
            self.open_family_form(p)
            self.add_family(p, "Uncle", "13900000007")
            # "每个账号最多可设置 3 个亲情号码" (the service's words).
            self.assertEqual(box_lines(p, "family-limit"), 1)
            close_box(p)
            self.assertEqual(p.requests("/fn/add")[-1]["outcome"], "refused")
            self.assertNotIn("13900000007", family_numbers(p))
            p.quit()


if __name__ == "__main__":
    unittest.main()
