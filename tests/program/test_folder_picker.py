"""The record-folder picker of the settings page opens from the row's text as
from its "›", over the main window, whole on the screen, at the folder in
use, and its 确定 keeps that folder; closing it leaves no toolkit complaint
(tarvo_program.py)."""

import glob
import os
import time
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
from test_pages import account_centre, drawn, page
from test_windows import WindowChecks

RECORD_FOLDER_ROW_ICON = (290, 533)  # the settings page's "录音文件路径" row, its arrow
RECORD_FOLDER_ROW_TEXT = (60, 533)   # the same row, its words
PICKER_OK_FROM_RIGHT = (40, 24)      # the folder picker's 确定, from its bottom-right corner


class FolderPicker(WindowChecks, unittest.TestCase):
    def test_record_folder_picker_opens_over_the_main_window_at_the_folder_in_use(self):
        # The operator's pop-ups would stack up over the settings page's foot.
        with Program("folder-picker", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre")
            p.click(PAGE_RECT[0] + 160, PAGE_RECT[1] + 44 * 3 + 22)  # the account centre's "系统设置"
            p.move_pointer_away()
            p.wait_for(lambda s: not account_centre(s) and drawn(s, page(0, 40, 320, 300)), what="the settings page")
            folder = self.record_path(p)
            self.assertTrue(folder)
            # The row's words open it too; Escape closes it without a choice.
            before = {w[0] for w in p.windows()}
            p.click(*RECORD_FOLDER_ROW_TEXT)
            picker = p.wait_until(lambda: next((w for w in p.popups() if w[0] not in before and w[4] > 200 and
                                                w[5] == "请选择文件夹"), None), what="the folder picker from the words")
            p.wait_keyboard(picker[0], what="the folder picker")
            p.key("Escape")
            p.wait_until(lambda: picker[0] not in {w[0] for w in p.windows()}, what="the picker closed by Escape")
            self.assertEqual(os.path.normpath(self.record_path(p)), os.path.normpath(folder))

            before = {w[0] for w in p.windows()}
            p.click(*RECORD_FOLDER_ROW_ICON)
            # Told by its title: a bubble of the sign-in may come up meanwhile.
            picker = p.wait_until(lambda: next((w for w in p.popups() if w[0] not in before and w[4] > 200 and
                                                w[5] == "请选择文件夹"), None), what="the folder picker")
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


if __name__ == "__main__":
    unittest.main()
