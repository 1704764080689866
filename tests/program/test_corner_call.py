"""The pop-ups of the desktop's corner and a call: with the main window at
the screen's bottom-right corner the information pop-up, due while a call is
up, waits until the call is over, so the call-state panel's hang-up button
takes the click meant for it and ends the call; the pop-up comes after.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import time
import unittest

from tarvo_program import INFO_SIZE, MAIN_SIZE, SCREEN_SIZE, TABS, Program, pointer_to, xdo
from test_calls import CALL_BUTTON, call_events
from test_dialpad import KEYPAD_RECT, drawn, press, save

PANEL_FREE_SPOT = (6, 76)   # the main panel, left of the picture: a press there drags the window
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


if __name__ == "__main__":
    unittest.main()
