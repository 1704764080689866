"""Pushed messages: a link the program cannot read opens no page; a bubble's
detail button reports its own message read, however many came since; a
sign-out made while the push link is down takes its push login along, so the
link back brings the next account its own messages and none of the last one's."""

import os
import time
import unittest

import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import PAGE_RECT, TABS, Program
from test_accounts import sign_out
from test_pages import account_centre
from test_session_end import MESSAGE_ROW, TASK_MESSAGE_ROW, box_up, push_signed_in


def tcp_log(p):
    """The push connection's tcp.log in the program folder (GBK), decoded."""
    try:
        with open(os.path.join(p.app_dir, "tcp.log"), "rb") as f:
            return f.read().decode("gbk", "replace")
    except FileNotFoundError:
        return ""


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

    def test_a_sign_out_while_the_link_is_down_leaves_the_next_account_only_its_own_messages(self):
        with Program("push-link-down", corner_popups=False) as p:
            a, b = p.state["account"], p.state["second_account"]
            p.sign_in()
            push_signed_in(p, a["uid"])
            # The push server goes down; the program finds its link gone and
            # its attempts to connect again refused.
            p.control.post("/push/down", {})
            p.wait_until(lambda: "连接路由服务器失败" in tcp_log(p), timeout=60, what="a connection attempt refused")
            sign_out(p)
            signed_out = p.requests(kind="push")[-1]["seq"]
            p.sign_in(b["uid"], b["password"])
            p.control.post("/push/up", {})

            def logins(uid):
                return [r for r in p.requests(kind="push", since=signed_out)
                        if r["event"] == "login" and r["body"].get("uid") == uid]
            p.wait_until(lambda: logins(a["uid"]) or any(r["result"] == 0 for r in logins(b["uid"])), timeout=120,
                         what="a push login once the link is back")
            self.assertEqual(logins(a["uid"]), [], "no push login of the signed-out account")
            push_signed_in(p, b["uid"])

            stamp = int(time.time())
            theirs = "For %s %d" % (a["uid"], stamp)
            ours = "For %s %d" % (b["uid"], stamp)
            p.control.post("/push/message", {"uid": a["uid"], "message": {
                "title": theirs, "content": "Only for the first account.", "button_text": "OK", "push_id": "6201"}})
            p.control.post("/push/message", {"uid": b["uid"], "message": {
                "title": ours, "content": "For the second account.", "button_text": "OK", "push_id": "6202"}})
            p.wait_until(lambda: ours in p.log_text(), timeout=30, what="the second account's message received")

            # The message centre's task message is the second account's own.
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre")
            p.click(*MESSAGE_ROW)
            p.move_pointer_away()
            time.sleep(1)
            p.click(*TASK_MESSAGE_ROW)
            p.move_pointer_away()
            shown = p.wait_until(lambda: box_up(p) or next((w for w in p.windows() if w[5] in (ours, theirs)), None),
                                 timeout=20, what="the task message")
            p.screenshot("the task message")
            self.assertEqual(shown[5], ours, "the second account's own message")
            self.assertNotIn(theirs, p.log_text(), "the first account's message reached the second's session")
            self.assertFalse([w for w in p.windows() if w[5] == theirs], "the first account's message shown")
            p.quit()


if __name__ == "__main__":
    unittest.main()
