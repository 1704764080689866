"""Links and folders that nothing on the machine can open, in the whole
program: the dial page's 资费, 更多 and 通话录音 are told as the account
centre's link is (test_told_faults.py), with the reason in log.log, but a
browser that ends badly long after it took the page is no failure to open
it; the tip bar's notice, told the same way, leaves no secret of its address
(the password's digest in its session key) in any file the program writes.

With TARVO_PROGRAM_SCREENS=DIR the boxes are saved there."""

import hashlib
import os
import shutil
import tempfile
import unittest
from unittest import mock

from tarvo_program import TABS, TIP_BAR_RECT, Program
from test_stores import answer_message_box, message_boxes
from test_told_faults import ACCOUNT_CENTRE_LINK

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
NO_BROWSER = {"BROWSER": "/nonexistent/browser"}  # whatever the desktop would otherwise find
# A browser that fails at once, or, once its folder holds "late", after a
# quarter of a minute, as one that showed the page and then ended badly.
# The desktop's opener in its generic mode waits for it and ends with its status.
FAILING_BROWSER = """#!/bin/sh
[ -e "$(dirname "$0")/late" ] && sleep 15
exit 1
"""
# The dial page's idle panel, under the keypad: (what, where, name of the
# saved box, the log's words).
IDLE_PANEL_LINKS = [("资费", (46, 605), "rates-not-opened", "打不开网页"),
                    ("更多", (274, 605), "more-not-opened", "打不开网页"),
                    ("通话录音", (198, 605), "recordings-not-opened", "打不开文件夹")]


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


class ToldLinks(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def test_the_idle_panels_links_and_recordings_folder_are_told_when_nothing_opens_them(self):
        folder = tempfile.mkdtemp(prefix="tarvo-browser-")
        self.addCleanup(shutil.rmtree, folder, True)
        browser = os.path.join(folder, "browser")
        with open(browser, "w") as f:
            f.write(FAILING_BROWSER)
        os.chmod(browser, 0o755)
        with mock.patch.dict(os.environ, {"BROWSER": browser}), Program("told-idle-panel", corner_popups=False) as p:
            p.sign_in()
            for what, place, name, words in IDLE_PANEL_LINKS:
                with self.subTest(what):
                    told = p.log_text().count(words)
                    p.click(*place)
                    p.move_pointer_away()
                    answer_message_box(p, name, self.save)
                    p.wait_until(lambda: p.log_text().count(words) > told, what="the log's line for " + what)
            folder_line = [l for l in p.log_text().splitlines() if "打不开文件夹" in l][0]
            self.assertIn("xdg-open", folder_line, "the log says why")

            # The browser took the page and ended badly later: only logged.
            open(os.path.join(folder, "late"), "w").close()
            p.click(*ACCOUNT_CENTRE_LINK)
            p.move_pointer_away()
            p.wait_until(lambda: "打开过的" in p.log_text(), timeout=60, what="the browser's late end logged")
            self.assertEqual(message_boxes(p), [], "a late end of the browser is not told")
            p.quit()

    def test_the_notice_told_unopenable_leaves_the_password_digest_in_no_file(self):
        # With the operator's notice, which the tip bar offers after sign-in;
        # its address has no query of its own.
        with mock.patch.dict(os.environ, NO_BROWSER), Program("told-notice") as p:
            digest = hashlib.md5(p.account["password"].encode()).hexdigest().encode()
            p.sign_in()
            # The notice's bubble comes with its tip; the bar shows the tip on the next page.
            p.wait_until(p.bubble, timeout=30, what="the notice's bubble")
            p.click(*TABS["history"])
            p.move_pointer_away()
            p.wait_for(lambda s: s.dark_pixels(TIP_BAR_RECT, 120) > 50, timeout=30, what="the tip bar's notice")
            p.click(TIP_BAR_RECT[0] + 100, TIP_BAR_RECT[1] + TIP_BAR_RECT[3] // 2)
            p.move_pointer_away()
            answer_message_box(p, "notice-not-opened", self.save)
            line = p.wait_until(lambda: next((l for l in p.log_text().splitlines() if "打不开网页" in l), None),
                                what="the log's line")
            self.assertIn("/notice?account&", line, "the fields follow a '?' of their own, by name only")
            self.assertIn("sessionkey", line)
            p.quit()
            # Every file of the run but the double's.
            holding = []
            for folder, _, names in os.walk(p.dir):
                if os.path.commonpath([folder, p.double_dir]) == p.double_dir:
                    continue
                for name in names:
                    if digest in read(os.path.join(folder, name)).lower():
                        holding.append(os.path.relpath(os.path.join(folder, name), p.dir))
            self.assertEqual(holding, [], "files holding the password's digest")


if __name__ == "__main__":
    unittest.main()
