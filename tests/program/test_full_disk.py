"""A documents folder whose disk fills while the program runs (a 2 MB file
system of the program's own, filled up after the sign-in): a setting switched
on the settings page that cannot be written is told in a message box and the
switch stays off; 开始录音 in a call tells the call panel that it cannot
record, stays 开始录音 and leaves no empty recording files behind, and the
message box follows once the call is over."""

import errno
import os
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
from test_accounts import person
from test_calls import CALL_BUTTON, KEYS, RECORD_BUTTON, SoundServer
from test_pages import account_centre, drawn, page
from test_stores import answer_message_box, message_boxes

AUTO_RECORD_SWITCH = (292, 489)                    # the settings page's "启动自动录音" row, its switch
AUTO_RECORD_SWITCH_RECT = (272, 477, 40, 24)
RECORD_BUTTON_RECT = (RECORD_BUTTON[0] - 36, RECORD_BUTTON[1] - 9, 72, 18)
NOTICE_RECT = (10, 262, 300, 22)                   # the call panel's red notice line

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")


def fill(folder):
    """Writes a file into folder until its disk is full."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        block = b"\0" * 65536
        while True:
            try:
                f.write(block)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                block = block[:len(block) // 2]
                if not block:
                    return


def reddish(shot, rect):
    return shot.count(rect, lambda c: c[0] > 150 and c[1] < 100 and c[2] < 100)


def switched_on(shot):
    """How much of the 启动自动录音 switch is the blue of a switch turned on."""
    return shot.count(AUTO_RECORD_SWITCH_RECT, lambda c: c[2] > 200 and c[0] < 120)


def recordings(p):
    return [f for f in p.documents_files("**/*") if f.endswith((".wav", ".pcm"))]


class FullDisk(unittest.TestCase):
    def setUp(self):
        self.sound = SoundServer()
        self.addCleanup(self.sound.stop)

    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    @unittest.skipUnless(os.geteuid() == 0, "a file system of the program's own needs root (mount)")
    def test_a_setting_and_a_recording_that_cannot_be_written_are_told(self):
        with Program("full-disk", documents_disk="2m", corner_popups=False) as p:
            uid = p.account["uid"]
            p.sign_in()
            # What the sign-in writes into the settings is in (the balance last).
            p.wait_until(lambda: all(person(p, uid).get(k) for k in ("recordpath", "msgquit", "money")),
                         timeout=30, what="the user's settings written")
            fill(p.documents_view())

            # The settings page: 启动自动录音 switched on. The first setting
            # that cannot be written is told, the program's own (the account
            # centre writes some) or the user's.
            told = []

            def showing(check, label):
                while message_boxes(p):
                    answer_message_box(p, "setting-not-written", self.save)
                    told.append(label)
                shot = p.screenshot(label)
                return shot if check(shot) else None

            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_until(lambda: showing(account_centre, "account centre"), what="the account centre")

            def settings_page():
                # A box that came first took the click: the click again.
                shot = showing(lambda s: True, "settings page")
                if account_centre(shot):
                    p.click(PAGE_RECT[0] + 160, PAGE_RECT[1] + 44 * 3 + 22)  # the account centre's "系统设置"
                    p.move_pointer_away()
                    return None
                return shot if drawn(shot, page(0, 40, 320, 300)) else None

            before = p.wait_until(settings_page, what="the settings page", interval=1)
            self.assertFalse(message_boxes(p))
            p.click(*AUTO_RECORD_SWITCH)
            if not told:
                answer_message_box(p, "setting-not-written", self.save)
            p.move_pointer_away()
            after = p.screenshot("settings after the switch")
            self.assertLess(switched_on(before), 20)
            self.assertLess(switched_on(after), 20, "the switch still shows off")
            self.assertNotEqual(person(p, uid).get("autorecord"), "true")

            # A call: 开始录音 cannot record.
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            sip = len(p.sip()["messages"])
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(m["dir"] == "from_client" and m["first_line"].startswith("ACK ")
                                     for m in p.sip(sip)["messages"]), timeout=30, what="the call answered")
            p.move_pointer_away()
            button = p.wait_for(lambda s: drawn(s, RECORD_BUTTON_RECT, 10), what="the record button")
            p.click(*RECORD_BUTTON)
            p.move_pointer_away()
            shot = p.wait_for(lambda s: reddish(s, NOTICE_RECT) > 20, what="the panel telling it cannot record")
            self.save(shot.crop(PAGE_RECT), "recording-not-written")
            self.assertLess(shot.differs(button, RECORD_BUTTON_RECT), 5, "the button still offers 开始录音")
            self.assertEqual(message_boxes(p), [], "no box over the call panel")
            self.assertEqual(recordings(p), [])

            # Hung up: the box comes now (the history's store may tell too).
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(m["dir"] == "from_client" and m["first_line"].startswith("BYE ")
                                     for m in p.sip(sip)["messages"]), timeout=30, what="the call ended")
            answer_message_box(p, "told-after-the-call", self.save)
            while message_boxes(p):
                answer_message_box(p, "told-after-the-call-2", self.save)
            self.assertEqual(recordings(p), [])
            p.quit()


if __name__ == "__main__":
    unittest.main()
