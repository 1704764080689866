"""What the main window shows around the pages: the advertisement strip has
its page from sign-in on, a long contact list scrolls with its scroll bar's
thumb and track, and the update dialog carries the program's icon."""

import subprocess
import time
import unittest

from tarvo_program import TABS, Program, pointer_to, xdo
from test_pages import drawn, page

STRIP_RECT = (0, 631, 320, 45)       # the advertisement strip at the foot of the main window
CONTACT_LIST = (0, 88, 286, 374)     # the contact list, in page coordinates
BAR_X = 283                          # the scroll bar's strip, in page coordinates
MANY = 30                            # contacts the double hands out
SYNC_BUTTON = (73, 151)              # the contact-sync prompt's sync button, in the prompt


def many_contacts(n):
    return [{"nickname": "Contact %02d" % i, "mobileGeneral": ["139%08d" % i], "phoneHome": [],
             "qqGeneral": [], "emailGeneral": [], "company": "", "remark": ""} for i in range(n)]


def thumb_span(shot):
    """(top, bottom) of the scroll bar's thumb in page coordinates, or None:
    its grey (200, 200, 200) in the bar's strip at the list's right edge."""
    x, y0, _, h = CONTACT_LIST
    ys = [y for y in range(y0, y0 + h)
          if all(abs(c - 200) <= 4 for c in shot.pixel(*page(BAR_X, y, 1, 1)[:2]))]
    return (ys[0], ys[-1]) if ys else None


class Screens(unittest.TestCase):
    def test_the_advertisement_strip_has_its_page_from_sign_in_on(self):
        with Program("strip", corner_popups=False) as p:
            p.sign_in()
            signed_in = time.monotonic()
            # The new-user page is asked for at sign-in, not only when the
            # first advertisement step finds no advertisement; when the web
            # engine comes up only after that step (on a busy machine), the
            # step's advertisement takes its place and its picture is asked
            # for instead.
            p.wait_until(lambda: p.requests("/commercial/xingyonghu.htm", kind="web") or
                         [r for r in p.requests(kind="web") if r["path"].startswith("/img/")], timeout=60,
                         what="the strip's first page requested")
            shot = p.wait_for(lambda s: drawn(s, STRIP_RECT, 40), timeout=60, what="the strip showing its page")
            self.assertFalse(shot.flat(STRIP_RECT), "the strip is drawn (%.1f s after sign-in)" %
                             (time.monotonic() - signed_in))

    def test_a_long_contact_list_scrolls_with_its_thumb_and_track(self):
        with Program("scroll-bar", corner_popups=False) as p:
            contacts = many_contacts(MANY)
            p.control.post("/knobs", {"answers": {
                "/contacts/info": {"result": 0, "contactnum": str(MANY)},
                "/contacts/down": {"result": 0, "contactlist": contacts}}})
            p.sign_in()
            # The tip bar tells of the new contacts; a click on it asks
            # whether to download them, and the prompt's sync button does.
            prompt = p.open_contact_sync_prompt()
            p.click_screen(prompt[1] + SYNC_BUTTON[0], prompt[2] + SYNC_BUTTON[1])
            p.wait_until(lambda: p.requests("/contacts/down"), timeout=30, what="the contacts downloaded")
            self.assertTrue(p.requests("/contacts/down"), "the contacts were downloaded")

            p.click(*TABS["contacts"])
            p.move_pointer_away()
            top = p.wait_for(lambda s: thumb_span(s) is not None, timeout=20, what="the list's scroll bar")
            first = thumb_span(top)
            self.assertLess(first[0] - CONTACT_LIST[1], 4, "the thumb starts at the top")
            calls = len(p.requests("/call"))

            # Drag the thumb down by 150 pixels: the rows follow.
            gx, gy, _, _ = p.window_geometry()
            sx, sy = page(BAR_X, first[0] + 5, 1, 1)[:2]
            pointer_to(gx + sx, gy + sy)
            time.sleep(0.2)
            xdo("mousedown", 1)
            for step in range(1, 11):
                pointer_to(gx + sx, gy + sy + 15 * step)
                time.sleep(0.05)
            xdo("mouseup", 1)
            p.move_pointer_away()
            dragged = p.wait_for(lambda s: thumb_span(s) and thumb_span(s)[0] > first[0] + 100 and
                                 s.differs(top, page(*CONTACT_LIST)) > 2000, what="the rows scrolled by the thumb")
            self.assertEqual(p.screenshot().pixel(*TABS["contacts"]), dragged.pixel(*TABS["contacts"]))

            # A press in the track above the thumb pages up: the thumb and the rows move.
            p.click(*page(BAR_X, CONTACT_LIST[1] + 4, 1, 1)[:2])
            p.move_pointer_away()
            back = p.wait_for(lambda s: thumb_span(s) and thumb_span(s)[0] < dragged_top(dragged),
                              what="a page up from the track")
            self.assertGreater(back.differs(dragged, page(*CONTACT_LIST)), 2000, "the rows moved up a page")

            # Presses on the bar are the bar's: no row was clicked, so no call
            # started and the page is still the contacts.
            time.sleep(1)
            self.assertEqual(len(p.requests("/call")), calls)
            self.assertTrue(drawn(p.screenshot(), page(*CONTACT_LIST)), "still on the contacts page")

    def test_the_update_dialog_carries_the_programs_icon(self):
        with Program("update-icon", corner_popups=False) as p:
            p.sign_in()
            before = {w[0] for w in p.windows()}
            p.choose_main_menu("检查更新")
            dialog = p.wait_until(lambda: next((w for w in p.windows() if w[0] not in before and
                                                w[5] == "软件升级"), None), timeout=20, what="the update dialog")
            out = subprocess.run(["xprop", "-id", dialog[0], "_NET_WM_ICON"], capture_output=True, text=True,
                                 timeout=10).stdout
            self.assertIn("Icon (32 x 32)", out, "the dialog's icon: " + out[:200])
            p.key("Escape")


    def test_a_pushed_message_reaches_the_main_window_and_shows_its_bubble(self):
        # With what a signed-in user gets: the operator's notice, the
        # information pop-up, the queued greeting and sign-on reminder.
        with Program("push-bubble") as p:
            p.sign_in()
            p.wait_until(lambda: p.control.get("/push/connections") and
                         all(c["logged_in"] for c in p.control.get("/push/connections")),
                         timeout=30, what="the push connection signed in")
            title = "Pushed %d" % int(time.time())
            sent = p.control.post("/push/message", {"message": {
                "title": title, "content": "A message pushed to the phone.", "button_text": "OK",
                "redirect_type": "out", "redirect_target": "", "push_id": "7"}})
            self.assertEqual(sent["connections"], 1)
            # The receive worker hands it to the main window (the task
            # "TCPMsg"), which shows it 25 s later, over whatever bubble is up
            # then; a queued bubble due while it shows waits for it to go.
            p.wait_until(lambda: "收到push消息,25s后弹出" in p.log_text(), timeout=30,
                         what="the main window told of the message")
            bubble = p.wait_until(lambda: next((w for w in p.windows() if w[5] == title), None), timeout=45,
                                  what="the pushed message's bubble")
            shot = p.screenshot_root("the bubble")
            self.assertFalse(shot.flat(bubble[1:5]), "the bubble is drawn")


def dragged_top(shot):
    return thumb_span(shot)[0]


if __name__ == "__main__":
    unittest.main()
