"""The update, in the whole program against the double's offer
(`update_offer`): the package is asked for over HTTPS though the offered
address is http://, and a package that is no program this machine runs is
told as an update that could not be started; the program goes on and
system.ini's `update` stays as it was.

With TARVO_PROGRAM_SCREENS=DIR the dialog is saved there."""

import os
import unittest

from tarvo_program import Program

SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
UPDATE_SIZE = (336, 247)       # the update dialog
UPDATE_OK = (261, 230)         # its "确定" (where "取消" also stands), in the dialog
UPDATE_TEXT = (82, 38, 236, 172)  # its text box, in the dialog


def system_ini(p):
    try:
        with open(os.path.join(p.data_folder(), "system.ini"), "rb") as f:
            return f.read()
    except OSError:
        return b""


def update_setting(p):
    for line in system_ini(p).splitlines():
        if line.strip().startswith(b"update="):
            return line.strip()[len(b"update="):]
    return None


def lines_of_text(shot):
    """How many lines of text the text box shows: runs of pixel rows with ink."""
    x, y, w, h = UPDATE_TEXT
    lines, run = 0, 0
    for row in range(y, y + h):
        if shot.dark_pixels((x, row, w, 1), 110) > 0:
            run += 1
        else:
            lines += run >= 5
            run = 0
    return lines + (run >= 5)


class Update(unittest.TestCase):
    def save(self, shot, name):
        if SCREENS:
            os.makedirs(SCREENS, exist_ok=True)
            shot.save_png(os.path.join(SCREENS, name + ".png"))

    def test_an_update_that_cannot_run_is_told_and_the_program_goes_on(self):
        with Program("update-not-run", corner_popups=False) as p:
            p.control.post("/knobs", {"update_offer": True})
            offered = p.state["urls"]["update"]
            self.assertTrue(offered.startswith("http://"), "the double offers a plain address")
            p.sign_in()
            setting = update_setting(p)
            p.choose_main_menu("检查更新")
            dialog = p.wait_until(lambda: next((w for w in p.popups() if tuple(w[3:5]) == UPDATE_SIZE), None),
                                  what="the update dialog")
            _, dx, dy, dw, dh, _ = dialog

            def shot():
                return p.screenshot_root("update dialog").crop((dx, dy, dw, dh))

            # Fetched, over HTTPS only.
            fetched = p.wait_until(lambda: p.requests(kind="update"), timeout=30, what="the package asked for")
            self.assertEqual({r["scheme"] for r in fetched}, {"https"}, "the package came over HTTPS alone")
            # Done: two lines ("更新已完成!" and "请重新启动程序。"), the progress lines gone.
            done = p.wait_until(lambda: (lambda s: s if lines_of_text(s) == 2 else None)(shot()), timeout=30,
                                what="the dialog's done text")
            self.save(done, "update-done")
            p.click_screen(dx + UPDATE_OK[0], dy + UPDATE_OK[1])
            # The package did not run: the dialog stays and says so.
            p.wait_until(lambda: "升级程序启动失败" in p.log_text(), what="the failed start logged")
            told = p.wait_until(lambda: (lambda s: s if s.differs(done, UPDATE_TEXT) > 100 else None)(shot()),
                                what="the dialog telling the start failed")
            self.save(told, "update-not-started")
            self.assertTrue(p.running(), "the program goes on")
            self.assertIn(dialog[0], {w[0] for w in p.popups()}, "the dialog stays until read")
            p.click_screen(dx + UPDATE_OK[0], dy + UPDATE_OK[1])
            p.wait_until(lambda: dialog[0] not in {w[0] for w in p.popups()}, what="the dialog closed")
            self.assertTrue(p.running(), "the program goes on")
            p.wait_for(p.showing_main_panel, what="the main panel after the dialog")
            self.assertEqual(update_setting(p), setting, "system.ini's update is left as it was")
            p.quit()


if __name__ == "__main__":
    unittest.main()
