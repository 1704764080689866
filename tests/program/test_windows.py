"""Windows that block, stack and paint: a message box blocks the main window
and stays above it, whatever raises the main window; the quit box stays on
top when the notice bubble closes and raises the main window, and quitting
through it leaves no toolkit complaint; the notice bubble and the information
pop-up both stay in sight at the desktop's corner and each closes; a call's
status reaches the tip bar while the main window sits in the tray.

Every screenshot is also checked for unpainted (pure black) areas and every
run for the toolkit's criticals and warnings (tarvo_program.py)."""

import glob
import os
import time
import unittest

from tarvo_program import PAGE_RECT, TABS, TITLE_BUTTONS, Program, xdo
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
MSGBOX_SIZE = (269, 183)
MSGBOX_OK = (134, 141)          # its single OK button, in the box
BUBBLE_SIZE = (306, 227)        # the notice bubble of the double's "系统公告"
BUBBLE_CLOSE = (291, 12)        # its close button, in the bubble
INFO_SIZE = (406, 303)          # the information pop-up (a 400 x 300 page)
INFO_CLOSE = (389, 16)          # its close button, in the pop-up
TIP_BAR_SIZE = (319, 20)
RECORD_FOLDER_ROW_ICON = (290, 533)
PICKER_OK_FROM_RIGHT = (40, 24)      # the folder picker's 确定, from its bottom-right corner  # the settings page's "录音文件路径" row, its arrow
# The dial tab, drawn selected while the dial page shows, and the dial page's
# number box (the keypad below may be covered by the corner's pop-ups).
DIAL_TAB_AND_BOX = [(0, 95, 54, 54), (PAGE_RECT[0], PAGE_RECT[1], PAGE_RECT[2], 60)]


def changed(a, b):
    return sum(a.differs(b, rect) for rect in DIAL_TAB_AND_BOX)


def overlap(a, b):
    """True when two (x, y, w, h) rectangles share any pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class Windows(unittest.TestCase):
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

    def test_message_box_blocks_the_main_window_and_stays_above_it(self):
        with Program("modal-box") as p:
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

    def test_record_folder_picker_opens_over_the_main_window_at_the_folder_in_use(self):
        with Program("folder-picker") as p:
            p.sign_in()
            self.close_information_pop_up(p)
            p.click(*TABS["mine"])
            p.move_pointer_away()
            time.sleep(1)
            p.click(PAGE_RECT[0] + 160, PAGE_RECT[1] + 44 * 3 + 22)  # the account centre's "系统设置"
            p.move_pointer_away()
            time.sleep(1)
            folder = self.record_path(p)
            self.assertTrue(folder)
            before = {w[0] for w in p.windows()}
            p.click(*RECORD_FOLDER_ROW_ICON)
            picker = p.wait_until(lambda: next((w for w in p.popups() if w[0] not in before and w[4] > 200), None),
                                  what="the folder picker")
            time.sleep(1)  # the picker keeps itself on the screen once drawn
            _, x, y, w, h = (picker[0], *p.window_geometry(picker[0]))
            main = p.window_geometry()
            centre = (x + w // 2, y + h // 2)
            self.assertTrue(main[0] <= centre[0] < main[0] + main[2] and main[1] <= centre[1] < main[1] + main[3],
                            "the picker opens over the main window: %s over %s" % (picker, main))
            shot = p.screenshot_root("folder picker")
            self.save(shot.crop((min(x, main[0]), min(y, main[1]), max(x + w, main[0] + main[2]) - min(x, main[0]),
                                 max(y + h, main[1] + main[3]) - min(y, main[1]))), "folder-picker")
            self.assertLessEqual(x + w, 1280, "the whole picker is on the screen, its buttons too")
            # Accepted as it opens (its 确定, right of 取消 at its bottom-right
            # corner), it keeps the folder in use.
            p.click_screen(x + w - PICKER_OK_FROM_RIGHT[0], y + h - PICKER_OK_FROM_RIGHT[1], settle=1.0)
            p.wait_until(lambda: picker[0] not in {w[0] for w in p.windows()}, what="the picker closed")
            self.assertEqual(os.path.normpath(self.record_path(p)), os.path.normpath(folder))
            p.quit()

    @staticmethod
    def record_path(p):
        for path in p.documents_files("**/person.ini") + glob.glob(os.path.join(p.app_dir, "**", "person.ini"),
                                                                    recursive=True):
            with open(path, "rb") as f:
                for line in f.read().decode("gbk", "replace").splitlines():
                    if line.startswith("recordpath="):
                        return line.split("=", 1)[1].strip()
        return None

    def test_call_status_reaches_the_tip_bar_while_the_main_window_is_in_the_tray(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("tray-tips") as p:
            p.sign_in()
            main = p.window
            self.close_information_pop_up(p)
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.2)
            # The bar shows the double's notice on the dial page.
            bar = self.window_of_size(p, TIP_BAR_SIZE, "the tip bar with the notice")
            notice = p.screenshot_root("tip bar before").crop(bar[1:5])
            before = len(call_events(p))
            # The far end rings for a second before it answers: the window
            # goes to the tray meanwhile.
            p.click(*CALL_BUTTON, settle=0.05, hover=0.05)
            p.click(*TITLE_BUTTONS["mini"], settle=0.1, hover=0.05)
            p.wait_until(lambda: main not in {w[0] for w in p.windows()}, what="the main window in the tray")
            answered = p.wait_until(lambda: [t for t, c in call_events(p)[before:] if c == 2302], timeout=20,
                                    what="the call answered")
            self.assertTrue(answered)
            self.assertFalse([w for w in p.windows() if tuple(w[3:5]) == TIP_BAR_SIZE],
                             "the tip bar stays hidden with the main window")
            time.sleep(4)  # longer than a tip's three seconds on a visible bar

            # Brought back, the main window shows the status on its tip bar,
            # above the main window, for its three seconds; then the notice.
            self.assertEqual(p.second_start(), 0)
            _, tx, ty, tw, th, _ = bar
            status = p.wait_until(lambda: (lambda s: s if s.differs(notice, (0, 0, tw, th)) > 30 else None)(
                p.screenshot_root("tip bar").crop((tx, ty, tw, th))), timeout=3, interval=0.1,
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
