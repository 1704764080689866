"""A first sign-in with free-call time, as a new user meets it: the main
panel shows the free-call badge beside its own controls (the account-centre
link, the icons and the sign-on button each where the skin puts them), and a
pointer resting on the badge shows the remaining time beside the main
window. The callback page's keypad shows each key's letters beside its digit,
and a request's success note leaves the number box in view.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as
DIR/first-sign-in.png, DIR/free-call-countdown.png and
DIR/callback-keypad.png."""

import os
import time
import unittest

from tarvo_program import TABS, Program

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
PANEL_TOP = 36
MSGBOX_SIZE = (269, 183)
MSGBOX_OK = (134, 141)                       # the message box's OK button, in the box
ICONS = [(188, PANEL_TOP + 8), (212, PANEL_TOP + 8), (236, PANEL_TOP + 8)]  # 24 x 24 each
ACCOUNT_CENTRE = (186, PANEL_TOP + 34, 52, 20)
BADGE = (242, PANEL_TOP + 33, 76, 24)
COUNTDOWN_SIZE = (100, 40)
PAGE_Y = 169
KEYPAD_BUTTON = (60, PAGE_Y + 439)
CALL_BUTTON = (160, PAGE_Y + 439)
NUMBER_BOX = (24, PAGE_Y + 206, 190, 24)     # inside the number box, keypad layout
NOTE = (24, PAGE_Y + 122, 272, 60)
KEY_ROWS = [PAGE_Y + 248, PAGE_Y + 290, PAGE_Y + 332, PAGE_Y + 374]
KEY_COLUMNS = [16, 114, 212]
KEY_SIZE = (92, 38)
LETTERED = ["2", "3", "4", "5", "6", "7", "8", "9", "0"]
KEY_ORDER = "123456789*0#"


def white(c):
    return min(c) > 235


def blue(c):
    r, g, b = c
    return b > 200 and r < 120


def save(shot, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        shot.save_png(os.path.join(SCREENS, name + ".png"))


def key_rect(key):
    i = KEY_ORDER.index(key)
    return (KEY_COLUMNS[i % 3], KEY_ROWS[i // 3]) + KEY_SIZE


def letters_beside_digit(shot, key):
    """True when the key's letters stand right of its digit and nothing is
    drawn under the digit: the digit's dark ink, the letters' lighter ink."""
    x0, y0, w, h = key_rect(key)
    inner = [(x, y) for y in range(y0 + 4, y0 + h - 4) for x in range(x0 + 6, x0 + w - 6)]
    digit = [(x, y) for x, y in inner if max(shot.pixel(x, y)) < 90]
    if not digit:
        return False
    left, right = min(x for x, _ in digit), max(x for x, _ in digit)
    top, bottom = min(y for _, y in digit), max(y for _, y in digit)
    ink = [(x, y) for x, y in inner if max(shot.pixel(x, y)) < 225]
    under = [p for p in ink if p[1] > bottom + 2]
    beside = [p for p in ink if p[0] > right + 3 and top - 2 <= p[1] <= bottom + 2]
    return not under and len(beside) >= 8


class FirstSignIn(unittest.TestCase):
    def test_free_call_badge_its_countdown_and_the_callback_keypad(self):
        with Program("first-sign-in", corner_popups=False) as p:
            p.control.post("/knobs", {"answers": {"/account/login": {
                "result": 0, "uid": p.account["uid"], "email": "demo@tarvo.test", "mobile": p.account["mobile"],
                "first": "1", "balance": "12.50"}}})
            p.sign_in()
            # The free-call notice; OK starts the countdown.
            box = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE), None),
                               timeout=40, what="the free-call notice")
            p.click_screen(box[1] + MSGBOX_OK[0], box[2] + MSGBOX_OK[1])
            p.wait_until(lambda: box[0] not in {w[0] for w in p.popups()}, what="the notice closed")
            p.move_pointer_away()
            shot = p.wait_for(lambda s: s.count(BADGE, white) > 800, what="the free-call badge")
            save(shot, "first-sign-in")
            # The badge stands on the header's blue, with no rectangle of
            # another blue round its chip: its corners match the header beside it.
            bx, by, bw, bh = BADGE
            for corner, beside in [((bx, by), (bx - 2, by)), ((bx + bw - 1, by + bh - 1), (bx + bw + 1, by + bh - 1))]:
                a, b = shot.pixel(*corner), shot.pixel(*beside)
                self.assertLessEqual(max(abs(a[k] - b[k]) for k in range(3)), 6, "badge corner %s" % (corner,))
            # The account-centre link beside it: white words on blue.
            self.assertGreater(shot.count(ACCOUNT_CENTRE, blue), ACCOUNT_CENTRE[2] * ACCOUNT_CENTRE[3] // 2)
            self.assertGreater(shot.count(ACCOUNT_CENTRE, white), 30, "the account-centre link's words")
            # The three icons whole in their own boxes.
            for x, y in ICONS:
                self.assertGreater(shot.count((x + 2, y + 2, 20, 20), white), 20, "an icon at %d,%d" % (x, y))

            # The pointer on the badge: the remaining time beside the main
            # window; off it, gone.
            gx, gy, gw, _ = p.window_geometry()
            p.move(bx + bw // 2, by + bh // 2)
            countdown = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == COUNTDOWN_SIZE), None),
                                     timeout=15, what="the countdown pop-up")
            self.assertEqual(tuple(countdown[1:3]), (gx + gw, gy), "at the main window's top-right corner")
            screen = p.wait_until(lambda: (lambda s: s if s.count(countdown[1:5], white) > 40 else None)(
                p.screenshot_root("countdown")), what="the countdown's time drawn")
            save(screen.crop((gx, gy, gw + COUNTDOWN_SIZE[0] + 20, 140)), "free-call-countdown")
            p.move_pointer_away()
            p.wait_until(lambda: countdown[0] not in {w[0] for w in p.popups()}, what="the countdown hidden")

            # The callback page with its keypad: letters beside the digits.
            p.click(*TABS["recall"])
            p.move_pointer_away()
            p.wait_for(lambda s: s.count((12, PAGE_Y + 12, 296, 100), white) > 20000, what="the callback page")
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            p.wait_for(lambda s: all(letters_beside_digit(s, k) for k in LETTERED), timeout=10,
                       what="the keypad with letters beside the digits")
            # A callback request: its success note leaves the number in view.
            p.type("13800000002")
            p.wait_for(lambda s: s.dark_pixels(NUMBER_BOX, 110) > 60, what="the number typed")
            calls = len(p.requests("/call"))
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            shot = p.wait_for(lambda s: s.count(NOTE, lambda c: c == (232, 241, 254)) > 3000, timeout=20,
                              what="the success note")
            self.assertGreater(shot.dark_pixels(NUMBER_BOX, 110), 60, "the number box stays in view")
            self.assertEqual(len(p.requests("/call")), calls + 1)
            save(shot, "callback-keypad")
            # The note goes after its four seconds, and the page under it is drawn again.
            p.wait_for(lambda s: s.count(NOTE, lambda c: c == (232, 241, 254)) == 0, timeout=20,
                       what="the success note gone")
            p.quit()


if __name__ == "__main__":
    unittest.main()
