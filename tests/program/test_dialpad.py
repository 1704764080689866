"""The dial pad worked with the mouse alone: a double click on the delete
button empties the number box; the keypad's keys search the contacts as
typing does, with the results placed under the call row so that the keys
stay in reach. Without the keypad (the compact layout) the page lists the
recent calls over the address book. (The keypad during a call:
test_dialpad_call.py.)

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import os
import time
import unittest

from tarvo_program import PAGE_RECT, TABS, Program, xdo



def page(x, y, w, h):
    """A rectangle given in page coordinates, in main-window coordinates."""
    return (PAGE_RECT[0] + x, PAGE_RECT[1] + y, w, h)


def at(x, y):
    return PAGE_RECT[0] + x, PAGE_RECT[1] + y


# The dial page, from the skin (page coordinates).
KEYS = {k: at(60 + 100 * (i % 3), 91 + 56 * (i // 3)) for i, k in enumerate("123456789*0#")}
KEYPAD_RECT = page(16, 66, 288, 218)
NUMBER_BOX = page(24, 18, 232, 32)        # inside the box's edges
DELETE_BUTTON = at(284, 34)
KEYPAD_BUTTON = at(60, 326)
CALL_BUTTON = at(160, 326)
COMPACT_KEYPAD_BUTTON = at(60, 426)      # the call row at the page's foot
FIRST_RESULT_TEXT = page(58, 364, 140, 38)
HINT_LINES = (page(12, 364, 296, 20), page(12, 384, 296, 20))
SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")


def drawn(shot, rect, least=30):
    return not shot.flat(rect, 8) and shot.dark_pixels(rect, 170) >= least


def digits_in_box(shot):
    """Dark ink in the number box: typed digits (the cue text is grey)."""
    return shot.dark_pixels(NUMBER_BOX, 110)


def idle_hints(shot):
    return all(shot.count(line, lambda c: max(c) < 130) > 80 for line in HINT_LINES)


def save(shot, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        shot.save_png(os.path.join(SCREENS, name + ".png"))


def open_dial_pad(p):
    """Signs in and waits for the dial page with its keypad and idle panel."""
    p.sign_in()
    p.click(*TABS["dial"])
    p.move_pointer_away()
    return p.wait_for(lambda s: drawn(s, KEYPAD_RECT, 500) and idle_hints(s), what="the keypad and idle panel")


def press(p, keys):
    """Clicks the keypad's keys one by one."""
    for key in keys:
        p.click(*KEYS[key], settle=0.3)
    p.move_pointer_away()


class DialPad(unittest.TestCase):
    def test_keypad_searches_and_stays_usable_and_delete_double_click_empties(self):
        with Program("dialpad-keys", corner_popups=False) as p:
            idle = open_dial_pad(p)
            empty = digits_in_box(idle)

            # A double click on delete empties the box (two single deletes
            # would leave "88").
            press(p, "8801")
            p.wait_for(lambda s: digits_in_box(s) > empty + 150, what="8801 in the number box")
            p.move(*DELETE_BUTTON)
            time.sleep(0.3)
            xdo("click", "--repeat", 2, "--delay", 80, 1)
            p.move_pointer_away()
            p.wait_for(lambda s: digits_in_box(s) <= empty + 20 and idle_hints(s),
                       what="the number box emptied and the idle panel back")

            # Keys search as typing does: the voice test (8801) under the call
            # row, the keypad unchanged above it and still taking keys.
            press(p, "88")
            shot = p.wait_for(lambda s: drawn(s, FIRST_RESULT_TEXT) and not idle_hints(s),
                              what="the search results under the call row")
            self.assertLess(shot.differs(idle, KEYPAD_RECT), 200, "the keypad stays in view")
            press(p, "0")
            shot = p.wait_for(lambda s: drawn(s, FIRST_RESULT_TEXT) and digits_in_box(s) > digits_in_box(shot) + 20,
                              what="a third digit taken while the results show")
            save(shot, "dial-keypad-results")

            # Without the keypad the results take its room; the keypad button
            # brings it back while the box holds text.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            compact = p.wait_for(lambda s: drawn(s, page(58, 68, 140, 38)) and s.differs(idle, KEYPAD_RECT) > 2000,
                                 what="the results where the keys were")
            save(compact, "dial-compact-results")
            p.click(*COMPACT_KEYPAD_BUTTON)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(shot, KEYPAD_RECT) < 200 and drawn(s, FIRST_RESULT_TEXT),
                       what="the keypad back over the results")

            # Delete until empty: the idle panel comes back, the keypad stays.
            for _ in range(3):
                p.click(*DELETE_BUTTON, settle=0.6)
            p.move_pointer_away()
            back = p.wait_for(lambda s: idle_hints(s), what="the idle panel once the box is empty")
            self.assertLess(back.differs(idle, KEYPAD_RECT), 200)

            # The compact layout: no call made yet, so the recent calls say so
            # over the address book, whose first row is drawn under them.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            lists = p.wait_for(lambda s: not idle_hints(s) and s.differs(idle, KEYPAD_RECT) > 2000 and
                               drawn(s, page(58, 64 + 138 + 40 + 4, 140, 38)),
                               what="the recent calls over the address book")
            save(lists, "dial-compact")

if __name__ == "__main__":
    unittest.main()
