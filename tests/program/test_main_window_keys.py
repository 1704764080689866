"""The main window under the keys and the pointer around signing in: Escape
cancels a sign-in that is under way, as the cancel button does; the busy page
shows its header and the fields it keeps in their frames, with nothing of the
form over it; a press on a free spot of the sign-in page or of the main panel
drags the main window (not only its title strip).

With TARVO_PROGRAM_SCREENS=DIR the busy page is saved there as
DIR/sign-in-busy.png."""

import os
import time
import unittest

from tarvo_program import Program, pointer_to, xdo

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
PAGE_TOP = 36                              # the sign-in page's top in the main window
LOGIN_BUTTON = (32, PAGE_TOP + 322, 256, 44)
CANCEL_BUTTON = (32, PAGE_TOP + 376, 256, 44)
SPINNER = (136, PAGE_TOP + 288, 48, 48)
ACCOUNT_FRAME_EDGE = (31, PAGE_TOP + 194, 3, 24)   # the left edge of the account box's frame
WEB_SIGN_IN_ROW = (80, PAGE_TOP + 436, 160, 48)    # QQ, RenRen and Sina Weibo
LOGO = (160, PAGE_TOP + 64)                # the white mark in the header
SIGN_IN_FREE_SPOT = (40, PAGE_TOP + 90)    # the header, beside the mark
PANEL_FREE_SPOT = (6, PAGE_TOP + 40)       # the main panel, left of the picture


def accent(c):
    r, g, b = c
    return b > 200 and r < 120 and g < 180


def frame_grey(c):
    return all(200 <= v <= 232 for v in c) and max(c) - min(c) <= 14


def busy(shot):
    """The busy page: the spinner turning where the skin puts it, the cancel
    button outlined (no filled sign-in button)."""
    return not shot.flat(SPINNER, 8) and shot.count(CANCEL_BUTTON, accent) > 200 and \
        shot.count(LOGIN_BUTTON, accent) < 200


def form(shot):
    return shot.count(LOGIN_BUTTON, accent) > 5000


class MainWindowKeys(unittest.TestCase):
    def test_escape_cancels_a_running_sign_in_and_the_busy_page_shows_no_form(self):
        with Program("escape-signing-in", corner_popups=False) as p:
            # The service takes its time with the first sign-in.
            p.control.post("/knobs", {"api_faults": {"/account/login": {"mode": "slow", "delay_ms": 30000,
                                                                          "count": 1}}})
            p.submit_sign_in()
            shot = p.wait_for(busy, what="the busy page")
            if SCREENS:
                os.makedirs(SCREENS, exist_ok=True)
                shot.save_png(os.path.join(SCREENS, "sign-in-busy.png"))
            # The header stays, with its mark; the account box keeps its frame.
            self.assertTrue(accent(shot.pixel(20, PAGE_TOP + 40)), "the header's blue")
            self.assertEqual(shot.pixel(*LOGO), (255, 255, 255), "the header's mark")
            self.assertGreater(shot.count(ACCOUNT_FRAME_EDGE, frame_grey), 12, "the account box's frame")
            # Nothing of the form is left: no web sign-in buttons.
            self.assertTrue(shot.flat(WEB_SIGN_IN_ROW, 4), "no QQ, RenRen or Sina Weibo button while busy")

            # Escape on the main window cancels: the form again, signed out.
            p.key("Escape")
            p.wait_for(form, what="the form after Escape")
            # The sign-in's request, given up, ends without a word.
            p.wait_until(lambda: "MobileLogin PraseJsonHead return!" in p.log_text(), timeout=30,
                         what="the cancelled sign-in's request ended")
            p.move_pointer_away()
            self.assertTrue(form(p.screenshot("signed out after the answer")))
            self.assertFalse(p.showing_main_panel(p.screenshot()))

            # Escape on the form does nothing; Enter signs in.
            p.wait_keyboard(what="the form")
            p.key("Escape")
            self.assertTrue(form(p.screenshot("Escape on the form")))
            p.key("Return")
            p.wait_signed_in()
            p.quit()

    def drag(self, p, x, y, dx, dy):
        """Presses at main-window coordinates, moves the pointer by (dx, dy)
        and lets go; returns the window's position before and after. The
        window follows once the press has reached it: the pointer creeps
        until it does, and then the window must keep the pointer where it
        was on it."""
        before = p.window_geometry()
        sx, sy = before[0] + x, before[1] + y
        pointer_to(sx, sy)
        xdo("mousedown", 1)
        try:
            step = 0
            deadline = time.monotonic() + 15
            while p.window_geometry()[:2] == before[:2]:
                if time.monotonic() > deadline:
                    raise AssertionError("the window did not follow a press at %d,%d" % (x, y))
                step += 1
                pointer_to(sx + step, sy)
                time.sleep(0.05)
            following = p.window_geometry()
            offset = (sx + step - following[0], sy - following[1])
            for k in range(1, 11):
                pointer_to(sx + step + (dx - step) * k // 10, sy + dy * k // 10)
                time.sleep(0.03)
        finally:
            xdo("mouseup", 1)
        p.wait_until(lambda: p.window_geometry()[:2] == (sx + dx - offset[0], sy + dy - offset[1]),
                     what="the window where the pointer let go of it")
        after = p.window_geometry()
        # Let go, the window stays put.
        p.move_pointer_away()
        time.sleep(0.3)
        self.assertEqual(p.window_geometry(), after, "the drag ended with the release")
        return before, after

    def test_a_press_on_the_sign_in_page_or_the_main_panel_drags_the_window(self):
        with Program("drag-pages", corner_popups=False) as p:
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            before, after = self.drag(p, *SIGN_IN_FREE_SPOT, -120, 50)
            self.assertLessEqual(abs(after[0] - (before[0] - 120)), 8, "moved left with the pointer")
            self.assertLessEqual(abs(after[1] - (before[1] + 50)), 8, "moved down with the pointer")
            self.assertTrue(p.showing_sign_in(p.screenshot("after the drag")), "a drag is no click")

            p.sign_in()
            before, after = self.drag(p, *PANEL_FREE_SPOT, 90, -30)
            self.assertLessEqual(abs(after[0] - (before[0] + 90)), 8)
            self.assertLessEqual(abs(after[1] - (before[1] - 30)), 8)
            self.assertTrue(p.showing_main_panel(p.screenshot("panel after the drag")))
            p.quit()


if __name__ == "__main__":
    unittest.main()
