"""Characters the program's text cannot hold (an emoji, a zero-width space)
typed into the contact editor or the feedback box are refused with a word
that names the field; the form keeps what was typed, and nothing is stored
or sent with '?' in their place."""

import sqlite3
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
import test_forms  # its helpers only: its test class stays out of this suite
from test_forms import FEEDBACK_BOX, FEEDBACK_SUBMIT, MSGBOX_SIZE, close_box, feedback_content
from test_pages import at, drawn, page

MSGBOX_TEXT = (20, 40, 229, 70)    # the message of a message box, in the box
SAVE = at(282, 17)                 # the contact editor's "保存"


def stored_names(p):
    names = []
    for path in p.documents_files("**/contact.db"):
        try:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=2) as db:
                names += [r[0] for r in db.execute("SELECT nickname FROM Contact WHERE usergroup = 'normal'")]
        except sqlite3.Error:
            continue
    return names


class UnstorableText(unittest.TestCase):
    def refused(self, p):
        """Waits for the refusal box, checks it says something, answers it."""
        box = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE), None), 15,
                           what="the refusal box")
        wid, bx, by, bw, bh, _ = box
        text = p.screenshot_root("refusal").crop((bx, by, bw, bh))
        self.assertGreater(text.dark_pixels(MSGBOX_TEXT, 120), 100, "the box tells why")
        p.wait_keyboard(wid, what="the refusal box")
        p.key("Return")
        p.wait_until(lambda: wid not in {w[0] for w in p.windows()}, what="the box closed")

    def test_an_emoji_in_the_contact_editor_or_the_feedback_box_is_refused_not_turned_into_question_marks(self):
        with Program("unstorable-text", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            before = p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            p.click(*at(260, 26))  # the add-contact button
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the contact editor")
            p.wait_keyboard(what="the main window with the contact editor")
            p.type("\U0001F600\u200b漢字")
            p.key("Tab")
            p.type("13812345678")
            p.click(*SAVE)
            self.refused(p)
            self.assertEqual(stored_names(p), [], "nothing stored")

            # The name is kept as typed: taking the two marks out lets it save.
            p.click(*at(198, 80))
            p.key("Home", "Delete", "Delete")
            p.click(*SAVE)
            p.wait_until(lambda: stored_names(p), timeout=10, what="the contact saved")
            self.assertEqual(stored_names(p), ["漢字"])

            # The feedback box: refused, not sent; the text stays in the box.
            test_forms.Forms.open_feedback(self, p)
            p.click(*FEEDBACK_BOX)
            p.wait_keyboard(what="the main window with the feedback box")
            p.type("\U0001D54F ok")
            p.click(*FEEDBACK_SUBMIT)
            self.refused(p)
            self.assertEqual(p.requests("/statistic/feedback"), [], "nothing sent")
            p.click(*FEEDBACK_BOX)
            p.key("ctrl+Home", "Delete")
            p.click(*FEEDBACK_SUBMIT)
            sent = p.wait_until(lambda: p.requests("/statistic/feedback"), what="the feedback request")
            self.assertEqual(feedback_content(sent[-1]), " ok")
            close_box(p)


if __name__ == "__main__":
    unittest.main()
