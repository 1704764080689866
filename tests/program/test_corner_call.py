"""The pop-ups of the desktop's corner and a call: with the main window at
the screen's bottom-right corner the information pop-up, due while a call is
up, waits until the call is over, so the call-state panel's hang-up button
takes the click meant for it and ends the call; the pop-up comes after. The
operator's notice bubble, up in the corner when a call starts, steps aside
for as long as the call is up and goes back to its place after it.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import time
import unittest

from tarvo_program import INFO_SIZE, MAIN_SIZE, SCREEN_SIZE, TABS, Program, pointer_to, xdo
from test_calls import CALL_BUTTON, call_events
from test_dialpad import KEYPAD_RECT, drawn, press, save

PANEL_FREE_SPOT = (6, 76)   # the main panel, left of the picture: a press there drags the window
SIGN_IN_FREE_SPOT = (40, 126)  # the sign-in page's header, beside the mark: a press there drags it too
NUMBER_BOX = (140, 203)     # the dial page's number box
# The information pop-up comes this long after sign-in: the test has closed
# the notice bubble, moved the window and placed its call by then, also on a
# busy machine.
INFO_SECONDS = 45


def drag_window(p, x, y, to):
    """Presses at main-window coordinates and moves the pointer until the
    window's top-left corner stands at the screen point to, then lets go."""
    gx, gy, _, _ = p.window_geometry()
    sx, sy = gx + x, gy + y
    pointer_to(sx, sy)
    xdo("mousedown", 1)
    try:
        # The window follows once the press has reached it.
        step, deadline = 0, time.monotonic() + 15
        while p.window_geometry()[:2] == (gx, gy):
            if time.monotonic() > deadline:
                raise AssertionError("the window did not follow the press")
            step += 1
            pointer_to(sx + step, sy)
            time.sleep(0.05)
        fx, fy, _, _ = p.window_geometry()
        grip = (sx + step - fx, sy - fy)
        for k in range(1, 11):
            pointer_to(sx + step + (to[0] + grip[0] - sx - step) * k // 10, sy + (to[1] + grip[1] - sy) * k // 10)
            time.sleep(0.03)
    finally:
        xdo("mouseup", 1)
    p.wait_until(lambda: p.window_geometry()[:2] == to, what="the window at %s" % (to,))


def covers(window, rect):
    """True when a pop-up (id, x, y, w, h) lies over part of the screen rectangle (x, y, w, h)."""
    x, y, w, h = window[1:5]
    return x < rect[0] + rect[2] and rect[0] < x + w and y < rect[1] + rect[3] and rect[1] < y + h


def info_pop_up(p):
    return next((w for w in p.corner_popups_now() if tuple(w[3:5]) == INFO_SIZE), None)


class CornerCall(unittest.TestCase):
    def test_the_information_pop_up_due_during_a_call_leaves_the_hang_up_button_free(self):
        late = lambda p: p.control.post("/knobs", {"info_showtime": INFO_SECONDS})
        with Program("corner-call", before_start=late) as p:
            p.sign_in()
            signed_in = time.monotonic()
            p.close_bubbles()
            # Where a restored window stands on the right of the screen: its
            # lower part, the call-state panel and the call row, in the
            # corner where the pop-ups rise.
            corner = (SCREEN_SIZE[0] - MAIN_SIZE[0], SCREEN_SIZE[1] - MAIN_SIZE[1])
            drag_window(p, *PANEL_FREE_SPOT, corner)
            p.click(*TABS["dial"])
            p.move_pointer_away()
            idle = p.wait_for(lambda s: drawn(s, KEYPAD_RECT, 500), what="the keypad")
            self.assertIsNone(info_pop_up(p), "the pop-up came before the call: the test was too slow")

            press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20, what="the call answered")
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel")

            # The pop-up falls due while the call is up: it says it waits (or,
            # as it used to, it comes up over the panel).
            p.wait_until(lambda: "(定时器107)等通话结束再弹出" in p.log_text() or info_pop_up(p),
                         timeout=INFO_SECONDS + 30, what="the information pop-up due")
            self.assertGreater(time.monotonic() - signed_in, INFO_SECONDS - 5)
            time.sleep(1)
            save(p.screenshot_root("during the call"), "corner-call-during")

            # The hang-up button takes the click and ends the call.
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2600 in [c for _, c in call_events(p)[before:]], timeout=10,
                         what="the hang-up ending the call")
            self.assertIsNone(info_pop_up(p), "the information pop-up came up during the call")

            # The call over, the pop-up comes.
            p.wait_until(lambda: info_pop_up(p), timeout=30, what="the information pop-up after the call")
            save(p.screenshot_root("after the call"), "corner-call-after")
            p.close_information_pop_up()

    def test_a_bubble_up_when_a_call_starts_steps_off_the_hang_up_button_until_the_call_ends(self):
        # Only the notice bubble is in the corner: the information pop-up
        # comes long after the call.
        late = lambda p: p.control.post("/knobs", {"info_showtime": INFO_SECONDS})
        with Program("corner-bubble-call", before_start=late) as p:
            # The window at the screen's bottom-right corner before sign-in:
            # the notice bubble rises there right after it, for 20 s.
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            corner = (SCREEN_SIZE[0] - MAIN_SIZE[0], SCREEN_SIZE[1] - MAIN_SIZE[1])
            drag_window(p, *SIGN_IN_FREE_SPOT, corner)
            p.sign_in()
            bubble = p.wait_until(p.bubble, timeout=30, what="the notice bubble")
            risen = time.monotonic()
            hang_up = p.to_screen(*CALL_BUTTON) + (1, 1)
            self.assertTrue(covers(bubble, hang_up), "the bubble lies over the call button: %s" % (bubble,))
            save(p.screenshot_root("the bubble over the call button"), "corner-bubble-before")

            # A call a few seconds after sign-in, dialled with the keyboard
            # (the call button is under the bubble).
            p.click(*NUMBER_BOX)
            p.type("8801")
            before = len(call_events(p))
            p.key("Return")
            p.move_pointer_away()
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20, what="the call answered")

            # The bubble is still up, off the main window and so off the
            # hang-up button, and the button takes the click.
            p.wait_until(lambda: next((w for w in p.popups() if w[0] == bubble[0]
                                       and not covers(w, p.window_geometry())), None),
                         timeout=10, what="the bubble off the main window")
            self.assertLess(time.monotonic() - risen, 18, "the bubble's time ran out before the check: too slow")
            save(p.screenshot_root("the bubble beside the call"), "corner-bubble-during")
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: 2600 in [c for _, c in call_events(p)[before:]], timeout=10,
                         what="the hang-up ending the call")

            # The call over, the bubble goes back to its place in the corner
            # (unless its time ran out meanwhile).
            p.wait_until(lambda: all(tuple(w[1:5]) == tuple(bubble[1:5]) for w in p.popups() if w[0] == bubble[0]),
                         timeout=10, what="the bubble back in the corner")


if __name__ == "__main__":
    unittest.main()
