"""The new-user gift pop-up in the whole program: an account without a bound
mobile, signed in for the first time today, binds a number on the binding
page with the mouse and the keyboard only. The main panel then shows the
bound number, and the gift pop-up comes up at the screen's bottom-right
corner with the picture of its state; its close button closes it.

With TARVO_PROGRAM_SCREENS=DIR the pop-up is saved there as DIR/gift.png."""

import os
import time
import unittest

from tarvo_program import Program

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
SCREEN = (1280, 1024)                  # the private display, no window manager: the work area
GIFT_SIZE = (300, 312)
GIFT_CLOSE = (281, 12)                 # the close button, in the pop-up
GIFT_DOWNLOAD = (142, 257)             # the download button's face, in the pop-up
MSGBOX_SIZE = (269, 183)
MSGBOX_OK = (134, 141)                 # the message box's OK button, in the box
PANEL_BIND_ICON = (200, 56)            # the main panel's mobile-binding icon
PAGE_Y = 169                           # the binding page's top in the main window
NUMBER_EDIT = (160, PAGE_Y + 104)
REQUEST_CODE = (250, PAGE_Y + 150)
CODE_EDIT = (112, PAGE_Y + 152)
BIND_BUTTON = (160, PAGE_Y + 258)
UID_TEXT = (20, 40, 150, 28)           # the panel's account text


def reddish(c):
    r, g, b = c
    return r > 180 and g < 140 and b < 120


def orange(c):
    r, g, b = c
    return r > 200 and 90 < g < 170 and b < 90


class Gift(unittest.TestCase):
    def answer_box(self, p, what):
        box = p.wait_until(lambda: [w for w in p.popups() if w[3:5] == MSGBOX_SIZE], timeout=30,
                           what="the message box (%s)" % what)[0]
        _, bx, by, _, _, _ = box
        time.sleep(0.3)
        p.click_screen(bx + MSGBOX_OK[0], by + MSGBOX_OK[1])
        p.wait_until(lambda: box[0] not in {w[0] for w in p.popups()}, what="the box closed (%s)" % what)

    def test_binding_a_new_accounts_mobile_opens_the_gift_popup(self):
        with Program("gift", corner_popups=False) as p:
            p.control.post("/knobs", {"answers": {
                "/account/login": {"result": 0, "uid": p.account["uid"], "email": "demo@tarvo.test", "mobile": "",
                                   "first": "0", "balance": "12.50"},
                "/active_money/status": {"result": 0, "act_info": {
                    "first_login_time": time.strftime("%Y-%m-%d %H:%M:%S"), "status": "None", "money": 5,
                    "is_rebind": "n"}}}})
            before = p.sign_in()
            # The sign-in's bubbles closed first, as a user does: a bubble
            # that comes up later takes the corner over the gift pop-up.
            p.close_bubbles()

            # The panel's binding icon opens the binding page, focused on the number.
            p.click(*PANEL_BIND_ICON)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(before, (0, PAGE_Y, 320, 300)) > 2000, what="the binding page")
            p.click(*NUMBER_EDIT)
            p.type("13800000009")
            p.click(*REQUEST_CODE)
            self.answer_box(p, "code sent")
            self.assertEqual(len(p.requests("/user/bind_req")), 1)
            p.click(*CODE_EDIT)
            p.type("1234")
            p.click(*BIND_BUTTON)
            self.answer_box(p, "bound")

            # The main panel shows the number now bound.
            p.wait_for(lambda s: s.differs(before, UID_TEXT) > 30, timeout=10, what="the panel's account text")
            # The activity's answer makes this a new account: the gift pop-up comes.
            gift = p.wait_until(lambda: next((w for w in p.popups() if w[3:5] == GIFT_SIZE), None), timeout=20,
                                what="the gift pop-up")
            _, gx, gy, gw, gh, _ = gift
            self.assertEqual((gx + gw, gy + gh), SCREEN, "at the bottom-right corner")
            self.assertTrue(any(r["path"] == "/active_money/status" for r in p.requests()))
            shot = p.wait_until(lambda: (lambda s: s if reddish(s.pixel(150, 10)) else None)(
                p.screenshot_root("gift").crop((gx, gy, gw, gh))), timeout=10, what="the gift's picture")
            if SCREENS:
                os.makedirs(SCREENS, exist_ok=True)
                shot.save_png(os.path.join(SCREENS, "gift.png"))
            # State 3: a bound mobile, the gift still open: the download button's face.
            face = (GIFT_DOWNLOAD[0] - 70, GIFT_DOWNLOAD[1] - 15, 140, 30)
            self.assertGreater(shot.count(face, orange), 1500, "the download button's face")
            self.assertEqual(shot.count((140, 205, 140, 30), orange), 0, "no take button in this state")

            p.click_screen(gx + GIFT_CLOSE[0], gy + GIFT_CLOSE[1])
            p.wait_until(lambda: gift[0] not in {w[0] for w in p.popups()}, what="the gift pop-up closed")


if __name__ == "__main__":
    unittest.main()
