"""A call's status reaches the tip bar while the main window sits in the
tray: the bar shows it once the window is back, for its three seconds.

The pop-ups of the sign-in go first, as a user closes them: a notice bubble
that closes by its timer brings the main window back from the tray (and the
tip bar with it), whenever that falls."""

import time
import unittest

from tarvo_program import TABS, TITLE_BUTTONS, Program, xdo
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events
from test_windows import TIP_BAR_SIZE, WindowChecks


class TrayTips(WindowChecks, unittest.TestCase):
    def test_call_status_reaches_the_tip_bar_while_the_main_window_is_in_the_tray(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("tray-tips") as p:
            p.sign_in()
            main = p.window
            p.close_bubbles()
            p.close_information_pop_up()
            p.wait_registered()
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.2)
            # The bar shows the double's notice on the dial page.
            bar = self.window_of_size(p, TIP_BAR_SIZE, "the tip bar with the notice")
            notice = p.screenshot_root("tip bar before").crop(bar[1:5])
            before = len(call_events(p))
            # The far end rings for a second before it answers: the window
            # goes to the tray meanwhile. Both clicks in one go, so that they
            # wait together in the program's input, whatever the machine does
            # in between; the call's status events come after them.
            cx, cy = p.to_screen(*CALL_BUTTON)
            mx, my = p.to_screen(*TITLE_BUTTONS["mini"])
            xdo("mousemove", "--sync", cx, cy, "click", 1, "mousemove", "--sync", mx, my, "click", 1)
            p.wait_until(lambda: main not in {w[0] for w in p.windows()}, what="the main window in the tray")
            answered = p.wait_until(lambda: [t for t, c in call_events(p)[before:] if c == 2302], timeout=20,
                                    what="the call answered")
            self.assertTrue(answered)
            shown = p.windows()
            self.assertNotIn(main, [w[0] for w in shown], "the main window stays in the tray")
            self.assertFalse([w for w in shown if tuple(w[3:5]) == TIP_BAR_SIZE],
                             "the tip bar stays hidden with the main window")
            time.sleep(4)  # longer than a tip's three seconds on a visible bar

            # Brought back, the main window shows the status on its tip bar,
            # above the main window, for its three seconds; then the notice.
            self.assertEqual(p.second_start(), 0)
            _, tx, ty, tw, th, _ = bar
            status = p.wait_until(lambda: (lambda s: s if s.differs(notice, (0, 0, tw, th)) > 30 else None)(
                p.screenshot_root("tip bar").crop((tx, ty, tw, th))), timeout=6, interval=0.1,
                what="the call's status on the tip bar")
            self.save(status, "tip-bar-call-status")
            self.assertGreater(status.dark_pixels((30, 1, 258, 18), 140), 20, "the status is written on the bar")
            gx, gy, _, _ = p.window_geometry()
            self.assertEqual((tx, ty), (gx + 1, gy + 149), "the bar sits under the tabs")
            p.wait_until(lambda: p.screenshot_root("tip bar after").crop((tx, ty, tw, th)).differs(
                notice, (0, 0, tw, th)) <= 30, timeout=10, what="the notice back after three seconds")

            p.click(*CALL_BUTTON)  # hang up
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), what="the call ended")
            p.quit()


if __name__ == "__main__":
    unittest.main()
