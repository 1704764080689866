"""Keys and the keyboard focus where a user expects them: the QQ sign-in
pop-up closes on Escape; after the service refuses the password the caret
waits in the password box, so the password typed next signs in; the about
box presses its OK on Enter; the contact editor says what it refuses in the
mobile number, and takes its digits.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import unittest

import test_forms as F  # helpers only, as test_results
import test_results as R  # helpers only: its test class stays out of this suite
from tarvo_program import MAIN_MENU, PAGE_RECT, TABS, Program
from test_dialpad import drawn, page, save

PAGE_TOP = 36                          # the sign-in page's top in the main window
QQ_BUTTON = (108, PAGE_TOP + 460)      # the sign-in page's QQ button
WEB_SIGN_IN_SIZE = (517, 383)          # the QQ sign-in pop-up (a 511 x 356 page in its frame)
ABOUT_BOX_SIZE = (306, 227)
ADD_CONTACT = (260, PAGE_RECT[1] + 26)  # the contacts page's add button
SAVE_CONTACT = (282, PAGE_RECT[1] + 17)  # the contact editor's "保存"
MOBILE_BOX = page(106, 110, 165, 20)   # the contact editor's mobile box


def new_window(p, before, size, what):
    return p.wait_until(lambda: next((w for w in p.windows() if w[0] not in before and tuple(w[3:5]) == size),
                                     None), what=what)


def gone(p, window, what):
    p.wait_until(lambda: window[0] not in {w[0] for w in p.windows()}, timeout=5, what=what)


class KeysAndFocus(unittest.TestCase):
    def test_qq_pop_up_escape_a_refused_password_and_the_about_box_enter(self):
        with Program("keys-focus", corner_popups=False) as p:
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")

            # The QQ sign-in pop-up comes with the keyboard, and Escape closes it.
            before = {w[0] for w in p.windows()}
            p.click(*QQ_BUTTON)
            qq = new_window(p, before, WEB_SIGN_IN_SIZE, "the QQ sign-in pop-up")
            p.wait_keyboard(qq[0], what="the QQ sign-in pop-up")
            _, x, y, w, h, _ = qq
            save(p.screenshot_root("QQ pop-up").crop((x, y, w, h)), "qq-sign-in")
            p.key("Escape")
            gone(p, qq, "the QQ pop-up closed by Escape")

            # A wrong password: once the refusal is read, the password typed
            # next replaces the wrong one and Enter signs in.
            p.wait_keyboard(what="the sign-in page again")
            p.click(*R.AUTO_LOGIN)
            p.key("ctrl+a", "BackSpace")
            p.type(p.account["uid"])
            p.key("Tab")
            p.key("ctrl+a", "BackSpace")
            p.type("wrong-password")
            p.key("Return")
            R.answer(p, R.message_box(p, timeout=40), "Return")
            p.wait_keyboard(what="the sign-in page after the refusal")
            p.type(p.account["password"])
            p.key("Return")
            p.wait_signed_in()

            # The about box from the help sub-menu: Enter presses its OK.
            before = {w[0] for w in p.windows()}
            p.open_main_menu()
            p.key(*(["Down"] * (MAIN_MENU.index("使用帮助") + 1)), "Right", "Down", "Down", "Return")
            about = new_window(p, before, ABOUT_BOX_SIZE, "the about box")
            p.wait_keyboard(about[0], what="the about box")
            p.key("Return")
            gone(p, about, "the about box closed by Enter")

    def test_the_contact_editor_says_what_it_refuses_in_the_mobile_number(self):
        with Program("keys-contact-mobile", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            before = p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            p.click(*ADD_CONTACT)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the contact editor")
            p.wait_keyboard(what="the main window with the contact editor")
            p.type("Short Number")
            p.key("Tab")
            empty = p.screenshot("the mobile box empty")
            # A letter is refused, and the box says so under itself.
            p.type("a")
            below = (MOBILE_BOX[0], MOBILE_BOX[1] + MOBILE_BOX[3], MOBILE_BOX[2], 40)
            told = p.wait_for(lambda s: s.differs(empty, below) > 150, timeout=5, what="the refusal of a letter")
            save(told, "contact-mobile-letter")
            # Digits are taken, however short: the refused letter left none behind.
            p.type("123")
            p.click(*SAVE_CONTACT)
            row = p.wait_until(lambda: F.Forms.contact(p, "Short Number"), timeout=10, what="the contact saved")
            self.assertEqual(row[0], "123")


if __name__ == "__main__":
    unittest.main()
