"""Faults the user is told of, in the whole program: settings files of random
bytes are kept aside under names that say so and made anew, a contact saved
into a documents folder that cannot be written keeps its editor open with a
word, and a web link that no browser on the machine can open is told, with
the reason in log.log.

With TARVO_PROGRAM_SCREENS=DIR the boxes are saved there."""

import os
import unittest
from unittest import mock

from tarvo_program import PAGE_RECT, TABS, Program
from test_pages import at
from test_stores import answer_message_box, message_boxes

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
ACCOUNT_CENTRE_LINK = (186 + 26, 36 + 34 + 10)  # the main panel's "账户中心"
ADD_CONTACT = at(260, 26)
SAVE_CONTACT = at(282, 17)
RANDOM_BYTES = os.urandom(4096)


def read(path):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


class ToldFaults(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def answer_box(self, p, name, timeout=30):
        answer_message_box(p, name, self.save, timeout)

    def test_settings_files_of_random_bytes_are_kept_aside_and_told(self):
        def damage(p):
            user = os.path.join(p.data_folder(), p.account["uid"])
            os.makedirs(user, mode=0o700)
            for path in (os.path.join(p.data_folder(), "system.ini"), os.path.join(user, "person.ini")):
                with open(path, "wb") as f:
                    f.write(RANDOM_BYTES)

        with Program("told-settings", before_start=damage, corner_popups=False) as p:
            system = os.path.join(p.data_folder(), "system.ini")
            person = os.path.join(p.data_folder(), p.account["uid"], "person.ini")
            # At start: system.ini.
            self.answer_box(p, "damaged-system-ini")
            with open(system + ".damaged", "rb") as f:
                self.assertEqual(f.read(), RANDOM_BYTES, "the damaged system.ini is kept as it was")

            # After signing in: person.ini.
            p.sign_in()
            self.answer_box(p, "damaged-person-ini")
            with open(person + ".damaged", "rb") as f:
                self.assertEqual(f.read(), RANDOM_BYTES, "the damaged person.ini is kept as it was")

            # The settings written since stand in new files of their own.
            for path, section in ((system, b"[system]"), (person, b"[person]")):
                text = p.wait_until(lambda: (lambda t: t if t.startswith(section) else None)(read(path)),
                                    what="a new " + path)
                self.assertNotIn(RANDOM_BYTES[:64], text)
            self.assertIn(b"msgquit=true", read(person), "the sign-in's settings are kept")
            log = p.log_text()
            self.assertIn("system.ini.damaged", log)
            self.assertIn("person.ini.damaged", log)
            self.assertEqual(message_boxes(p), [], "each file is told once")
            p.quit()

    def test_a_contact_saved_into_a_read_only_folder_is_told_and_the_editor_stays(self):
        def read_only(p):
            os.chmod(p.documents, 0o555)

        with Program("told-read-only", before_start=read_only, corner_popups=False, file_override=False) as p:
            try:
                # Told at start: the data folder cannot be written.
                self.answer_box(p, "unwritable-folder")
                p.sign_in()
                panel = p.screenshot("main-panel")
                p.click(*TABS["contacts"])
                p.move_pointer_away()
                before = p.wait_for(lambda s: s.differs(panel, PAGE_RECT) > 2000, what="the contacts page")
                p.click(*ADD_CONTACT)
                p.move_pointer_away()
                p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the contact editor")
                p.wait_keyboard(what="the main window with the contact editor")
                p.type("Read Only")
                p.key("Tab")
                p.type("13812345678")
                editor = p.screenshot("editor-filled")
                p.click(*SAVE_CONTACT)
                p.move_pointer_away()
                self.answer_box(p, "contact-not-saved", timeout=15)
                # The editor is still there with what was typed.
                shot = p.wait_for(lambda s: s.differs(editor, PAGE_RECT) < 200, what="the editor with the typing")
                self.save(shot, "contact-editor-after-failed-save")
                self.assertEqual(p.documents_files("**/contact.db"), [])
            finally:
                os.chmod(p.documents, 0o700)

    def test_a_link_no_browser_can_open_is_told_and_logged(self):
        # No browser on this machine, whatever the desktop would otherwise find.
        with mock.patch.dict(os.environ, {"BROWSER": "/nonexistent/browser"}), \
                Program("told-link", corner_popups=False) as p:
            p.sign_in()
            p.click(*ACCOUNT_CENTRE_LINK)
            p.move_pointer_away()
            self.answer_box(p, "link-not-opened")
            log = p.wait_until(lambda: (lambda t: t if "打不开网页" in t else None)(p.log_text()),
                               what="the log's line")
            line = next(l for l in log.splitlines() if "打不开网页" in l)
            self.assertIn("/quickLogin.act", line)
            self.assertIn("xdg-open", line, "the log says why")
            self.assertNotIn(p.account["uid"] + "&", line, "no value of the address reaches the log")
            p.quit()


if __name__ == "__main__":
    unittest.main()
