// Where a corner pop-up stands while the main window is kept clear for a
// call: beside the window when there is room, else where it covers least.
#include <gtest/gtest.h>

#include <ostream>

#include "ui/popups/CornerStack.h"

namespace {

const RECT kWork{0, 0, 1280, 1024};
// The main window (320 x 676) at the screen's bottom-right corner.
const RECT kMainInCorner{960, 348, 1280, 1024};
// A notice bubble (306 x 227) in the corner, and the information pop-up
// (406 x 303) stacked above it.
const RECT kBubbleHome{974, 797, 1280, 1024};
const RECT kInfoHome{874, 494, 1280, 797};

struct AsideCase {
  const char* what;
  RECT home, keep, work;
  RECT expected;
};

std::ostream& operator<<(std::ostream& out, const AsideCase& c) { return out << c.what; }

class StepAside : public ::testing::TestWithParam<AsideCase> {};

TEST_P(StepAside, KeepsOffTheWindowInsideTheWorkArea) {
  const AsideCase& c = GetParam();
  const RECT got = StepAsideFrom(c.home, c.keep, c.work);
  EXPECT_EQ(got.left, c.expected.left);
  EXPECT_EQ(got.top, c.expected.top);
  EXPECT_EQ(got.Width(), c.home.Width()) << "the size stays";
  EXPECT_EQ(got.Height(), c.home.Height());
}

INSTANTIATE_TEST_SUITE_P(
    Places, StepAside,
    ::testing::Values(
        AsideCase{"a window elsewhere leaves the pop-up in its place", kBubbleHome, RECT{100, 60, 420, 736}, kWork,
                  kBubbleHome},
        AsideCase{"a window right of the pop-up, touching it, leaves it too", RECT{0, 797, 306, 1024},
                  RECT{306, 348, 626, 1024}, kWork, RECT{0, 797, 306, 1024}},
        AsideCase{"the window in the corner: the bubble goes left of it, at its own height", kBubbleHome,
                  kMainInCorner, kWork, RECT{654, 797, 960, 1024}},
        AsideCase{"the pop-up stacked above goes left too, so the two stay stacked", kInfoHome, kMainInCorner, kWork,
                  RECT{554, 494, 960, 797}},
        AsideCase{"no room on the left: above the window", RECT{300, 797, 606, 1024}, RECT{200, 500, 520, 1024},
                  RECT{0, 0, 606, 1024}, RECT{300, 273, 606, 500}},
        AsideCase{"no room left or above: right of the window", RECT{0, 797, 306, 1024}, RECT{0, 100, 320, 1024},
                  kWork, RECT{320, 797, 626, 1024}},
        AsideCase{"no room left, above or right: below the window", RECT{14, 600, 320, 827}, RECT{0, 0, 320, 700},
                  RECT{0, 0, 320, 1024}, RECT{14, 700, 320, 927}},
        AsideCase{"no room anywhere: where it covers least (pushed to the work area's left edge)", RECT{294, 797, 600, 1024},
                  RECT{300, 0, 600, 1024}, RECT{0, 0, 600, 1024}, RECT{0, 797, 306, 1024}}));

}  // namespace
