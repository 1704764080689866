"""Links and folders that nothing on the machine can open, in the whole
program: the dial page's 资费, 更多 and 通话录音 are told as the account
centre's link is (test_told_faults.py), with the reason in log.log, but a
browser that ends badly long after it took the page is no failure to open
it; the tip bar's notice, told the same way, leaves no secret of its address
(the password's digest in its session key) in any file the program writes.
With no browser at all it is told at once, the QQ customer-service link as
well; during a call in a note beside the window, so the hang-up still works.

With TARVO_PROGRAM_SCREENS=DIR the boxes are saved there."""

import hashlib
import os
import shutil
import tempfile
import unittest
from unittest import mock

import time

from tarvo_program import PAGE_RECT, TABS, TIP_BAR_RECT, Program, xdo
from test_calls import SoundServer, call_events
from test_dialpad import CALL_BUTTON, KEYPAD_RECT, open_dial_pad, press
from test_pages import account_centre, at, drawn
from test_stores import MSGBOX_SIZE, answer_message_box, message_boxes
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


# The desktop's own look-up of the program for an address as slow as the
# report saw it on a busy machine (2.7-3.1 s): xdg-open finds xdg-mime on PATH.
SLOW_DESKTOP_SEARCH = """#!/bin/sh
sleep 3
exec /usr/bin/xdg-mime "$@"
"""
MORE_ROW = 5                  # the account centre's "更多"
MORE_QQ_SERVICE_ROW = 6       # the more page's "QQ客服", every brand switch on
TOLD_WITHIN_S = 0.5           # "no browser" on the screen this soon after the click


def more_page_row(row):
    """The centre of a row of the more page (a title bar, then 44-pixel rows)."""
    return at(160, 33 + 44 * row + 22)


def click_and_time_box(p, place):
    """Clicks at place and times the message box that comes up: seconds from
    the click to the box on the screen. Each poll is one cheap query, so the
    time is the program's, not the poll's."""
    p.move(*place)
    time.sleep(0.2)
    p.move(place[0] + 1, place[1])
    time.sleep(0.2)
    pid = str(p.proc.pid)
    before = set(xdo("search", "--onlyvisible", "--pid", pid, check=False).split())
    clicked = time.monotonic()
    xdo("click", 1)
    deadline = clicked + 30
    seen = set(before)
    while time.monotonic() < deadline:
        now = set(xdo("search", "--onlyvisible", "--pid", pid, check=False).split())
        came = time.monotonic()
        for wid in now - seen:
            if tuple(p.window_geometry(wid)[2:]) == MSGBOX_SIZE:
                return came - clicked
        seen |= now
        time.sleep(0.01)
    raise AssertionError("no message box after the click")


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


class ToldAtOnce(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def test_no_browser_is_told_at_once_and_the_qq_service_link_too(self):
        folder = tempfile.mkdtemp(prefix="tarvo-desktop-")
        self.addCleanup(shutil.rmtree, folder, True)
        slow = os.path.join(folder, "xdg-mime")
        with open(slow, "w") as f:
            f.write(SLOW_DESKTOP_SEARCH)
        os.chmod(slow, 0o755)
        desktop = dict(NO_BROWSER, PATH=folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        with mock.patch.dict(os.environ, desktop), Program("told-at-once", corner_popups=False) as p:
            open_dial_pad(p)
            # The idle panel's 资费: the desktop has nothing for web addresses.
            took = click_and_time_box(p, IDLE_PANEL_LINKS[0][1])
            p.move_pointer_away()
            answer_message_box(p, "rates-told-at-once", self.save)
            self.assertLess(took, TOLD_WITHIN_S, "seconds from the click to the box")
            line = p.wait_until(lambda: next((l for l in p.log_text().splitlines() if "打不开网页" in l), None),
                                what="the log's line")
            self.assertIn("xdg-open", line, "the log says why")

            # QQ客服, from the main menu and from 我的 -> 更多: nothing opens its link.
            p.choose_main_menu("QQ客服")
            p.move_pointer_away()
            answer_message_box(p, "qq-service-menu-not-opened", self.save)
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre")
            p.click(*at(160, 44 * MORE_ROW + 22))
            p.move_pointer_away()
            p.wait_for(lambda s: not account_centre(s) and drawn(s, (PAGE_RECT[0], PAGE_RECT[1] + 40, 320, 200)),
                       what="the more page")
            p.click(*more_page_row(MORE_QQ_SERVICE_ROW))
            p.move_pointer_away()
            answer_message_box(p, "qq-service-more-not-opened", self.save)
            lines = [l for l in p.log_text().splitlines() if "打不开客服链接" in l]
            self.assertEqual(len(lines), 2, "each QQ客服 told and logged")
            self.assertIn("tencent://", lines[0])
            p.quit()

    def test_a_link_that_fails_during_a_call_leaves_the_hang_up_working(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with mock.patch.dict(os.environ, NO_BROWSER), Program("told-during-call", corner_popups=False) as p:
            idle = open_dial_pad(p)
            press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20, what="the call answered")
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel")

            # 账户中心 with nothing to open it: told beside the window, over nothing of it.
            p.click(*ACCOUNT_CENTRE_LINK)
            p.move_pointer_away()
            note = p.wait_until(lambda: message_boxes(p), what="the note during the call")[0]
            gx, gy, gw, gh = p.window_geometry()
            _, nx, ny, nw, nh, _ = note
            self.assertTrue(nx + nw <= gx or nx >= gx + gw or ny + nh <= gy or ny >= gy + gh,
                            "the note %s covers nothing of the main window %s" % (note[1:5], (gx, gy, gw, gh)))
            self.save(p.screenshot_root("note during the call"), "note-during-call")

            # The hang-up button ends the call at the first click.
            p.click(*CALL_BUTTON)
            p.move_pointer_away()
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), timeout=10,
                         what="the call ended by the hang-up click")
            answer_message_box(p, "note-after-call", self.save)
            p.quit()


if __name__ == "__main__":
    unittest.main()
