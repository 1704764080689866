"""Enter and Escape in the boxes and pop-ups, as in every message box: the
contact-sync prompt, the update box and the quit box press their default
button on Enter (sync, 确定, quit); 用户注册 and the QQ sign-in pop-up close
on Escape wherever the focus is inside them, their page too
(test_keys_focus.py holds the about box and the QQ pop-up's first Escape)."""

import unittest

from tarvo_program import QUIT_BOX_SIZE, TITLE_BUTTONS, Program
from test_keys_focus import PAGE_TOP, QQ_BUTTON, WEB_SIGN_IN_SIZE, gone, new_window

REGISTER_BUTTON = (160, PAGE_TOP + 398)  # the sign-in page's "注册新账号"


def update_lines(p):
    """Each update check in log.log: its request's line and the lines after it."""
    text = p.log_text()
    return text.split("/config/update?")[1:]


class KeysInBoxes(unittest.TestCase):
    def test_escape_closes_the_web_pop_ups_also_once_their_page_was_clicked(self):
        with Program("keys-escape-web", corner_popups=False) as p:
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            p.wait_keyboard(what="the sign-in page")
            # 用户注册 takes the size the operator gives its page: told by its title.
            for what, button, found in (
                    ("用户注册", REGISTER_BUTTON, lambda w: w[5] == "用户注册"),
                    ("the QQ sign-in pop-up", QQ_BUTTON, lambda w: tuple(w[3:5]) == WEB_SIGN_IN_SIZE)):
                for click_page in (False, True):
                    with self.subTest(what, click_page=click_page):
                        before = {w[0] for w in p.windows()}
                        p.click(*button)
                        window = p.wait_until(lambda: next((w for w in p.windows() if w[0] not in before and
                                                            found(w)), None), what=what)
                        p.wait_keyboard(window[0], what=what)
                        _, x, y, w, h, _ = window
                        if click_page:
                            # The page's own blank margin, where a click puts the focus into it.
                            p.wait_until(lambda: p.screenshot_root(what).crop((x + 4, y + 30, w - 8, h - 34))
                                         .dark_pixels((0, 0, w - 8, h - 34), 160) > 100, timeout=20,
                                         what="the page of " + what)
                            p.click_screen(x + w // 2, y + h - 12, settle=1.0)
                        p.key("Escape")
                        gone(p, window, what + " closed by Escape")
                        p.wait_keyboard(what="the sign-in page again")

    def test_enter_presses_the_default_button_of_the_sync_prompt_the_update_box_and_the_quit_box(self):
        with Program("keys-enter", corner_popups=False) as p:
            p.sign_in()
            # The contact-sync prompt from the tip bar: Enter syncs. The bar
            # offers it on the contacts page once the count has come.
            prompt = p.open_contact_sync_prompt()
            p.wait_keyboard(prompt[0], what="the contact-sync prompt")
            p.key("Return")
            gone(p, prompt, "the prompt closed by Enter")
            p.wait_until(lambda: p.requests("/contacts/down"), timeout=30, what="the contacts downloaded")

            # The update box, once it has the check's answer: Enter presses 确定.
            checks = len(update_lines(p))
            before = {w[0] for w in p.windows()}
            p.choose_main_menu("检查更新")
            box = p.wait_until(lambda: next((w for w in p.windows() if w[0] not in before and w[5] == "软件升级"),
                                            None), timeout=20, what="the update box")
            _, x, y, w, h, _ = box
            p.wait_keyboard(box[0], what="the update box")
            p.wait_until(lambda: len(update_lines(p)) > checks and "ZQmobrv:recv=" in update_lines(p)[-1],
                         what="the check's answer")
            # Shown once the box's look holds still.
            shots = [p.screenshot_root("update box").crop((x, y, w, h))]
            p.wait_until(lambda: shots.append(p.screenshot_root("update box").crop((x, y, w, h))) or
                         shots[-1].differs(shots[-2], (0, 0, w, h)) == 0, what="the check's answer shown")
            p.key("Return")
            gone(p, box, "the update box closed by Enter")

            # The quit box: Enter quits.
            p.wait_keyboard(what="the main window")
            p.click(*TITLE_BUTTONS["close"], settle=0.5)
            quit_box = new_window(p, {p.window}, QUIT_BOX_SIZE, "the quit box")
            p.wait_keyboard(quit_box[0], what="the quit box")
            p.key("Return")
            self.assertIsNotNone(p.wait_exit(30), "Enter in the quit box quits")



if __name__ == "__main__":
    unittest.main()
