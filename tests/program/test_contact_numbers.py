"""Numbers in the contact editor, in the whole program against the double: a
downloaded contact whose mobile number carries a '+' (and came with spaces
and dashes the store strips) opens with that number in its box, and can be
renamed: the change is saved and the row keeps its numbers; mobile numbers of
any digits (a country code, an 888 number) are taken as they are.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import os
import sqlite3
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
from test_pages import at, drawn, page
from test_stores import message_boxes

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
SYNC_BUTTON = (73, 151)   # the contact-sync prompt's sync button, in the prompt
FIRST_ROW_HEAD = at(26, 88 + 7 + 16)  # the head image of the contact list's first row
NAME_BOX = at(198, 74)    # the contact editor's name box
ADD_CONTACT = at(260, 26)
SAVE = at(282, 17)        # the contact editor's "保存"

# Sorts before the built-in contacts, so it is the list's first row.
PLUS = {"nickname": "APlusMobile", "mobileGeneral": ["+86 139 1234 5678"], "phoneHome": ["010-8888 0000"],
        "qqGeneral": [], "emailGeneral": [], "company": "", "remark": ""}


def contact_rows(p):
    """{nickname: (id, mobile, fixphone)} of the user's own contacts in contact.db."""
    out = {}
    for path in p.documents_files("**/contact.db"):
        try:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=2) as db:
                for row in db.execute("SELECT id, nickname, mobile, fixphone FROM Contact WHERE usergroup = 'normal'"):
                    out[row[1]] = (row[0], row[2], row[3])
        except sqlite3.Error:
            continue
    return out


class ContactNumbers(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def download(self, p):
        """Downloads the double's contacts through the tip bar and its prompt."""
        prompt = p.open_contact_sync_prompt()
        p.click_screen(prompt[1] + SYNC_BUTTON[0], prompt[2] + SYNC_BUTTON[1])
        return p.wait_until(lambda: contact_rows(p).get(PLUS["nickname"]), timeout=30,
                            what="the downloaded contact in contact.db")

    def open_editor(self, p, click):
        p.click(*TABS["contacts"])
        p.move_pointer_away()
        listed = p.wait_for(lambda s: drawn(s, page(0, 88, 286, 46)), what="the contact list")
        p.click(*click)
        p.move_pointer_away()
        shot = p.wait_for(lambda s: s.differs(listed, PAGE_RECT) > 2000, what="the contact editor")
        p.wait_keyboard(what="the main window with the contact editor")
        return shot

    def saved_or_refused(self, p, name):
        """Presses save; waits for the row of that name or a message box."""
        p.click(*SAVE)
        p.move_pointer_away()
        return p.wait_until(lambda: (name in contact_rows(p) and "saved") or (message_boxes(p) and "refused"),
                            timeout=15, what="the save of %s stored or refused" % name)

    def test_a_name_change_keeps_a_plus_number_and_any_digits_are_a_mobile_number(self):
        with Program("contact-numbers", corner_popups=False) as p:
            p.control.post("/knobs", {"answers": {
                "/contacts/info": {"result": 0, "contactnum": "1"},
                "/contacts/down": {"result": 0, "contactlist": [PLUS]}}})
            p.sign_in()
            row_id, mobile, fixphone = self.download(p)
            self.assertEqual((mobile, fixphone), ("+8613912345678", "01088880000"))

            # Only the name changes: the numbers shown are the stored ones, and
            # the renamed contact keeps them in its own row.
            editor = self.open_editor(p, FIRST_ROW_HEAD)
            self.save(editor, "contact-numbers-plus-mobile")
            p.click(*NAME_BOX)
            p.key("End")
            p.type("X")
            renamed = PLUS["nickname"] + "X"
            self.assertEqual(self.saved_or_refused(p, renamed), "saved")
            rows = contact_rows(p)
            self.assertNotIn(PLUS["nickname"], rows)
            self.assertEqual(rows[renamed], (row_id, "+8613912345678", "01088880000"))

            # Typed mobile numbers of any digits are stored as they are.
            for name, number in (("Lucky", "18888888888"), ("Country", "8613800138000")):
                self.open_editor(p, ADD_CONTACT)
                p.type(name)
                p.key("Tab")
                p.type(number)
                self.assertEqual(self.saved_or_refused(p, name), "saved", "%s %s refused" % (name, number))
                self.assertEqual(contact_rows(p)[name][1:], (number, ""))
            p.quit()


if __name__ == "__main__":
    unittest.main()
