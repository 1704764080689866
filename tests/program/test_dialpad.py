"""The dial pad worked with the mouse alone: a double click on the delete
button empties the number box; the keypad's keys search the contacts as
typing does, with the results placed under the call row so that the keys
stay in reach; during a call the keypad button brings the keypad up over
the call-state panel and each key leaves as a telephone event (RFC 4733) to
the far end, as a capture on lo shows. Without the keypad (the compact
layout) the page lists the recent calls over the address book.

With TARVO_PROGRAM_SCREENS=DIR the screens are saved there as PNG files."""

import os
import sys
import time
import unittest

from tarvo_program import PAGE_RECT, ROOT, TABS, Program, xdo
from test_calls import SoundServer, call_events

sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
from loopback_capture import LoopbackCapture  # noqa: E402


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
LOWER_PANEL = page(0, 360, 320, 102)      # under the call row: idle panel or search results
FIRST_RESULT_TEXT = page(58, 364, 140, 38)
HINT_LINES = (page(12, 364, 296, 20), page(12, 384, 296, 20))
TELEPHONE_EVENT = 101
SCREENS = os.environ.get("TARVO_PROGRAM_SCREENS")
EVENT_OF = {str(d): d for d in range(10)}
EVENT_OF.update({"*": 10, "#": 11})


def drawn(shot, rect, least=30):
    return not shot.flat(rect, 8) and shot.dark_pixels(rect, 170) >= least


def digits_in_box(shot):
    """Dark ink in the number box: typed digits (the cue text is grey)."""
    return shot.dark_pixels(NUMBER_BOX, 110)


def idle_hints(shot):
    return all(shot.count(line, lambda c: max(c) < 130) > 80 for line in HINT_LINES)


def telephone_events(datagrams, port):
    """The events of the RTP telephone-event packets sent to port, one per
    key press (an event's packets share one RTP timestamp), in order."""
    seen, out = set(), []
    for d in datagrams:
        p = d.payload
        if d.dst_port != port or len(p) < 16 or p[0] >> 6 != 2 or p[1] & 0x7F != TELEPHONE_EVENT:
            continue
        stamp = int.from_bytes(p[4:8], "big")
        if stamp not in seen:
            seen.add(stamp)
            out.append(p[12])
    return out


def save(shot, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        shot.save_png(os.path.join(SCREENS, name + ".png"))


class DialPad(unittest.TestCase):
    def open_dial_pad(self, p):
        p.sign_in()
        p.click(*TABS["dial"])
        p.move_pointer_away()
        return p.wait_for(lambda s: drawn(s, KEYPAD_RECT, 500) and idle_hints(s), what="the keypad and idle panel")

    def press(self, p, keys):
        for key in keys:
            p.click(*KEYS[key], settle=0.3)
        p.move_pointer_away()

    def test_keypad_searches_and_stays_usable_and_delete_double_click_empties(self):
        with Program("dialpad-keys") as p:
            idle = self.open_dial_pad(p)
            empty = digits_in_box(idle)

            # A double click on delete empties the box (two single deletes
            # would leave "88").
            self.press(p, "8801")
            p.wait_for(lambda s: digits_in_box(s) > empty + 150, what="8801 in the number box")
            p.move(*DELETE_BUTTON)
            time.sleep(0.3)
            xdo("click", "--repeat", 2, "--delay", 80, 1)
            p.move_pointer_away()
            p.wait_for(lambda s: digits_in_box(s) <= empty + 20 and idle_hints(s),
                       what="the number box emptied and the idle panel back")

            # Keys search as typing does: the voice test (8801) under the call
            # row, the keypad unchanged above it and still taking keys.
            self.press(p, "88")
            shot = p.wait_for(lambda s: drawn(s, FIRST_RESULT_TEXT) and not idle_hints(s),
                              what="the search results under the call row")
            self.assertLess(shot.differs(idle, KEYPAD_RECT), 200, "the keypad stays in view")
            self.press(p, "0")
            shot = p.wait_for(lambda s: drawn(s, FIRST_RESULT_TEXT) and digits_in_box(s) > digits_in_box(shot) + 40,
                              what="a third digit taken while the results show")
            save(shot, "dial-keypad-results")

            # Without the keypad the results take its room; the keypad button
            # brings it back while the box holds text.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            compact = p.wait_for(lambda s: drawn(s, page(58, 68, 140, 38)) and s.differs(idle, KEYPAD_RECT) > 2000,
                                 what="the results where the keys were")
            save(compact, "dial-compact-results")
            p.click(*at(KEYPAD_BUTTON[0], KEYPAD_BUTTON[1] - PAGE_RECT[1] + 100))  # the call row moved to the foot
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

    def test_keypad_during_a_call_sends_telephone_events(self):
        sound = SoundServer()
        self.addCleanup(sound.stop)
        with Program("dialpad-dtmf") as p:
            idle = self.open_dial_pad(p)
            far_rtp = p.state["ports"]["far_end_rtp"]
            self.press(p, "8801")
            before = len(call_events(p))
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[before:]], timeout=20, what="the call answered")
            p.move_pointer_away()
            panel = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel")

            # The keypad button brings the keys up over the call-state panel.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            keypad = p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) < 200 and s.differs(panel, KEYPAD_RECT) > 2000,
                                what="the keypad during the call")
            save(panel, "dial-call")
            save(keypad, "dial-call-keypad")

            capture = LoopbackCapture([far_rtp]).start()
            keys = "15#"
            self.press(p, keys)
            time.sleep(1.0)
            datagrams = capture.stop()
            self.assertEqual(telephone_events(datagrams, far_rtp), [EVENT_OF[k] for k in keys])

            # The keypad button gives the call-state panel back; hang up.
            p.click(*KEYPAD_BUTTON)
            p.move_pointer_away()
            p.wait_for(lambda s: s.differs(idle, KEYPAD_RECT) > 2000, what="the call-state panel back")
            p.click(*CALL_BUTTON)
            p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[before:]), what="the call ended")


if __name__ == "__main__":
    unittest.main()
