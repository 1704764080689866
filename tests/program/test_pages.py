"""Every tab and page of the signed-in program is drawn where the skin puts
it, the tip bar stays off the tabs, and the account pages open from the
account centre.

With TARVO_PROGRAM_SCREENS=DIR the main window of every page is saved there
as DIR/NAME.png (docs/screens is kept current this way)."""

import os
import unittest

from tarvo_program import PAGE_RECT, TAB_BAR_RECT, TABS, TIP_BAR_RECT, Program

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
# The pages are compared down to the main window's foot, where the operator's
# pop-ups would stack up the desktop's corner over them: these runs go without
# them (the program's own greeting bubble sits below the main window).
QUIET = {"corner_popups": False}


def page(x, y, w, h):
    """A rectangle given in page coordinates, in main-window coordinates."""
    return (PAGE_RECT[0] + x, PAGE_RECT[1] + y, w, h)


def at(x, y):
    """A point given in page coordinates, in main-window coordinates."""
    return PAGE_RECT[0] + x, PAGE_RECT[1] + y


def blue(c):
    r, g, b = c
    return b > 200 and r < 120


def drawn(shot, rect, least=30):
    """rect shows something: more than one colour and some ink."""
    return not shot.flat(rect, 8) and shot.dark_pixels(rect, 170) >= least


def account_centre(shot):
    """The account centre: six menu rows with icon and caption, no title bar
    (the pages opened from it have one, with a back arrow at its left)."""
    return all(drawn(shot, page(20, 44 * i + 4, 100, 36), 20) for i in range(6)) and \
        shot.flat(page(8, 8, 20, 18), 40)


class Pages(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def show(self, p, tab, what, probe):
        """Clicks a tab and waits until probe(shot) holds."""
        p.click(*TABS[tab])
        p.move_pointer_away()
        return p.wait_for(probe, what=what)

    def test_every_tab_shows_its_page(self):
        with Program("pages", **QUIET) as p:
            self.save(p.wait_for(p.showing_sign_in, what="the sign-in page"), "sign-in")
            shot = p.sign_in()

            # Dial pad: the number box and the twelve keys, the call button.
            shot = p.wait_for(lambda s: all(drawn(s, page(*r)) for r in
                                            [(16, 66, 88, 50), (116, 122, 88, 50), (216, 234, 88, 50)]) and
                              s.count(page(116, 298, 88, 56), blue) > 1000, what="the keypad and call button")
            self.assertFalse(shot.flat(page(12, 10, 296, 48)), "the number box is drawn")
            # The idle panel's two dialling hints: grey text on white, each on its line.
            for line in (page(12, 364, 296, 20), page(12, 384, 296, 20)):
                self.assertGreater(shot.count(line, lambda c: max(c) < 130), 80, "a hint line at %s" % (line,))
                self.assertGreater(shot.count(line, lambda c: min(c) > 250), 2000, "on white")
            self.save(shot, "dial")
            pages = {"dial": shot}

            # A number typed on the keyboard into the number box searches the
            # contacts: the voice test (8801) is the one row, its name and
            # number drawn under the call row, nothing below it, the keypad
            # still in view; emptying the box brings the idle panel back.
            p.click(*at(120, 34))
            p.type("8801")
            p.move_pointer_away()
            results = p.wait_for(lambda s: s.differs(shot, page(0, 360, 320, 102)) > 2000 and
                                 drawn(s, page(58, 364, 140, 38)) and s.flat(page(0, 412, 320, 48), 8),
                                 what="the voice test as the one search result for 8801")
            self.assertLess(results.differs(shot, page(16, 66, 288, 218)), 200, "the keypad stays in view")
            self.save(results, "dial-results")
            p.key("ctrl+a", "BackSpace")
            p.wait_for(lambda s: s.differs(shot, page(0, 360, 320, 102)) < 200, what="the idle panel back")

            # History: its list area and its clear button; its search box
            # says what it searches, in grey, as the contacts box does.
            pages["history"] = self.show(p, "history", "the history page",
                                         lambda s: s.differs(pages["dial"], PAGE_RECT) > 2000 and
                                         drawn(s, page(264, 10, 44, 32), 10))
            self.save(pages["history"], "history")
            hint = page(14, 10, 236, 32)
            self.assertGreater(pages["history"].count(hint, lambda c: 100 < max(c) < 200 and max(c) - min(c) < 30),
                               30, "the history search box's grey hint")

            # Contacts: the search box and the add buttons; the built-in contacts listed.
            pages["contacts"] = self.show(p, "contacts", "the contacts page",
                                          lambda s: drawn(s, page(244, 10, 64, 32), 10) and
                                          drawn(s, page(0, 52, 286, 112)))
            self.save(pages["contacts"], "contacts")

            # Account centre ("我的"): six menu rows with their icons.
            pages["mine"] = self.show(p, "mine", "the account centre", account_centre)
            self.save(pages["mine"], "account-centre")

            # Callback page.
            pages["recall"] = self.show(p, "recall", "the callback page",
                                        lambda s: s.differs(pages["mine"], PAGE_RECT) > 2000 and
                                        drawn(s, page(0, 0, 320, 240)))
            self.save(pages["recall"], "callback")

            # Every page differs from every other one.
            names = list(pages)
            for i, a in enumerate(names):
                for b in names[i + 1:]:
                    self.assertGreater(pages[a].differs(pages[b], PAGE_RECT), 2000, "%s and %s look alike" % (a, b))

            # The checked tab follows the page: the current tab's accent underline.
            for tab, shot in pages.items():
                x, y = TABS[tab]
                under = shot.crop((x - 12, TAB_BAR_RECT[1] + TAB_BAR_RECT[3] - 4, 24, 4))
                self.assertTrue(any(b > 200 and r < 120 for r, g, b in under.colours((0, 0, 24, 4))),
                                "tab %s is shown checked" % tab)

    def test_account_pages_open_from_the_account_centre(self):
        with Program("account-pages", **QUIET) as p:
            p.sign_in()
            centre = self.show(p, "mine", "the account centre", account_centre)

            # Row 0, "我的账户": the account page with its settings list at
            # (0, 120)-(318, 340) and the caller-ID switch at x 279.
            p.click(*at(160, 22))
            p.move_pointer_away()
            account = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(17, 120 + 14, 100, 20), 10),
                                 what="the account page")
            self.assertFalse(account.flat(page(279, 120 + 11, 30, 20), 16), "the switch picture at x 279")
            self.assertTrue(account.flat(page(250, 120 + 11, 28, 20), 16), "nothing left of it in the row")
            for row in range(5):
                self.assertTrue(drawn(account, page(17, 120 + 44 * row + 14, 100, 20), 10), "settings row %d" % row)
            self.save(account, "account")

            # Back to the centre, then "系统设置" (row 3) and "更多" (row 5).
            p.click(*at(18, 17))
            p.move_pointer_away()
            p.wait_for(account_centre, what="back on the account centre")
            p.click(*at(160, 44 * 3 + 22))
            p.move_pointer_away()
            settings = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(0, 40, 320, 300)),
                                  what="the settings page")
            self.save(settings, "settings")
            p.click(*TABS["mine"])
            p.wait_for(account_centre, what="the account centre again")
            p.click(*at(160, 44 * 5 + 22))
            p.move_pointer_away()
            more = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(0, 40, 320, 200)),
                              what="the more page")
            self.save(more, "more")

    def test_the_tip_bar_stays_off_the_tabs(self):
        with Program("tip-bar", **QUIET) as p:
            p.sign_in()
            # The sync tip shows once the contacts page has been visited.
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            x, y, w, h = p.window_geometry()
            bar = p.wait_until(lambda: next((b for b in p.popups() if b[3:5] == (TIP_BAR_RECT[2], TIP_BAR_RECT[3])),
                                            None), timeout=20, what="the tip bar")
            self.assertEqual((bar[1] - x, bar[2] - y), TIP_BAR_RECT[:2], "the tip bar's place")
            self.assertGreaterEqual(bar[2], y + TAB_BAR_RECT[1] + TAB_BAR_RECT[3], "below the tabs")
            shot = p.screenshot("tip bar")
            self.save(shot, "tip-bar")
            self.assertTrue(drawn(shot, TIP_BAR_RECT, 20), "the tip is readable")

            # A click on a tab right above the bar reaches the tab.
            p.click(TABS["history"][0], TAB_BAR_RECT[1] + TAB_BAR_RECT[3] - 3)
            p.move_pointer_away()
            history = p.wait_for(lambda s: s.differs(shot, PAGE_RECT) > 2000, what="the history page")
            self.assertTrue(history)
            # One click on the tip gives one sync prompt, not a stack of them.
            p.click(*TABS["contacts"])
            before = {w[0] for w in p.windows()}
            p.click(TIP_BAR_RECT[0] + 60, TIP_BAR_RECT[1] + 10, settle=1.0)
            p.click(TIP_BAR_RECT[0] + 60, TIP_BAR_RECT[1] + 10, settle=1.0)
            x, y, w, h = p.window_geometry()
            # Prompts open over the main window (the information pop-up may
            # come up in the screen's corner meanwhile: it is not one).
            prompts = [b for b in p.windows() if b[0] not in before and x <= b[1] and b[1] + b[3] <= x + w and
                       y <= b[2] and b[2] + b[4] <= y + h]
            self.assertLessEqual(len(prompts), 1, prompts)


if __name__ == "__main__":
    unittest.main()
