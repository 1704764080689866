"""The account's credits and family numbers as a user meets them: signed in,
the family tab shows the number the service holds, and its + (which asks for
credits) opens the family-number form; a number typed there reaches the
service and joins the tab. The demo account holds 320 credits and one family
number, with room for a second."""

import sqlite3
import unittest

from tarvo_program import PAGE_RECT, TABS, Program
from test_forms import MSGBOX_SIZE, close_box
from test_pages import at, blue, drawn, page

FAMILY_TAB = at(128, 70)        # the contacts page's "亲情号" tab
ADD_FAMILY = at(292, 26)        # its + (shown on the family tab)
FAMILY_ROWS = page(0, 88, 286, 374)
FORM_NAME = at(198, 80)         # the family-number form's name box
FORM_NUMBER = at(198, 136)      # its number box
FORM_SAVE = at(282, 17)         # "保存"
ROW_HEIGHT = 46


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


if __name__ == "__main__":
    unittest.main()
