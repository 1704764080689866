// The rules of the edits, combos and rich edit that need no display: when
// the cue shows and where, which arrow row a combo shows, and the rich
// edit's format.

#include <gtest/gtest.h>

#include <cstring>

#include "ui/framework/UICombo.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIRichEdit.h"

namespace {

// Each row changes one condition from the first row: the cue shows only when the text is empty,
// the control is unfocused and the cue itself is non-empty.
TEST(EditCue, ShownOnlyWhenEmptyUnfocusedAndSet) {
  struct Case {
    const char* text;
    const char* cue;
    bool focused, shown;
  } cases[] = {
      {"", "请输入号码", false, true},
      {"", "请输入号码", true, false},
      {"1", "请输入号码", false, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(EditCueShown(c.text, c.cue, c.focused), c.shown) << c.text << "|" << c.focused;
  // The cue starts 4 pixels in from the left; with the second argument true, the right edge also
  // moves in by the third argument, so 200 - 17 = 183.
  EXPECT_EQ(EditCueRect(RECT{0, 0, 200, 30}, false, 17), (RECT{4, 0, 200, 30}));
  EXPECT_EQ(EditCueRect(RECT{0, 0, 200, 30}, true, 17), (RECT{4, 0, 183, 30}));
}

// Disabled gives row 3 whatever the other flags are, dropped gives 2, hover alone gives 1, and
// none gives 0.
TEST(ComboRules, ArrowRowAndRectangle) {
  struct Case {
    bool disabled, dropped, hover;
    int row;
  } rows[] = {
      {false, false, false, 0}, {false, false, true, 1}, {false, true, true, 2},
      {true, true, true, 3},    {true, false, false, 3},
  };
  for (const Case& c : rows) EXPECT_EQ(ComboArrowRow(c.disabled, c.dropped, c.hover), c.row);
  // The expected rectangle is the second one grown by a pixel on each side: 100-1, 2-1, 118+1,
  // 22+1.
  EXPECT_EQ(ComboArrowRect(RECT{0, 0, 120, 24}, RECT{100, 2, 118, 22}), (RECT{99, 1, 119, 23}));
}

TEST(RichEdit, PresetFormatAndSetTextFormat) {
  UIRichEdit rich;
  // The preset mask is checked as a whole, and bold, a 210-twip height, the face and the
  // line-spacing rule are checked one by one; 210 twips come to 14 pixels.
  EXPECT_EQ(rich.CharFormat().dwMask, 0xE0000007u);
  EXPECT_EQ(rich.CharFormat().dwEffects & CFE_BOLD, CFE_BOLD);
  EXPECT_EQ(rich.CharFormat().yHeight, 210);
  EXPECT_STREQ(rich.CharFormat().szFaceName, "黑体");
  EXPECT_EQ(rich.ParaFormat().bLineSpacingRule, 1);
  EXPECT_EQ(TwipsToPixels(210), 14);

  CHARFORMAT cf;
  cf.yHeight = 180;
  cf.crTextColor = 0x333333;
  std::memset(cf.szFaceName, 'A', sizeof cf.szFaceName);  // no terminator: must not run past
  // With false, the bold bit already set stays; with true it is cleared, and a later false call
  // does not restore it. The unterminated face name is stored as 31 characters.
  rich.SetTextFormat(cf, false);
  EXPECT_EQ(rich.CharFormat().dwEffects & CFE_BOLD, CFE_BOLD) << "bold stays without the flag";
  EXPECT_EQ(rich.CharFormat().yHeight, 180);
  EXPECT_EQ(std::strlen(rich.CharFormat().szFaceName), 31u);
  rich.SetTextFormat(cf, true);
  EXPECT_EQ(rich.CharFormat().dwEffects & CFE_BOLD, 0u);
  rich.SetTextFormat(cf, false);
  EXPECT_EQ(rich.CharFormat().dwEffects & CFE_BOLD, 0u) << "cleared for good";

  // Only the control key makes the rich edit keep the wheel.
  EXPECT_TRUE(RichEditSwallowsWheel(MK_CONTROL));
  EXPECT_FALSE(RichEditSwallowsWheel(0));
}

}  // namespace
