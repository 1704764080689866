"""What a session started, showed or was told ends with it, with two accounts
on one machine: a message pushed to the first account does not come up in the
second one's session; the callback page dials only what its box holds; a call
that reaches the phone after a sign-out is refused and leaves the phone free
for the next account; a call ended by the sign-out or by quitting keeps its
History row with the time talked."""

import time
import unittest

import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import TABS, TITLE_BUTTONS, Program, scaled
from test_accounts import sign_out
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events, history, seconds
from test_first_sign_in import KEYPAD_BUTTON, NOTE, NUMBER_BOX
from test_first_sign_in import CALL_BUTTON as RECALL_BUTTON
from test_pages import account_centre, at

MESSAGE_ROW = at(160, 44 * 2 + 22)    # the account centre's "我的消息"
TASK_MESSAGE_ROW = at(160, 33 + 44 * 2 + 22)  # the message centre's "任务消息"
NOTE_COLOUR = (232, 241, 254)         # the callback page's success note


def box_up(p):
    return next((w for w in p.popups() if tuple(w[3:5]) == R.MSGBOX_SIZE), None)


def push_signed_in(p, uid):
    p.wait_until(lambda: any(c["uid"] == uid and c["logged_in"] for c in p.control.get("/push/connections")),
                 timeout=30, what="%s's push connection signed in" % uid)


def dial(p, number):
    p.click(*TABS["dial"])
    for key in number:
        p.click(*KEYS[key], settle=0.3)
    before = len(call_events(p))
    p.click(*CALL_BUTTON)
    p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=30, what="the call answered")


class SessionEnd(unittest.TestCase):
    def test_the_callback_button_calls_only_the_number_its_box_holds(self):
        with Program("session-end-callback", corner_popups=False) as p:
            p.sign_in()
            # A callback; the success note goes and the box empties with the
            # reload: the call button then has no number to call.
            p.click(*TABS["recall"])
            p.move_pointer_away()
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            p.type("13955556666")
            p.wait_for(lambda s: s.dark_pixels(NUMBER_BOX, 110) > 60, what="the number typed")
            p.click(*RECALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: len(p.requests("/call")) == 1, timeout=20, what="the callback asked for")
            p.wait_for(lambda s: s.count(NOTE, lambda c: c == NOTE_COLOUR) > 3000, timeout=20,
                       what="the success note")
            p.wait_for(lambda s: s.count(NOTE, lambda c: c == NOTE_COLOUR) == 0 and
                       s.dark_pixels(NUMBER_BOX, 110) < 20, timeout=20, what="the note gone and the box empty")
            p.click(*RECALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: box_up(p) or len(p.requests("/call")) > 1, timeout=20,
                         what="the call button's answer")
            self.assertEqual(len(p.requests("/call")), 1, "no second callback for a number no longer shown")
            R.answer(p, R.message_box(p), "Return")
            p.quit()

    def test_a_message_pushed_to_one_account_stays_out_of_the_next_ones_session(self):
        with Program("session-end-push", corner_popups=False) as p:
            a, b = p.state["account"], p.state["second_account"]
            p.sign_in()
            # A message pushed to the first account; its user switches to the
            # second account before the message's bubble is due.
            push_signed_in(p, a["uid"])
            title = "For %s %d" % (a["uid"], int(time.time()))
            p.control.post("/push/message", {"uid": a["uid"], "message": {
                "title": title, "content": "Only for the first account.", "button_text": "OK", "push_id": "6101"}})
            p.wait_until(lambda: "收到push消息,25s后弹出" in p.log_text(), timeout=30, what="the message received")
            pushed = time.monotonic()
            sign_out(p)
            p.sign_in(b["uid"], b["password"])
            push_signed_in(p, b["uid"])
            # Past the first account's 25 s, with some to spare.
            while time.monotonic() < pushed + scaled(35):
                self.assertFalse([w for w in p.windows() if w[5] == title], "the first account's bubble")
                time.sleep(0.5)
            self.assertNotIn("开始打开push消息", p.log_text())

            # The second account's message centre has no task message.
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre")
            p.click(*MESSAGE_ROW)
            p.move_pointer_away()
            time.sleep(1)
            p.click(*TASK_MESSAGE_ROW)
            p.move_pointer_away()
            box = p.wait_until(lambda: box_up(p) or next((w for w in p.windows() if w[5] == title), None),
                               timeout=20, what="the task message's answer")
            self.assertNotEqual(box[5], title, "the first account's message opened in the second's session")
            self.assertEqual(tuple(box[3:5]), R.MSGBOX_SIZE, "当前没有任务消息!")
            R.answer(p, box, "Return")
            self.assertFalse([r for r in p.requests("/statistic/push_notify")], "no read report")
            p.quit()

    def test_a_call_that_reaches_the_phone_after_the_sign_out_is_refused(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("session-end-invite", corner_popups=False) as p:
            a, b = p.state["account"], p.state["second_account"]
            p.sign_in()
            p.wait_registered()
            # The sign-out's un-REGISTER is lost: the registrar still sends
            # the first account's calls to this phone.
            p.control.post("/knobs", {"sip_drop_from_client": 1000})
            sign_out(p)
            since = p.sip()["message_count"]
            p.control.post("/sip/call-client", {"uid": a["uid"], "ring_ms": 60000})
            p.wait_until(lambda: any(m["dir"] == "to_client" and m["first_line"].startswith("INVITE ")
                                     for m in p.sip(since)["messages"]), timeout=20,
                         what="the late call delivered to the phone")
            time.sleep(1)
            p.control.post("/knobs", {"sip_drop_from_client": 0})
            # The phone refuses it with a final answer.
            p.wait_until(lambda: any(m["dir"] == "from_client" and m["first_line"].startswith("SIP/2.0 480")
                                     for m in p.sip(since)["messages"]), timeout=30,
                         what="the phone's refusal of the late call")
            self.assertFalse([c for _, c in call_events(p) if c == 2400], "the late call rang nowhere")

            # The next account registers (its success is no refresh of a call)
            # and calls.
            registered = p.log_text().count("vps注册成功")
            p.sign_in(b["uid"], b["password"])
            p.wait_until(lambda: p.log_text().count("vps注册成功") > registered, timeout=60,
                         what="the second account registered")
            dial(p, "8801")
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[-3:]), what="the call ended")
            p.quit()

    def test_a_call_ended_by_the_sign_out_or_by_quitting_keeps_its_history_row(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("session-end-history", corner_popups=False) as p:
            p.sign_in()
            p.wait_registered()
            dial(p, "8801")
            talked = time.monotonic()
            p.wait_until(lambda: time.monotonic() > talked + 4, what="some talking")
            # 更改账号 during the call: asked, and Enter signs out.
            p.choose_main_menu("更改账号")
            R.answer(p, R.message_box(p), "Return")
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            rows = history(p)
            self.assertEqual(len(rows), 1, "the call ended by the sign-out has its row")
            self.assertEqual(rows[0][0], "8801")
            self.assertGreaterEqual(seconds(rows[0][1]), 4)

            p.sign_in()
            p.wait_registered()
            dial(p, "8801")
            talked = time.monotonic()
            p.wait_until(lambda: time.monotonic() > talked + 4, what="some talking")
            # Quitting during the call: the quit box, then the call question.
            p.click(*TITLE_BUTTONS["close"], settle=0.5)
            deadline = time.monotonic() + scaled(60)
            while p.running() and time.monotonic() < deadline:
                quit_box = p.quit_box()
                if quit_box is not None:
                    p.answer_quit_box(quit_box)
                box = box_up(p)
                if box is not None:
                    R.answer(p, box, "Return")
                time.sleep(0.3)
            self.assertFalse(p.running(), "the program ended")
            rows = history(p)
            self.assertEqual(len(rows), 2, "the call ended by quitting has its row")
            self.assertGreaterEqual(seconds(rows[1][1]), 4)


if __name__ == "__main__":
    unittest.main()
