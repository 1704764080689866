"""The skinned controls as a user meets them: the list's scroll bar keeps
its clicks to itself, the keyboard comes back to the number box after a
pop-up closes, and the tray's menu opens as the toolkit wants a menu opened
(tarvo_program.py)."""

import subprocess
import time
import unittest

from tarvo_program import TABS, TIP_BAR_RECT, TITLE_BUTTONS, Program, pointer_to, xdo
from test_input import NUMBER_BOX, primary_selection
from test_pages import drawn, page
from test_screens import BAR_X, CONTACT_LIST, MANY, SYNC_BUTTON, many_contacts, thumb_span
from test_windows import INFO_CLOSE, INFO_SIZE, WindowChecks

TRAY = (0, 0, 100, 24)            # the notification area trayer keeps at the screen's top left (screen)
TRAY_ICON = (13, 12)              # the program's icon, the first in it
ROW_HEIGHT = 46                   # the contact list's rows
ROW_SELECTED = (203, 238, 253)    # a selected row's fill (0xFDEECB)
NAME_X = 120                      # the name column of a row, clear of its icons (page coordinates)


def row_top(i):
    return CONTACT_LIST[1] + ROW_HEIGHT * i


def selected_rows(shot):
    """The visible rows painted as selected, by index from the top of the list."""
    rows = []
    for i in range(CONTACT_LIST[3] // ROW_HEIGHT):
        if shot.pixel(*page(NAME_X, row_top(i) + 3, 1, 1)[:2]) == ROW_SELECTED:
            rows.append(i)
    return rows


def download_many_contacts(p):
    """Signs in with MANY contacts waiting at the service and downloads them
    as a user does: the tip bar tells of them, a click on it asks, and the
    prompt's sync button fetches them. Ends on the contacts page."""
    p.control.post("/knobs", {"answers": {
        "/contacts/info": {"result": 0, "contactnum": str(MANY)},
        "/contacts/down": {"result": 0, "contactlist": many_contacts(MANY)}}})
    p.sign_in()
    p.wait_until(lambda: any(r["path"] == "/contacts/info" for r in p.requests()), timeout=30,
                 what="the contact count asked for")
    p.click(*TABS["contacts"])
    p.move_pointer_away()
    p.wait_for(lambda s: s.dark_pixels(TIP_BAR_RECT, 120) > 50, timeout=30, what="the tip bar's text")
    before = {w[0] for w in p.windows()}
    p.click(TIP_BAR_RECT[0] + 100, TIP_BAR_RECT[1] + TIP_BAR_RECT[3] // 2)
    prompt = p.wait_until(lambda: next((w for w in p.windows() if w[0] not in before and
                                        200 < w[3] < 320 and 150 < w[4] < 260), None),
                          timeout=20, what="the contact-sync prompt")
    p.click_screen(prompt[1] + SYNC_BUTTON[0], prompt[2] + SYNC_BUTTON[1])
    p.wait_until(lambda: p.requests("/contacts/down"), timeout=30, what="the contacts downloaded")
    p.click(*TABS["contacts"])
    p.move_pointer_away()
    return p.wait_for(lambda s: thumb_span(s) is not None, timeout=20, what="the list's scroll bar")


class Widgets(WindowChecks, unittest.TestCase):
    def test_clicks_on_the_list_scroll_bar_are_no_row_clicks(self):
        with Program("list-bar", corner_popups=False) as p:
            download_many_contacts(p)
            # The user picks the second row by its name.
            p.click(*page(NAME_X, row_top(1) + 20, 1, 1)[:2])
            p.move_pointer_away()
            first = p.wait_for(lambda s: selected_rows(s) == [1], what="the second row selected")
            thumb = thumb_span(first)
            windows = {w[0] for w in p.windows()}

            # A right and a middle click on the bar, beside the fifth row:
            # no row's menu opens and the selection stays.
            bar_y = row_top(4) + 20
            self.assertGreater(bar_y, thumb[1], "the fifth row lies below the thumb")
            bx, by = page(BAR_X, bar_y, 1, 1)[:2]
            p.click(bx, by, button=3)
            p.click(bx, by, button=2)
            # A press in the track below the thumb pages down; its release
            # is the bar's too. The page down shows that the clicks before
            # it were handled (a menu opened by them would have taken it).
            p.click(bx, by)
            p.move_pointer_away()
            down = p.wait_for(lambda s: thumb_span(s) and thumb_span(s)[0] > thumb[0] + 50, what="a page down from the track")
            self.assertFalse([w for w in p.windows() if w[0] not in windows and w[4] > 40],
                             "no menu opened from the bar")
            # And a press above the thumb brings the first page back, with the
            # row the user picked still the selected one.
            p.click(*page(BAR_X, CONTACT_LIST[1] + 4, 1, 1)[:2])
            p.move_pointer_away()
            back = p.wait_for(lambda s: thumb_span(s) and thumb_span(s)[0] <= thumb[0] + 2, what="a page up from the track")
            self.assertEqual(selected_rows(back), [1], "the bar's clicks left the selection where the user put it")
            self.assertTrue(drawn(back, page(*CONTACT_LIST)), "still on the contacts page")
            self.assertTrue(down)
            p.quit()

    def test_the_keyboard_comes_back_when_a_pop_up_closes(self):
        with Program("widgets-focus") as p:
            p.sign_in()
            p.click(*NUMBER_BOX)
            p.move_pointer_away()
            p.wait_keyboard(what="the main window before typing")
            p.type("12")
            # The information pop-up comes up by itself; a quick click on its
            # close button (press and release at once) closes it.
            info = self.window_of_size(p, INFO_SIZE, "the information pop-up")
            p.click_screen(info[1] + INFO_CLOSE[0], info[2] + INFO_CLOSE[1])
            p.wait_until(lambda: info[0] not in {w[0] for w in p.windows()}, what="the information pop-up closed")
            p.wait_keyboard(timeout=5, what="the main window after the pop-up closed")
            p.type("345")
            p.key("ctrl+a")
            self.assertEqual(p.wait_until(primary_selection, timeout=5, what="the number box's text"), "12345",
                             "the digits typed after the pop-up closed reached the number box")

            p.quit()

    def test_the_tray_menu_opens_as_the_toolkit_wants_a_menu_opened(self):
        # The tray menu opens from a posted message, with no event of the
        # toolkit in hand: it must still give the menu the click that opened
        # it (the toolkit warns of a menu opened without one; the run fails
        # on that warning when the program quits).
        with Program("widgets-tray", corner_popups=False) as p:
            tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
                                     "--width", str(TRAY[2]), "--height", str(TRAY[3]), "--SetDockType", "false"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                p.sign_in()
                p.wait_until(lambda: not p.screenshot_root("the tray").flat(TRAY, 8), timeout=20,
                             what="the program's icon in the tray")
                before = {w[0] for w in p.windows()}
                pointer_to(*TRAY_ICON)
                xdo("click", 3)
                menu = p.wait_until(lambda: next((w for w in p.windows() if w[0] not in before and w[4] > 60), None),
                                    what="the tray menu")
                # It takes the pointer: the entry under it lights up, and a
                # click on "打开主面板" (its second entry) is taken.
                _, mx, my, mw, mh, _ = menu
                pointer_to(mx + mw // 2, my + mh * 3 // 8)
                p.wait_until(lambda: p.screenshot_root("the hovered entry").count(
                    (mx + 2, my + 2, mw - 4, mh - 4), lambda c: c[2] > 150 and c[0] < 120) > 200,
                             what="the entry under the pointer lit")
                xdo("click", 1)
                p.wait_until(lambda: menu[0] not in {w[0] for w in p.windows()}, what="the menu closed by the click")
                self.assertNotIn("no trigger event", p.program_output())
                p.quit()
            finally:
                tray.terminate()
                tray.wait(10)

    def test_the_menu_button_drops_its_hover_look_when_its_menu_closes(self):
        with Program("widgets-hover", corner_popups=False) as p:
            p.sign_in()
            bx, by = TITLE_BUTTONS["menu"]
            button = (bx - 10, by - 10, 20, 20)
            p.move_pointer_away()
            rest = p.wait_for(lambda s: True, what="the title bar at rest")
            # The menu opens from its button; the pointer moves off the main
            # window while the menu is open, and Escape closes the menu.
            menu = p.open_main_menu()
            p.move_pointer_away()
            p.key("Escape")
            p.wait_until(lambda: menu[0] not in {w[0] for w in p.windows()}, what="the menu closed")
            p.wait_for(lambda s: s.differs(rest, button) == 0, timeout=5,
                       what="the menu button without its hover look")
            p.quit()


if __name__ == "__main__":
    unittest.main()
