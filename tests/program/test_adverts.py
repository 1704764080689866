"""The advertisement strip's rotation in the whole program: once signed in,
every ten seconds the strip shows the next advertisement of the page on
show, newest first (the double's dial page has two, the contacts page one),
as a page whose picture the strip fetches from the operator's site; going
to another page rotates that page's advertisements."""

import unittest

from tarvo_program import TABS, Program

STRIP_RECT = (0, 631, 320, 45)   # the advertisement strip at the foot of the main window


def fetched(p, name):
    """The strip asked the operator's site for the advertisement picture name."""
    return any(r["path"] == "/img/%s.png" % name for r in p.requests(kind="web"))


class Adverts(unittest.TestCase):
    def test_the_strip_rotates_the_advertisements_of_the_page_shown(self):
        with Program("adverts") as p:
            p.sign_in()
            p.wait_until(lambda: p.requests("/config/ad_conf"), timeout=30, what="the advertisements asked for")
            # The dial page's list, from its last entry back.
            p.wait_until(lambda: fetched(p, "000101_2"), timeout=30, what="the dial page's second advertisement")
            first = p.wait_for(lambda s: not s.flat(STRIP_RECT), timeout=20, what="the strip drawn")
            self.assertFalse(fetched(p, "000101_1"), "one advertisement per step")
            p.wait_until(lambda: fetched(p, "000101_1"), timeout=30, what="the dial page's first advertisement")
            second = p.wait_for(lambda s: s.differs(first, STRIP_RECT) > 500, timeout=20,
                                what="the strip showing the next picture")
            self.assertTrue(second)

            # The contacts page has advertisements of its own.
            p.click(*TABS["contacts"])
            p.move_pointer_away()
            p.wait_until(lambda: fetched(p, "100001_1"), timeout=30, what="the contacts page's advertisement")


if __name__ == "__main__":
    unittest.main()
