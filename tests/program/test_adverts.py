"""The advertisement strip's rotation in the whole program: once signed in,
every ten seconds the strip at the foot of the main window shows the next
advertisement of the page on show, from the list's end back (the double's
dial page has two, the contacts page one), as a page with the
advertisement's picture from the operator's site; going to another page
rotates that page's advertisements. The double's pictures are one colour
each, so the strip's pixels tell which one it shows."""

import hashlib
import unittest

from tarvo_program import TABS, Program

# The advertisement strip at the foot of the main window: its top 24 rows,
# where the picture shows its own colour and the information pop-up (in the
# screen's corner, the same picture) cannot reach over it.
STRIP_TOP = (0, 631, 320, 24)


def picture_colour(name):
    """The main colour of the double's picture /img/NAME.png."""
    digest = hashlib.md5(("/img/%s.png" % name).encode("utf-8")).digest()
    return tuple(64 + b % 128 for b in digest[:3])


def showing(name):
    """A screenshot predicate: the strip shows the picture NAME."""
    want = picture_colour(name)

    def probe(shot):
        return shot.count(STRIP_TOP, lambda c: all(abs(a - b) <= 3 for a, b in zip(c, want))) > 1500
    return probe


class Adverts(unittest.TestCase):
    def test_the_strip_rotates_the_advertisements_of_the_page_shown(self):
        with Program("adverts", corner_popups=False) as p:
            p.sign_in()
            p.wait_until(lambda: p.requests("/config/ad_conf"), timeout=30, what="the advertisements asked for")
            shot = p.wait_for(showing("000101_2"), timeout=30, what="the dial page's second advertisement")
            self.assertFalse(showing("000101_1")(shot))
            p.wait_for(showing("000101_1"), timeout=30, what="the dial page's first advertisement")

            # The contacts page has an advertisement of its own.
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            p.wait_for(showing("100001_1"), timeout=30, what="the contacts page's advertisement")


if __name__ == "__main__":
    unittest.main()
