"""Keyboard and mouse reach what the user aims them at: keys typed into the
number box while the information pop-up comes up all arrive there, the
pop-up menus take a click of the mouse as well as the keyboard, and a click
on a list row acts on the row under the click."""

import subprocess
import time
import unittest

from tarvo_program import MAIN_MENU, PAGE_RECT, TABS, TITLE_BUTTONS, Program, ProgramError, scaled, xdo
from test_pages import drawn, page

NUMBER_BOX = (132, 203)              # the dial page's number box (main-window coordinates)
INFO_POPUP_SIZE = (406, 303)         # the double's 400 x 300 page and the pop-up's frame
# The contacts page: the demo account's second contact, the voice test,
# below the service centre; the call icons at the right of their rows.
VOICE_TEST_ROW = (75, 327)
SERVICE_CALL_ICON = (245, 281)
VOICE_TEST_CALL_ICON = (245, 327)
# Digits typed one by one, each its own X key press: no run of equal
# digits, so a lost key cannot hide in a neighbour.
DIGITS = "31415926535897932384626433832795028841971693993751058209749445923078164062862089986280348253421170679"


def primary_selection():
    """The text of the X primary selection (what the focused entry selected)."""
    r = subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True, timeout=10)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


def ink_rows(shot, rect, below=120):
    """(top, bottom) of each band of rows in rect that holds dark pixels: the
    labels of a menu, top to bottom."""
    x0, y0, w, h = rect
    bands, start = [], None
    for y in range(y0, y0 + h):
        inked = any(max(shot.pixel(x, y)) < below for x in range(x0, x0 + w))
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            bands.append((start, y))
            start = None
    if start is not None:
        bands.append((start, y0 + h))
    return bands


class Input(unittest.TestCase):
    def number_box_text(self, p):
        """Selects the number box's text with the keyboard and reads it back
        from the primary selection."""
        p.key("ctrl+a", settle=0.3)
        return p.wait_until(primary_selection, timeout=5, what="the number box's text as the selection")

    def test_keys_typed_while_the_information_popup_shows_all_reach_the_number_box(self):
        # The pop-up comes this long after sign-in: long enough for the test
        # to be typing by then on a busy machine.
        late = lambda p: p.control.post("/knobs", {"info_showtime": 30})
        with Program("input-keys", before_start=late) as p:
            p.sign_in()
            # The dial page is up after sign-in; the pop-up comes some seconds later.
            p.click(*NUMBER_BOX)
            p.move_pointer_away()
            p.wait_keyboard(what="the main window before typing")
            self.assertFalse([w for w in p.popups() if w[3:5] == INFO_POPUP_SIZE], "no pop-up yet")

            typed, shown_at, deadline = "", None, time.monotonic() + scaled(60)
            while time.monotonic() < deadline:
                digit = DIGITS[len(typed) % len(DIGITS)]
                xdo("key", digit)
                typed += digit
                if shown_at is None and any(w[3:5] == INFO_POPUP_SIZE for w in p.popups()):
                    shown_at = time.monotonic()
                # Keep typing while the pop-up maps, gets its page and draws it.
                if shown_at is not None and time.monotonic() - shown_at > 3:
                    break
                time.sleep(0.05)
            if shown_at is None:
                raise ProgramError("the information pop-up did not show")

            popup = self.info_popup(p, timeout=1)
            popup_took_it = p.has_keyboard(popup[0])
            if popup_took_it:
                p.key("Escape")  # what a user does to get back to the number box
            p.wait_keyboard(timeout=5, what="the main window after the pop-up showed")
            self.assertEqual(self.number_box_text(p), typed, "every digit typed reached the number box")
            self.assertFalse(popup_took_it, "the pop-up took the keyboard as it showed")
            self.assertTrue(p.running())

    def info_popup(self, p, timeout=30):
        return p.wait_until(lambda: next((w for w in p.popups() if w[3:5] == INFO_POPUP_SIZE), None),
                            timeout, what="the information pop-up")

    @staticmethod
    def menu_at(p, sx, sy):
        """The program's menu window that opened at the pointer position sx, sy
        (other windows may come and go meanwhile: bubbles, tooltips)."""
        return next((w for w in p.windows() if w[0] != p.window and abs(w[1] - sx) <= 4 and abs(w[2] - sy) <= 4
                     and w[4] > 40), None)

    def menu_rows(self, p, at, open_menu):
        """Opens the menu that opens at the pointer position at with
        open_menu(), returns its window and the screen rectangles of its
        entries' labels (one band of ink each, in menu order), and closes it
        again with Escape."""
        open_menu()
        menu = p.wait_until(lambda: self.menu_at(p, *at), what="a menu")
        _, mx, my, mw, mh, _ = menu
        time.sleep(0.3)
        rows = ink_rows(p.screenshot_root("menu"), (mx + 4, my + 2, mw - 24, mh - 4))
        p.key("Escape")
        p.wait_until(lambda: not self.menu_at(p, *at), what="the menu closed by Escape")
        return menu, rows

    def quick_click(self, p, at, opener, entry):
        """Opens the menu that opens at at with opener (xdotool steps that
        end with the opening click) and clicks entry (screen x, y) a quarter
        of a second after the opening click came up, as a quick hand does:
        one xdotool run, so that the timing holds; waits until the menu is
        gone."""
        p.move_pointer_away()
        xdo(*opener, "sleep", 0.25, "mousemove", "--sync", *entry, "click", 1)
        time.sleep(0.5)
        p.wait_until(lambda: not self.menu_at(p, *at), timeout=5, what="the menu closed by the click on its entry")

    def test_a_click_on_a_menu_entry_chooses_it(self):
        with Program("input-menu") as p:
            p.sign_in()
            # The pop-ups of the sign-in first, so that no window comes up
            # while a menu is looked for or waited out.
            p.close_bubbles()
            self.info_popup(p)
            p.move_pointer_away()
            dial = p.screenshot("dial page")

            # The main menu opens at the pointer, on its button's click.
            bx, by = p.to_screen(*TITLE_BUTTONS["menu"])
            menu, rows = self.menu_rows(p, (bx, by), lambda: p.click_screen(bx, by, settle=0.2))
            self.assertEqual(len(rows), len(MAIN_MENU), "one label per entry: %s" % rows)
            top, bottom = rows[MAIN_MENU.index("系统设置")]
            self.quick_click(p, (bx, by), ["mousemove", "--sync", bx, by, "sleep", 0.2, "click", 1],
                             (menu[1] + menu[3] // 3, (top + bottom) // 2))
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(dial, PAGE_RECT) > 2000 and drawn(s, page(0, 40, 320, 300)),
                       what="the settings page from the clicked entry")

            # A list's right-click menu: the voice test's row offers to call
            # it, then to edit it (a built-in contact cannot be deleted).
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            contacts = p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            rx, ry = p.to_screen(*VOICE_TEST_ROW)
            rest_on_row = ["mousemove", "--sync", rx, ry, "sleep", 0.3, "mousemove", rx + 1, ry, "sleep", 0.3]
            menu, rows = self.menu_rows(p, (rx + 1, ry), lambda: xdo(*rest_on_row, "click", 3))
            self.assertEqual(len(rows), 2, "call and edit: %s" % rows)
            top, bottom = rows[1]
            self.quick_click(p, (rx + 1, ry), rest_on_row + ["click", 3],
                             (menu[1] + menu[3] // 3, (top + bottom) // 2))
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(contacts, PAGE_RECT) > 2000 and drawn(s, page(60, 60, 240, 360)),
                       what="the contact editor from the clicked entry")

    def test_a_click_on_a_list_row_acts_on_the_row_under_it(self):
        with Program("input-list-click", corner_popups=False) as p:
            p.sign_in()
            p.wait_registered()
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            since = p.sip()["message_count"]
            # The pointer rests on the service centre's call icon (the list
            # paints that row as hovered), then moves on quickly to the voice
            # test's call icon and clicks there before the list paints again.
            ax, ay = p.to_screen(*SERVICE_CALL_ICON)
            bx, by = p.to_screen(*VOICE_TEST_CALL_ICON)
            xdo("mousemove", "--sync", ax, ay, "sleep", 0.4, "mousemove", ax + 1, ay, "sleep", 0.4,
                "mousemove", bx, by, "click", 1)
            invites = p.wait_until(lambda: [m["first_line"] for m in p.sip(since)["messages"]
                                            if m["dir"] == "from_client" and m["first_line"].startswith("INVITE ")],
                                   timeout=20, what="the call's INVITE")
            self.assertIn("8801@", invites[0], "the row under the click is called")


if __name__ == "__main__":
    unittest.main()
