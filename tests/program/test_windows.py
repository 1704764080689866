"""Windows that block, stack and paint: a message box blocks the main window
and stays above it, whatever raises the main window; the quit box stays on
top when the notice bubble closes and raises the main window, and quitting
through it leaves no toolkit complaint; the notice bubble and the information
pop-up both stay in sight at the desktop's corner and each closes
(test_tray_tips.py and test_folder_picker.py hold the tip bar's and the
folder picker's paths).

Every screenshot is also checked for unpainted (pure black) areas and every
run for the toolkit's criticals and warnings (tarvo_program.py)."""

import os
import time
import unittest

from tarvo_program import PAGE_RECT, TABS, TITLE_BUTTONS, Program
from test_calls import CALL_BUTTON

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
MSGBOX_SIZE = (269, 183)
MSGBOX_OK = (134, 141)          # its single OK button, in the box
BUBBLE_SIZE = (306, 227)        # the notice bubble of the double's "系统公告"
BUBBLE_CLOSE = (291, 12)        # its close button, in the bubble
INFO_SIZE = (406, 303)          # the information pop-up (a 400 x 300 page)
INFO_CLOSE = (389, 16)          # its close button, in the pop-up
TIP_BAR_SIZE = (319, 20)
# The dial tab, drawn selected while the dial page shows, and the dial page's
# number box (the keypad below may be covered by the corner's pop-ups).
DIAL_TAB_AND_BOX = [(0, 95, 54, 54), (PAGE_RECT[0], PAGE_RECT[1], PAGE_RECT[2], 60)]


def changed(a, b):
    return sum(a.differs(b, rect) for rect in DIAL_TAB_AND_BOX)


def overlap(a, b):
    """True when two (x, y, w, h) rectangles share any pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class WindowChecks:
    """What the window tests share (mixed into their test cases)."""

    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def window_of_size(self, p, size, what, timeout=30):
        return p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == size), None),
                            timeout=timeout, what=what)

    def close_information_pop_up(self, p):
        """The information pop-up comes up over the corner of the desktop,
        where the main window's lower part may lie: it goes first."""
        info = self.window_of_size(p, INFO_SIZE, "the information pop-up")
        p.click_screen(info[1] + INFO_CLOSE[0], info[2] + INFO_CLOSE[1])
        p.wait_until(lambda: info[0] not in {w[0] for w in p.windows()}, what="the information pop-up closed")

    def on_top(self, p, box, reference, what):
        """The box's pixels on the screen are still those it showed: nothing
        covers it."""
        _, x, y, w, h, _ = box
        now = p.screenshot_root(what).crop((x, y, w, h))
        self.assertLess(now.differs(reference, (0, 0, w, h)), w * h // 50, what)


class Windows(WindowChecks, unittest.TestCase):
    def test_message_box_blocks_the_main_window_and_stays_above_it(self):
        # The operator's corner pop-ups would stack up over the call button.
        with Program("modal-box", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["dial"])
            p.click(*CALL_BUTTON)  # nothing typed: the box says so
            box = self.window_of_size(p, MSGBOX_SIZE, "the message box")
            _, bx, by, bw, bh, _ = box
            shown = p.wait_for(lambda s: True, what="the box up")
            drawn = p.screenshot_root("message box").crop((bx, by, bw, bh))
            self.save(drawn, "message-box")
            self.assertTrue(p.has_keyboard(box[0]), "the box takes the keyboard")

            # A click on a tab behind the box changes nothing, and the box
            # stays above the main window it was clicked on.
            p.click(*TABS["contacts"])
            after = p.screenshot("after a click behind the box")
            self.assertLess(changed(after, shown), 100, "the page did not change under the box")
            self.on_top(p, box, drawn, "the box above the clicked main window")
            self.assertTrue(p.has_keyboard(box[0]), "the keyboard stays with the box")

            # Restoring the main window from outside (a second start brings it
            # to the front) leaves the box on top too.
            self.assertEqual(p.second_start(), 0)
            time.sleep(1)
            self.on_top(p, box, drawn, "the box above the main window brought forward")

            p.click_screen(bx + MSGBOX_OK[0], by + MSGBOX_OK[1])
            p.wait_until(lambda: box[0] not in {w[0] for w in p.windows()}, what="the box closed")
            # Now the main window takes clicks again.
            before = p.screenshot("box closed")
            p.click(*TABS["contacts"])
            p.wait_for(lambda s: changed(s, before) > 500, what="the contacts page")
            p.quit()

    def test_quit_box_stays_on_top_when_the_bubble_raises_the_main_window(self):
        with Program("quit-box") as p:
            p.sign_in()
            bubble = self.window_of_size(p, BUBBLE_SIZE, "the notice bubble")
            p.click(*TITLE_BUTTONS["close"], settle=0.5)
            box = p.wait_until(p.quit_box, what="the quit box")
            _, qx, qy, qw, qh, _ = box
            drawn = p.screenshot_root("quit box").crop((qx, qy, qw, qh))
            self.save(drawn, "quit-box-modal")

            # Closing the bubble restores and raises the main window: the quit
            # box stays above it, with the keyboard.
            _, bx, by, _, _, _ = bubble
            p.click_screen(bx + BUBBLE_CLOSE[0], by + BUBBLE_CLOSE[1], settle=1.0)
            p.wait_until(lambda: bubble[0] not in {w[0] for w in p.windows()}, what="the bubble closed")
            self.on_top(p, box, drawn, "the quit box above the raised main window")
            p.wait_keyboard(box[0], what="the quit box")

            # Quitting through it ends the program with nothing used after it
            # was destroyed (the toolkit would complain in the output).
            p.answer_quit_box(box)
            self.assertIsNotNone(p.wait_exit(30), "the program ended")
            self.assertEqual(p.toolkit_report(), "")
            p.stop(check=True)

    def test_bubble_and_information_pop_up_both_show_and_close(self):
        with Program("corner") as p:
            p.sign_in()
            bubble = self.window_of_size(p, BUBBLE_SIZE, "the notice bubble")
            info = self.window_of_size(p, INFO_SIZE, "the information pop-up")
            bubble = next((w for w in p.popups() if w[0] == bubble[0]), None)
            self.assertIsNotNone(bubble, "the bubble is still up when the information pop-up comes")
            self.assertFalse(overlap(bubble[1:5], info[1:5]), "neither covers the other: %s %s" % (bubble, info))
            screen = p.screenshot_root("bubble and information pop-up")
            if SCREENS:
                left, top = min(bubble[1], info[1]), min(bubble[2], info[2])
                self.save(screen.crop((left, top, 1280 - left, 1024 - top)), "corner-pop-ups")

            # The information pop-up has a close button of its own.
            _, ix, iy, _, _, _ = info
            p.click_screen(ix + INFO_CLOSE[0], iy + INFO_CLOSE[1])
            p.wait_until(lambda: info[0] not in {w[0] for w in p.windows()}, what="the information pop-up closed")
            _, bx, by, _, _, _ = bubble
            p.click_screen(bx + BUBBLE_CLOSE[0], by + BUBBLE_CLOSE[1])
            p.wait_until(lambda: bubble[0] not in {w[0] for w in p.windows()}, what="the bubble closed")
            p.quit()


if __name__ == "__main__":
    unittest.main()
