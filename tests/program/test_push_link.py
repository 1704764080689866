"""Pushed messages: a link the program cannot read opens no page; a bubble's
detail button reports its own message read, however many came since."""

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

    def test_a_bubble_reports_its_own_message_read_when_another_came_since(self):
        with Program("results-push-read", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: p.control.get("/push/connections") and
                         all(c["logged_in"] for c in p.control.get("/push/connections")),
                         timeout=30, what="the push connection signed in")
            greeting = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) != R.MSGBOX_SIZE), None),
                                    timeout=90, what="the greeting bubble")
            p.click_screen(greeting[1] + greeting[3] - R.BUBBLE_CLOSE_FROM_RIGHT, greeting[2] + R.BUBBLE_CLOSE_Y)
            p.move_pointer_away()
            p.wait_until(lambda: greeting[0] not in {w[0] for w in p.popups()}, what="the greeting closed")
            stamp = int(time.time())

            def push(n, push_id):
                title = "Read %d-%d" % (stamp, n)
                p.control.post("/push/message", {"message": {
                    "title": title, "content": "Message %d." % n, "button_text": "OK", "push_id": push_id}})
                return title

            first = push(1, "5101")
            bubble = p.wait_until(lambda: next((w for w in p.popups() if w[5] == first), None), timeout=90,
                                  what="the first message's bubble")
            # The second message arrives while the first one's bubble is up
            # (its own bubble would come some seconds later).
            second = push(2, "5102")
            p.wait_until(lambda: second in p.log_text(), what="the second message received")
            self.assertIn(bubble[0], {w[0] for w in p.popups()}, "the first bubble is still up")
            _, bx, by, _, _, _ = bubble
            p.click_screen(bx + R.BUBBLE_DETAIL[0], by + R.BUBBLE_DETAIL[1])
            p.move_pointer_away()
            reports = p.wait_until(lambda: p.requests("/statistic/push_notify"), what="a message reported read")
            self.assertEqual([r["data"].get("push_id") for r in reports], ["5101"],
                             "the message read is the first bubble's")
            # The second message's bubble reports the second.
            later = p.wait_until(lambda: next((w for w in p.popups() if w[5] == second), None), timeout=90,
                                 what="the second message's bubble")
            p.click_screen(later[1] + R.BUBBLE_DETAIL[0], later[2] + R.BUBBLE_DETAIL[1])
            p.move_pointer_away()
            reports = p.wait_until(lambda: len(p.requests("/statistic/push_notify")) >= 2 and
                                   p.requests("/statistic/push_notify"), what="the second message reported read")
            self.assertEqual([r["data"].get("push_id") for r in reports], ["5101", "5102"])


if __name__ == "__main__":
    unittest.main()
