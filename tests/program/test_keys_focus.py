"""Keys and the keyboard focus where a user expects them: the QQ sign-in
pop-up closes on Escape; after the service refuses the password the caret
waits in the password box, so the password typed next signs in; the about
box presses its OK on Enter; the contact editor says what it refuses in the
mobile number, and takes its digits. Tab walks the sign-in form in reading
order, marking the button it reached, and Space and Enter press that one;
Tab back into the password box keeps what it holds. A click anywhere on a
box the page draws (its top and bottom rows too) puts the caret in it.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import os
import sqlite3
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
# The sign-in form (main-window coordinates): the password box as the page
# draws it, the 自动登录 tick, the 忘记密码? link and the 登录 button.
ACCOUNT_DRAWN = (32, PAGE_TOP + 184, 256, 44)
PASSWORD_DRAWN = (32, PAGE_TOP + 236, 256, 44)
AUTO_LOGIN_RECT = (32, PAGE_TOP + 286, 100, 20)
FIND_PASSWORD_RECT = (208, PAGE_TOP + 286, 80, 20)
LOGIN_RECT = (32, PAGE_TOP + 322, 256, 44)
# The contact editor's mobile and fixed-phone boxes as the page draws them
# (the balloon that refuses a letter comes under the box).
MOBILE_DRAWN = page(92, 114, 212, 44)
FIXPHONE_DRAWN = page(92, 170, 212, 44)


def inside(rect, margin=2):
    """The rectangle less a margin, where a probe sees only what is in it."""
    x, y, w, h = rect
    return (x + margin, y + margin, w - 2 * margin, h - 2 * margin)


def saved_login(p):
    """(account, autologin) of the newest row of the login store."""
    with sqlite3.connect("file:%s?mode=ro" % os.path.join(p.data_folder(), "logininfo.db"), uri=True,
                         timeout=2) as db:
        return db.execute("SELECT account, autologin FROM LoginInfo ORDER BY id DESC LIMIT 1").fetchone()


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
            below = (MOBILE_DRAWN[0], MOBILE_DRAWN[1] + MOBILE_DRAWN[3], MOBILE_DRAWN[2], 40)
            told = p.wait_for(lambda s: s.differs(empty, below) > 150, timeout=5, what="the refusal of a letter")
            save(told, "contact-mobile-letter")
            # Digits are taken, however short: the refused letter left none behind.
            p.type("123")
            p.click(*SAVE_CONTACT)
            row = p.wait_until(lambda: F.Forms.contact(p, "Short Number"), timeout=10, what="the contact saved")
            self.assertEqual(row[0], "123")

    def test_tab_walks_the_sign_in_form_and_space_and_enter_press_what_it_reached(self):
        with Program("keys-tab-sign-in", corner_popups=False) as p:
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            p.type(p.account["uid"])
            p.key("Tab")
            p.type(p.account["password"])
            # Back to the account and forth: the password box keeps its text,
            # the caret at its end, so the next key adds to it.
            p.key("shift+Tab")
            p.key("Tab")
            p.type("x")
            p.key("BackSpace")
            plain = p.screenshot("the form, the caret in the password box")

            # On to 自动登录: the tick shows the mark, Space ticks it, Enter
            # unticks it (and signs nobody in), Space ticks it again.
            p.key("Tab")
            marked = p.wait_for(lambda s: s.differs(plain, AUTO_LOGIN_RECT) > 20, timeout=5,
                                what="the focus mark on 自动登录")
            save(marked, "sign-in-focus-auto-login")
            self.assertLess(marked.differs(plain, inside(LOGIN_RECT)), 5, "no mark on 登录 yet")
            p.key("space")
            ticked = p.wait_for(lambda s: s.differs(marked, AUTO_LOGIN_RECT) > 20, timeout=5, what="自动登录 ticked")
            p.key("Return")
            p.wait_for(lambda s: s.differs(marked, AUTO_LOGIN_RECT) < 5, timeout=5, what="自动登录 unticked by Enter")
            self.assertEqual(p.requests("/account/login"), [], "Enter on the tick signs nobody in")
            p.key("space")
            p.wait_for(lambda s: s.differs(ticked, AUTO_LOGIN_RECT) < 5, timeout=5, what="自动登录 ticked again")

            # 忘记密码? on the same row, then 登录, each marked in turn; Space on
            # 登录 signs in (Space elsewhere would not).
            p.key("Tab")
            p.wait_for(lambda s: s.differs(ticked, FIND_PASSWORD_RECT) > 20 and
                       s.differs(ticked, AUTO_LOGIN_RECT) > 20, timeout=5, what="the mark on 忘记密码?")
            p.key("Tab")
            on_login = p.wait_for(lambda s: s.differs(ticked, LOGIN_RECT) > 20 and
                                  s.differs(ticked, FIND_PASSWORD_RECT) < 5, timeout=5, what="the mark on 登录")
            save(on_login, "sign-in-focus-login")
            p.key("space")
            p.wait_signed_in()
            self.assertEqual(saved_login(p), (p.account["uid"], "true"))
            p.quit()

    def test_a_click_anywhere_on_a_drawn_box_puts_the_caret_in_it(self):
        with Program("keys-drawn-boxes", corner_popups=False) as p:
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            # A click on the password box's top row takes half the password,
            # one on the account box's top row the account, one on the password
            # box's bottom row the rest of the password: Enter signs in.
            half = len(p.account["password"]) // 2
            for (x, y, w, h), top, text in ((PASSWORD_DRAWN, True, p.account["password"][:half]),
                                            (ACCOUNT_DRAWN, True, p.account["uid"]),
                                            (PASSWORD_DRAWN, False, p.account["password"][half:])):
                p.click(x + w // 3, y + 1 if top else y + h - 2)
                p.type(text)
            save(p.screenshot("the password typed"), "sign-in-password-clicked")
            p.key("Return")
            p.wait_signed_in()

            # The contact editor: a click on the mobile box's top row, then on
            # the fixed-phone box's bottom row, each takes the number typed.
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            before = p.wait_for(lambda s: drawn(s, page(0, 52, 286, 112)), what="the contacts page")
            p.click(*ADD_CONTACT)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(before, PAGE_RECT) > 2000, what="the contact editor")
            p.wait_keyboard(what="the main window with the contact editor")
            p.type("Drawn Boxes")
            for (bx, by, bw, bh), top, number in ((MOBILE_DRAWN, True, "13912345678"),
                                                   (FIXPHONE_DRAWN, False, "01088880000")):
                p.click(bx + bw // 2, by + 1 if top else by + bh - 2)
                p.type(number)
            p.click(*SAVE_CONTACT)
            row = p.wait_until(lambda: F.Forms.contact(p, "Drawn Boxes"), timeout=10, what="the contact saved")
            self.assertEqual(row[:2], ("13912345678", "01088880000"))
            p.quit()


if __name__ == "__main__":
    unittest.main()
