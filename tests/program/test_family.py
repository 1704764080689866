"""The account's credits and family numbers as a user meets them: signed in,
the family tab shows the numbers the service holds, and its + (which asks for
credits) opens the family-number form; a number typed there reaches the
service and joins the tab. The demo account holds 320 credits and one family
number, with room for a second. The form names the count the service allows
and the service refuses one more. Calls to family numbers keep their history
rows, under the family number, when the contacts whose ids the family rows
share are renamed or deleted.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import os
import sqlite3
import time
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
from test_accounts import sign_out
from test_calls import CALL_BUTTON, SoundServer, call_events, rest_click
from test_forms import MSGBOX_SIZE, close_box, message_box
from test_pages import at, blue, drawn, page

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")

FAMILY_TAB = at(128, 70)        # the contacts page's "亲情号" tab
ALL_TAB = at(48, 70)            # its "全部" tab
ADD_FAMILY = at(292, 26)        # its + (shown on the family tab)
FAMILY_ROWS = page(0, 88, 286, 374)
FORM_NAME = at(198, 80)         # the family-number form's name box
FORM_NUMBER = at(198, 136)      # its number box
FORM_SAVE = at(282, 17)         # "保存"
FORM_BACK = at(20, 17)          # the form's back arrow
FORM_LIMIT = page(24, 236, 272, 60)  # the form's explanation, which names how many numbers an account may hold
ROW_HEIGHT = 46
ADD_CONTACT = at(260, 26)       # the contacts page's + (on the contacts tab)
EDITOR_NAME = at(198, 74)       # the contact editor's name box
EDITOR_SAVE = at(282, 17)
HISTORY_FIRST_STATUS = at(18, 52 + 15)  # the history page's first row: its status icon


def save(shot, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        shot.save_png(os.path.join(SCREENS, name + ".png"))


def store_rows(p, sql):
    """Rows of the user's contact.db ([] when it cannot be read); texts decoded."""
    for path in p.documents_files("**/contact.db"):
        try:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=2) as db:
                rows = db.execute(sql).fetchall()
        except sqlite3.Error:
            continue
        return [tuple(v.decode("gbk") if isinstance(v, bytes) else v for v in r) for r in rows]
    return []


def row_centre(i, x):
    """A point of list row i on the contacts page (both tabs), in main-window coordinates."""
    return at(x, 88 + ROW_HEIGHT * i + 26)


def family_numbers(p):
    """The numbers of the user's Family table, in row order ([] when none can be read)."""
    for path in p.documents_files("**/contact.db"):
        try:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=2) as db:
                rows = db.execute("SELECT phonenumber FROM Family ORDER BY id").fetchall()
        except sqlite3.Error:
            continue
        return [r[0].decode("gbk") if isinstance(r[0], bytes) else r[0] for r in rows]
    return []


def rows_drawn(shot):
    """How many family rows the list shows: a row draws its name and number at
    its left and its two blue call buttons at its right; the empty list draws
    only its two grey centred lines."""
    count = 0
    for i in range(FAMILY_ROWS[3] // ROW_HEIGHT):
        top = FAMILY_ROWS[1] + i * ROW_HEIGHT
        if drawn(shot, (48, top + 4, 90, 38), 20) and shot.count((190, top + 4, 80, 36), blue) >= 30:
            count += 1
        else:
            break
    return count


class Family(unittest.TestCase):
    def test_the_family_tab_shows_the_services_number_and_adds_one_with_its_plus(self):
        with Program("family", corner_popups=False) as p:
            p.sign_in()
            # The session asks the service for the credits and the family numbers.
            p.wait_until(lambda: p.requests("/user/credits") and p.requests("/fn/query"), timeout=30,
                         what="the credits and family numbers asked for")
            p.wait_until(lambda: family_numbers(p) == ["13900000002"], timeout=15,
                         what="the service's family number stored")

            p.click(*TABS["contacts"])
            p.move_pointer_away()
            p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            p.click(*FAMILY_TAB)
            p.move_pointer_away()
            tab = p.wait_for(lambda s: rows_drawn(s) == 1, what="the family tab with the service's number")

            # The + needs credits: with the account's 320 it opens the form, not the recharge question.
            p.click(*ADD_FAMILY)
            p.move_pointer_away()
            form = p.wait_for(lambda s: s.differs(tab, PAGE_RECT) > 2000, what="the family-number form")
            self.assertFalse([w for w in p.popups() if tuple(w[3:5]) == MSGBOX_SIZE],
                             "the + asked for credits the account has")
            p.click(*FORM_NAME)
            p.type("Grandma")
            p.click(*FORM_NUMBER)
            p.type("13900000005")
            p.click(*FORM_SAVE)
            close_box(p)  # "亲情号添加成功"
            added = p.requests("/fn/add")
            self.assertEqual(len(added), 1)
            self.assertEqual(added[0]["params"]["data"], "number=13900000005")
            p.wait_until(lambda: family_numbers(p) == ["13900000002", "13900000005"], timeout=10,
                         what="the new number stored")
            p.move_pointer_away()
            p.wait_for(lambda s: rows_drawn(s) == 2 and s.differs(form, PAGE_RECT) > 2000,
                       what="the family tab with both numbers")

    def open_contacts(self, p, rows):
        """The contacts page's list of every contact, its first rows drawn."""
        p.click(*TABS["contacts"])
        p.click(*ALL_TAB)
        p.move_pointer_away()
        return p.wait_for(lambda s: drawn(s, page(0, 88 + ROW_HEIGHT * (rows - 1), 286, ROW_HEIGHT)),
                          what="the contact list with %d rows" % rows)

    def open_family_tab(self, p, rows):
        p.click(*TABS["contacts"])
        p.move_pointer_away()
        p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
        p.click(*FAMILY_TAB)
        p.move_pointer_away()
        return p.wait_for(lambda s: rows_drawn(s) == rows, what="the family tab with %d numbers" % rows)

    def test_every_number_of_the_service_is_kept_and_family_calls_outlive_contacts_that_share_their_ids(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("family-calls", corner_popups=False) as p:
            # The service's list as it may come: strings, a number, an entry that is none.
            p.control.post("/knobs", {"answers": {"/fn/query": {
                "result": 0, "max_num": 3, "end_time": "2027-12-31",
                "number_list": ["13900000002", 13900000005, None, "13900000006"]}}})
            p.sign_in()
            numbers = ["13900000002", "13900000005", "13900000006"]
            p.wait_until(lambda: family_numbers(p) == numbers, timeout=30, what="every family number stored")
            family_ids = dict(store_rows(p, "SELECT phonenumber, id FROM Family"))
            self.assertEqual(sorted(family_ids.values()), [1, 2, 3])
            save(self.open_family_tab(p, 3), "family-tab-three")
            p.wait_registered()

            # A direct call to each family number from its row's call icon,
            # hung up once answered; each leaves its history row.
            for i in range(3):
                self.open_family_tab(p, 3)
                before = len(call_events(p))
                rows = len(store_rows(p, "SELECT id FROM History"))
                rest_click(p, *row_centre(i, 246))
                p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=30,
                             what="family call %d answered" % i)
                p.click(*CALL_BUTTON)
                p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]),
                             what="family call %d ended" % i)
                p.wait_until(lambda: len(store_rows(p, "SELECT id FROM History")) > rows, timeout=10,
                             what="family call %d in the history" % i)
            calls = store_rows(p, "SELECT id, contactID, nickname, number FROM History ORDER BY id")
            self.assertEqual(sorted(c[3] for c in calls), numbers)

            # The family-number form of the last number called, as its row's head opens it.
            tab = self.open_family_tab(p, 3)
            rest_click(p, *row_centre(2, 26))
            p.move_pointer_away()
            family_form = p.wait_for(lambda s: s.differs(tab, PAGE_RECT) > 2000, what="the family-number form")
            p.click(*FORM_BACK)

            # Contact 3: the first of the user's, after the service and the voice test.
            listed = self.open_contacts(p, 2)
            p.click(*ADD_CONTACT)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(listed, PAGE_RECT) > 2000, what="the contact editor")
            p.wait_keyboard(what="the main window with the contact editor")
            p.type("Zed")
            p.key("Tab")
            p.type("13700000003")
            p.click(*EDITOR_SAVE)
            p.wait_until(lambda: store_rows(p, "SELECT id FROM Contact WHERE nickname = 'Zed'") == [(3,)],
                         timeout=15, what="Zed stored as contact 3")

            # Contact 3 renamed (the editor refuses to change the built-in 1 and 2), then deleted.
            listed = self.open_contacts(p, 3)
            rest_click(p, *row_centre(2, 26))
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(listed, PAGE_RECT) > 2000, what="Zed's editor")
            p.click(*EDITOR_NAME)
            p.key("End")
            p.type("X")
            p.click(*EDITOR_SAVE)
            p.wait_until(lambda: store_rows(p, "SELECT nickname FROM Contact WHERE id = 3") == [("ZedX",)],
                         timeout=15, what="contact 3 renamed")
            self.assertEqual(store_rows(p, "SELECT DISTINCT nickname FROM History"), [("\u4eb2\u60c5\u53f7",)],
                             "a family call took the contact's new name")

            # Deleted from its row's menu (删除联系人, then 是).
            self.open_contacts(p, 3)
            rest_click(p, *row_centre(2, 75), button=3)
            p.key("Down", "Down", "Down", "Return")
            message_box(p)
            close_box(p)  # Enter is 是
            p.wait_until(lambda: not store_rows(p, "SELECT id FROM Contact WHERE id = 3"), timeout=15,
                         what="contact 3 deleted")

            # The family calls stay, under their own names, naming no contact.
            after = store_rows(p, "SELECT id, contactID, nickname, number FROM History ORDER BY id")
            self.assertEqual([(c[0], c[3]) for c in after], [(c[0], c[3]) for c in calls], "a family call was lost")
            for _, contact_id, nickname, number in after:
                self.assertLess(contact_id, 1, "the call to %s names contact %d" % (number, contact_id))
                self.assertEqual(nickname, "亲情号", "the call to %s was renamed" % number)

            # The newest row's status icon opens its family number's form, no contact's.
            p.click(*TABS["history"])
            p.move_pointer_away()
            history = p.wait_for(lambda s: drawn(s, page(0, 52, 286, 46)), what="the history page")
            rest_click(p, *HISTORY_FIRST_STATUS)
            p.move_pointer_away()
            opened = p.wait_for(lambda s: s.differs(history, PAGE_RECT) > 2000, what="a form from the history row")
            save(opened, "family-call-history-icon")
            time.sleep(0.5)  # the form fills its boxes as it shows
            opened = p.screenshot("family form from history")
            self.assertLess(opened.differs(family_form, PAGE_RECT), 400,
                            "the history row's icon opened another form than its family number's")
            p.quit()

    def test_the_form_names_the_services_limit_and_the_service_refuses_one_more(self):
        with Program("family-limit", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: family_numbers(p) == ["13900000002"], timeout=30, what="the family number stored")
            self.open_family_tab(p, 1)
            p.click(*ADD_FAMILY)
            p.move_pointer_away()
            three = p.wait_for(lambda s: drawn(s, FORM_LIMIT), what="the family-number form").crop(FORM_LIMIT)
            p.click(*FORM_BACK)

            # The next session's check names 2.
            p.control.post("/knobs", {"family_max": 2})
            sign_out(p)
            queries = len(p.requests("/fn/query"))
            p.sign_in()
            p.wait_until(lambda: len(p.requests("/fn/query")) > queries, timeout=30, what="the family check")
            self.open_family_tab(p, 1)
            p.click(*ADD_FAMILY)
            p.move_pointer_away()
            two = p.wait_for(lambda s: drawn(s, FORM_LIMIT) and s.crop(FORM_LIMIT).differs(three, (0, 0) + FORM_LIMIT[2:]) > 0,
                             timeout=10, what="the form naming another count").crop(FORM_LIMIT)
            save(three, "family-limit-3")
            save(two, "family-limit-2")
            # Only the figure changed: the pixels that differ fit in one character.
            changed = [(x, y) for y in range(FORM_LIMIT[3]) for x in range(FORM_LIMIT[2])
                       if max(abs(a - b) for a, b in zip(two.pixel(x, y), three.pixel(x, y))) > 24]
            xs, ys = [c[0] for c in changed], [c[1] for c in changed]
            self.assertLessEqual(max(xs) - min(xs), 12, "more than the figure changed")
            self.assertLessEqual(max(ys) - min(ys), 18, "more than the figure changed")

            # The service takes a second number and refuses a third, as the form says.
            p.click(*FORM_NAME)
            p.type("Grandma")
            p.click(*FORM_NUMBER)
            p.type("13900000005")
            p.click(*FORM_SAVE)
            close_box(p)  # "亲情号添加成功"
            p.wait_until(lambda: family_numbers(p) == ["13900000002", "13900000005"], timeout=10,
                         what="the second number stored")
            self.open_family_tab(p, 2)
            p.click(*ADD_FAMILY)
            p.move_pointer_away()
            p.wait_for(lambda s: drawn(s, FORM_LIMIT), what="the family-number form")
            p.click(*FORM_NAME)
            p.type("Grandpa")
            p.click(*FORM_NUMBER)
            p.type("13900000006")
            p.click(*FORM_SAVE)
            close_box(p)  # "每个账号最多可设置 2 个亲情号码"
            self.assertEqual(p.requests("/fn/add")[-1]["outcome"], "refused")
            self.assertEqual(family_numbers(p), ["13900000002", "13900000005"])
            p.quit()


if __name__ == "__main__":
    unittest.main()
