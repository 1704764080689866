"""What the signed-in program shows is what happened: the daily sign-on tells
a first sign-on from a second one the same day and shows the signed picture.
(test_push_link and test_refused_signin share the helpers here.)"""

import unittest

from tarvo_program import Program
from test_pages import at, page

MSGBOX_SIZE = (269, 183)            # a message box (bubbles and pop-ups have other sizes)
MSGBOX_MIDDLE = (134, 141)          # in the box: the OK button of an OK box, the gap of a Yes/No box
PANEL_SIGN_ON = (289, 63)           # the main panel's "签到" button
SIGN_ON_BUTTON = at(160, 92)        # the sign-on page's big round button
SIGN_ON_PROBE = page(122, 92, 1, 1)  # inside that button's circle, left of its icon
BUBBLE_DETAIL = (268, 183)          # a pushed message's detail button, in its bubble
BUBBLE_CLOSE_FROM_RIGHT, BUBBLE_CLOSE_Y = 17, 12  # a bubble's close button: from its right edge, from its top
AUTO_LOGIN = (42, 332)              # the sign-in form's "自动登录" box
KEYS_1_TO_6 = page(0, 60, 320, 200)  # the dial pad's upper keys, above where corner pop-ups may reach


def message_box(p, timeout=20):
    return p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE), None), timeout,
                        what="a message box")


def ok_only(p, box):
    """Whether the box is an OK box (one button in the middle), not Yes/No."""
    wid, bx, by, bw, bh, _ = box
    r, g, b = p.screenshot_root("box").pixel(bx + MSGBOX_MIDDLE[0], by + MSGBOX_MIDDLE[1])
    return b > 200 and r < 120


def answer(p, box, key):
    p.wait_keyboard(box[0], what="the message box")
    p.key(key)
    p.wait_until(lambda: box[0] not in {w[0] for w in p.windows()}, what="the box closed")


def tint(shot):
    """'signed' (green) or 'unsigned' (blue) from the sign-on button's colour."""
    r, g, b = shot.pixel(SIGN_ON_PROBE[0], SIGN_ON_PROBE[1])
    if g > b + 6:
        return "signed"
    if b > g + 6:
        return "unsigned"
    return None


class Results(unittest.TestCase):
    def test_a_second_sign_on_the_same_day_is_told_apart_and_the_button_shows_it(self):
        with Program("results-signon", corner_popups=False) as p:
            p.sign_in()
            p.click(*PANEL_SIGN_ON)
            p.move_pointer_away()
            p.wait_for(lambda s: tint(s) == "unsigned", what="the sign-on page, not signed on today")

            # The first sign-on today earns the minute: the Yes/No congratulation.
            p.click(*SIGN_ON_BUTTON)
            p.move_pointer_away()
            box = message_box(p)
            self.assertFalse(ok_only(p, box), "the first sign-on asks whether to share")
            answer(p, box, "Escape")
            p.wait_for(lambda s: tint(s) == "signed", what="the signed picture after the sign-on")

            # Again the same day: the operator answers 1, the page says so in an OK box.
            p.click(*SIGN_ON_BUTTON)
            p.move_pointer_away()
            box = message_box(p)
            self.assertTrue(ok_only(p, box), "a second sign-on is told apart from the first")
            answer(p, box, "Return")
            self.assertEqual(len(p.requests("/check_in")), 2)
            self.assertEqual(tint(p.screenshot("still signed")), "signed")


if __name__ == "__main__":
    unittest.main()
