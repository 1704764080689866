"""Damaged stores in the whole program: a contact store and a login store of
random bytes (or cut to nothing), left in the documents folder before the first start. The user
is told of each in a message box, the damaged files stay beside the new
stores under names that say so, a call made afterwards is in the history and
the sign-in is remembered again."""

import os
import sqlite3
import unittest

from tarvo_program import TABS, Program
from test_calls import CALL_BUTTON, KEYS, SoundServer, call_events, history

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
MSGBOX_SIZE = (269, 183)
MSGBOX_OK = (134, 141)      # the OK button, in the box
MSGBOX_TEXT = (20, 60, 224, 60)


def message_boxes(p):
    return [w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE]


def answer_message_box(p, name, save, timeout=30):
    """Waits for a message box, checks it has words, hands its picture to
    save(shot, name) and presses its OK button."""
    box = p.wait_until(lambda: message_boxes(p), timeout=timeout, what="the message box (%s)" % name)[0]
    _, bx, by, bw, bh, _ = box
    # Mapped comes before painted: the box is read once its words are on it.
    shot = p.wait_until(lambda: (lambda s: s if s.dark_pixels(MSGBOX_TEXT, 120) > 300 else None)(
        p.screenshot_root(name).crop((bx, by, bw, bh))), timeout=10, what="the box's words (%s)" % name)
    save(shot, name)
    p.click_screen(bx + MSGBOX_OK[0], by + MSGBOX_OK[1])
    p.wait_until(lambda: box[0] not in {w[0] for w in p.popups()}, what="the box closed (%s)" % name)


RANDOM_BYTES = os.urandom(8192)


class Stores(unittest.TestCase):
    def setUp(self):
        self.sound = SoundServer()
        self.addCleanup(self.sound.stop)

    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def answer_box(self, p, name):
        answer_message_box(p, name, self.save)

    def test_damaged_stores_are_told_kept_aside_and_made_anew(self):
        def damage(p):
            data = p.data_folder()
            user = os.path.join(data, p.account["uid"])
            os.makedirs(user, mode=0o700)
            for path in (os.path.join(data, "logininfo.db"), os.path.join(user, "contact.db")):
                with open(path, "wb") as f:
                    f.write(RANDOM_BYTES)

        with Program("stores", before_start=damage, corner_popups=False) as p:
            data = p.data_folder()
            contact = os.path.join(data, p.account["uid"], "contact.db")
            login = os.path.join(data, "logininfo.db")

            # At start: the login store.
            self.answer_box(p, "damaged-login-store")
            with open(login + ".damaged", "rb") as f:
                self.assertEqual(f.read(), RANDOM_BYTES, "the damaged login store is kept as it was")

            # After signing in: the contact store.
            p.sign_in()
            self.answer_box(p, "damaged-contact-store")
            with open(contact + ".damaged", "rb") as f:
                self.assertEqual(f.read(), RANDOM_BYTES, "the damaged contact store is kept as it was")

            # A call made now is in the new store and on the history page.
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20, what="the call answered")
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), what="the call ended")
            rows = p.wait_until(lambda: history(p) or None, what="the history row")
            self.assertEqual(rows[-1][0], "8801")
            p.click(*TABS["history"])
            p.move_pointer_away()
            shot = p.screenshot("history")
            self.save(shot, "history-after-damage")
            self.assertGreater(shot.dark_pixels((0, 230, 320, 40), 120), 100, "the call's row is on the page")

            # The sign-in is remembered again in the new login store.
            with sqlite3.connect(login) as db:
                accounts = [r[0] for r in db.execute("SELECT account FROM LoginInfo")]
            self.assertIn(p.account["uid"], accounts)
            p.quit()

    def test_emptied_stores_are_told_and_kept_aside(self):
        # Stores the program made before hold its tables: cut to nothing (a
        # crash, a full disk), they are damaged, not new.
        def empty(p):
            data = p.data_folder()
            user = os.path.join(data, p.account["uid"])
            os.makedirs(user, mode=0o700)
            for path in (os.path.join(data, "logininfo.db"), os.path.join(user, "contact.db")):
                open(path, "wb").close()

        with Program("stores-emptied", before_start=empty, corner_popups=False) as p:
            data = p.data_folder()
            self.answer_box(p, "emptied-login-store")
            p.sign_in()
            self.answer_box(p, "emptied-contact-store")
            for path in (os.path.join(data, "logininfo.db"), os.path.join(data, p.account["uid"], "contact.db")):
                self.assertEqual(os.path.getsize(path + ".damaged"), 0, "the emptied file is kept aside")
                with sqlite3.connect(path) as db:
                    self.assertTrue(db.execute("SELECT name FROM sqlite_master").fetchall(), "a new store")
            p.quit()


if __name__ == "__main__":
    unittest.main()
