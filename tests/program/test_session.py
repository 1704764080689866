"""The session around the pages: the menus open, signing out closes the
pop-ups, minimising hides the windows that stick to the main window, the
quit box is readable and quitting ends every process."""

import os
import unittest

from tarvo_program import MAIN_MENU, TABS, TITLE_BUTTONS, Program

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
ABOUT_BOX_SIZE = (306, 227)  # told by its size from the information pop-up, which may come up too


class Session(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def test_menu_sign_out_and_quit(self):
        with Program("session") as p:
            p.sign_in()
            main = p.window
            # The notice bubble closed as a user does, and with it the ones
            # still queued: none closes by its timer later and brings the
            # main window back from the tray while the test minimises it.
            p.close_bubbles()

            # The main menu opens below its button, readable, and Escape closes it.
            menu = p.open_main_menu()
            _, mx, my, mw, mh, _ = menu
            self.assertGreaterEqual(mh, 20 * len(MAIN_MENU) // 2, "the menu holds its entries")
            screen = p.screenshot_root("main menu")
            box = screen.crop((mx, my, mw, mh))
            self.assertGreater(box.dark_pixels((0, 0, mw, mh), 120), 300, "the entries have text")
            if SCREENS:
                gx, gy, gw, gh = p.window_geometry()
                left, top = min(gx, mx), min(gy, my)
                right, bottom = max(gx + gw, mx + mw), max(gy + gh, my + mh)
                self.save(screen.crop((left, top, right - left, bottom - top)), "main-menu")
            p.key("Escape")
            p.wait_until(lambda: menu[0] not in {w[0] for w in p.windows()}, what="the menu closed")

            # The about box from the help sub-menu: a pop-up of the session.
            before = {w[0] for w in p.windows()}
            p.open_main_menu()
            p.key(*(["Down"] * (MAIN_MENU.index("使用帮助") + 1)), "Right", "Down", "Down", "Return")
            about = p.wait_until(lambda: [w for w in p.windows() if w[0] not in before and w[3:5] == ABOUT_BOX_SIZE],
                                 what="the about box")
            self.assertTrue(about)

            p.key("Escape")  # the about box closes on Escape

            # Minimise hides the main window and the tip bar that sticks to it;
            # a second start brings both back.
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            bar = lambda: [w for w in p.windows() if w[3:5] == (319, 20)]
            p.wait_until(bar, timeout=20, what="the tip bar")
            p.click(*TITLE_BUTTONS["mini"])
            p.wait_until(lambda: main not in {w[0] for w in p.windows()}, what="the main window hidden")
            self.assertFalse(bar(), "the tip bar hid with the main window")
            self.assertEqual(p.second_start(), 0)
            p.wait_until(lambda: main in {w[0] for w in p.windows()}, what="the main window back")
            p.wait_until(bar, what="the tip bar back")
            p.quit()

    def test_sign_out_closes_pop_ups_and_quit_box_quits(self):
        with Program("sign-out") as p:
            p.sign_in()
            before = {w[0] for w in p.windows()}
            p.open_main_menu()
            p.key(*(["Down"] * (MAIN_MENU.index("使用帮助") + 1)), "Right", "Down", "Down", "Return")
            p.wait_until(lambda: [w for w in p.windows() if w[0] not in before and w[3:5] == ABOUT_BOX_SIZE],
                         what="the about box")
            opened = [w for w in p.windows() if w[0] != p.window]
            self.assertTrue(opened)

            p.choose_main_menu("更改账号")
            p.wait_for(p.showing_sign_in, what="the sign-in page")
            left = p.wait_until(lambda: not [w for w in p.windows() if w[0] != p.window] or None,
                                timeout=10, what="every pop-up closed")
            self.assertTrue(left)

            # Sign in again and quit through the quit box.
            p.sign_in()
            p.click(*TITLE_BUTTONS["close"], settle=1.0)
            box = p.wait_until(p.quit_box, what="the quit box")
            _, bx, by, bw, bh, _ = box
            shot = p.screenshot_root("quit box").crop((bx, by, bw, bh))
            self.save(shot, "quit-box")
            # Its question and its two buttons are drawn with text on them.
            self.assertGreater(shot.dark_pixels((0, 40, bw, bh - 80), 120), 150, "the question is readable")
            self.assertFalse(shot.flat((141, 198, 68, 26)), "the quit button")
            self.assertFalse(shot.flat((220, 198, 68, 26)), "the stay button")
            p.answer_quit_box(box)
            self.assertIsNotNone(p.wait_exit(30), "the program ended")
            p.stop(check=True)  # the double too, and nothing of the run is left


if __name__ == "__main__":
    unittest.main()
