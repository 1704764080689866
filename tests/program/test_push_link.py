"""A pushed link the program cannot read opens no page."""

import time
import unittest

import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import PAGE_RECT, Program


class PushLink(unittest.TestCase):
    def test_a_pushed_link_the_program_cannot_read_opens_no_page(self):
        with Program("results-push-link", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: p.control.get("/push/connections") and
                         all(c["logged_in"] for c in p.control.get("/push/connections")),
                         timeout=30, what="the push connection signed in")
            dial = p.wait_for(lambda s: not s.flat(PAGE_RECT), what="the dial page")
            # The greeting comes first; closed by hand, it takes the notices
            # queued behind it along, so none takes the pushed one's place.
            greeting = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) != R.MSGBOX_SIZE), None),
                                    timeout=90, what="the greeting bubble")
            p.click_screen(greeting[1] + greeting[3] - R.BUBBLE_CLOSE_FROM_RIGHT, greeting[2] + R.BUBBLE_CLOSE_Y)
            p.move_pointer_away()
            p.wait_until(lambda: greeting[0] not in {w[0] for w in p.popups()}, what="the greeting closed")
            title = "Link %d" % int(time.time())
            p.control.post("/push/message", {"message": {
                "title": title, "content": "A link to a page of the program.", "button_text": "OK",
                "redirect_type": "in", "url": "inline?param=%7Bbroken", "push_id": "9"}})
            bubble = p.wait_until(lambda: next((w for w in p.popups() if w[5] == title), None), timeout=90,
                                  what="the pushed message's bubble")
            _, bx, by, _, _, _ = bubble
            p.click_screen(bx + R.BUBBLE_DETAIL[0], by + R.BUBBLE_DETAIL[1])
            p.move_pointer_away()
            # The detail button reports the message read after acting on its link.
            p.wait_until(lambda: p.requests("/statistic/push_notify"), what="the message reported read")
            shot = p.screenshot("after the link")
            self.assertLess(shot.differs(dial, R.KEYS_1_TO_6), 200, "the dial page stays: the link names no page")


if __name__ == "__main__":
    unittest.main()
