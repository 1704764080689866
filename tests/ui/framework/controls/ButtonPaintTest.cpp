// The button's choice of strip row and caption colour for every state, its
// layout of picture and caption, and what it paints on a memory bitmap.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIButton.h"

namespace {

// Five distinct values, so each expected colour shows which field ButtonStateFor picked.
constexpr ButtonColors kColors{0x000001, 0x000002, 0x000003, 0x000004, 0x000005};

// Disabled beats everything (row 3), then selected (row 2), then hover (row 1), else row 0.
// Checked changes only the colour, and only when none of the others applies.
TEST(ButtonState, PrecedenceTable) {
  struct Case {
    UINT ods;
    bool hover, checked;
    int row;
    COLORREF color;
  } cases[] = {
      {0, false, false, 0, kColors.normal},
      {0, false, true, 0, kColors.checked},
      {0, true, false, 1, kColors.hover},
      {0, true, true, 1, kColors.hover},  // checked and hovered: hover colour
      {ODS_SELECTED, false, false, 2, kColors.pressed},
      {ODS_SELECTED, true, true, 2, kColors.pressed},
      {ODS_DISABLED, false, false, 3, kColors.disabled},
      {ODS_DISABLED, true, true, 3, kColors.disabled},
      {ODS_DISABLED | ODS_SELECTED, true, false, 3, kColors.disabled},
  };
  for (const Case& c : cases) {
    const ButtonStateLook look = ButtonStateFor(c.ods, c.hover, c.checked, kColors);
    EXPECT_EQ(look.row, c.row) << "ods " << c.ods << " hover " << c.hover << " checked " << c.checked;
    EXPECT_EQ(look.color, c.color) << "ods " << c.ods << " hover " << c.hover << " checked " << c.checked;
  }
}

// The picture is one row of a four-row strip, so a 20 x 80 strip gives a 20 x 20 picture at x 0.
// Plain margins {3,2,5,1} inset the item to {3,2,95,29}.
TEST(ButtonLayout, PictureCentredAndMarginsAppliedAsTheButtonAlwaysDid) {
  const RECT item{0, 0, 100, 30};
  const RECT margins{3, 2, 5, 1};
  struct Case {
    int imgW, imgH;
    bool check, text;
    RECT image, textRc;
  } cases[] = {
      // no picture, plain: text rect inset once
      {0, 0, false, true, {0, 0, 0, 0}, {3, 2, 95, 29}},
      // no caption: the text rect keeps the item
      {0, 0, false, false, {0, 0, 0, 0}, {0, 0, 100, 30}},
      // 20 x 80 strip: rows 20 high, centred at y = 15 - 10 = 5
      {20, 80, false, true, {0, 5, 20, 25}, {3, 2, 95, 29}},
      // check layout: left = 2*3 + 30*20/20 + 2 = 38, then + 3 again; top/right/bottom twice
      {20, 80, true, true, {0, 5, 20, 25}, {41, 4, 90, 28}},
      // check layout without a picture behaves like the plain one
      {0, 0, true, true, {0, 0, 0, 0}, {3, 2, 95, 29}},
      // odd heights: 30/2 - 11/2 truncated separately = 15 - 5
      {10, 44, false, false, {0, 10, 10, 21}, {0, 0, 100, 30}},
  };
  for (const Case& c : cases) {
    const ButtonLayout l = ButtonLayoutFor(item, c.imgW, c.imgH, margins, c.check, c.text);
    EXPECT_EQ(l.image, c.image) << c.imgW << "x" << c.imgH << " check " << c.check;
    EXPECT_EQ(l.text, c.textRc) << c.imgW << "x" << c.imgH << " check " << c.check;
  }
}

// A strip of four rows, each a solid colour.
std::shared_ptr<platform::Image> Strip(int w, int rowH, const COLORREF (&rows)[4]) {
  platform::Bitmap bmp(w, rowH * 4);
  {
    // The DC lives in its own block so it is destroyed before ToImage reads the bitmap.
    platform::DC dc(bmp);
    for (int r = 0; r < 4; ++r) dc.FillSolidRect(RECT{0, r * rowH, w, (r + 1) * rowH}, rows[r]);
  }
  return bmp.ToImage();
}

// Every row of both strips has its own colour, so one probed pixel tells both the strip and the
// row.
constexpr COLORREF kNormalRows[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
constexpr COLORREF kCheckedRows[4] = {0x00FFFF, 0xFF00FF, 0xFFFF00, 0x404040};

class ButtonPaint : public ::testing::Test {
 protected:
  // The background is prefilled with 0x123456, so any pixel the button leaves untouched reads back
  // that value.
  COLORREF PaintAndProbe(UINT ods, int x, int y, std::string_view caption = {}) {
    platform::Bitmap bmp(60, 20);
    {
      platform::DC dc(bmp);
      dc.FillSolidRect(RECT{0, 0, 60, 20}, 0x123456);
      button.Paint(dc, RECT{0, 0, 60, 20}, ods, caption);
    }
    return bmp.GetPixel(x, y);
  }
  // gtest builds a fresh fixture per test, so each test starts from a default button.
  UIButton button;
};

TEST_F(ButtonPaint, EachStatePaintsItsRowOfTheRightStrip) {
  button.m_imgNormal = Strip(16, 10, kNormalRows);
  button.m_imgChecked = Strip(16, 10, kCheckedRows);
  // The row sits at (0, 20/2 - 10/2) = (0, 5); probe its middle.
  EXPECT_EQ(PaintAndProbe(0, 8, 10), kNormalRows[0]);
  EXPECT_EQ(PaintAndProbe(ODS_SELECTED, 8, 10), kNormalRows[2]);
  EXPECT_EQ(PaintAndProbe(ODS_DISABLED, 8, 10), kNormalRows[3]);
  // x 40 lies right of the 16-wide picture.
  EXPECT_EQ(PaintAndProbe(0, 40, 10), 0x123456u) << "no fill: the background stays";
  button.SetCheck(1);
  EXPECT_EQ(PaintAndProbe(0, 8, 10), kCheckedRows[0]);
  EXPECT_EQ(button.CurrentImage(), button.m_imgChecked);
  // Disabled still picks row 3, but from the checked strip that SetCheck selected.
  EXPECT_EQ(PaintAndProbe(ODS_DISABLED, 8, 10), kCheckedRows[3]) << "disabled checked: row 3 of the checked strip";
}

TEST_F(ButtonPaint, FillCoversTheItemAndAButtonWithoutPictureShowsFillAndCaption) {
  button.m_clrFill = 0xFFFFFF;
  button.m_colors.normal = 0x0000FF;
  // COLORREF stores 0x00BBGGRR, so 0x0000FF is red.
  EXPECT_EQ(PaintAndProbe(0, 1, 1), 0xFFFFFFu);
  // The caption is drawn in the state colour: some pixel is red.
  platform::Bitmap bmp(60, 20);
  {
    platform::DC dc(bmp);
    button.Paint(dc, RECT{0, 0, 60, 20}, 0, "WWW");
  }
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (bmp.GetPixel(x, y) == 0x0000FFu) ++red;
  // Counting pixels rather than checking their positions holds for any font that draws at least
  // six caption pixels.
  EXPECT_GT(red, 5);
}

TEST_F(ButtonPaint, UnderlineRunsUnderTheCentredCaptionInItsColour) {
  button.m_clrFill = 0xFFFFFF;
  button.m_underline = 1;
  button.m_clrUnderline = 0x00FF00;
  platform::Bitmap bmp(60, 20);
  int width = 0, height = 0;
  {
    platform::DC dc(bmp);
    button.Paint(dc, RECT{0, 0, 60, 20}, 0, "ab");
    // Measures "ab" with the button's own font in the same DC, so width matches what Paint drew.
    dc.SelectFont(button.GetFont());
    const SIZE s = dc.GetTextExtent("ab");
    width = s.cx;
    height = s.cy;
  }
  ASSERT_GT(width, 0);
  // A centred caption starts at (60 - width) / 2; e.g. width 12 gives x0 24 and a line from 24 to
  // 35. The line is probed one row below the text height.
  const int x0 = (60 - width) / 2, y = height + 1;
  EXPECT_EQ(bmp.GetPixel(x0, y), 0x00FF00u);
  EXPECT_EQ(bmp.GetPixel(x0 + width - 1, y), 0x00FF00u);
  // The two pixels just outside each end must not be green, so the line is exactly the caption's
  // width.
  EXPECT_NE(bmp.GetPixel(x0 - 1, y), 0x00FF00u);
  EXPECT_NE(bmp.GetPixel(x0 + width, y), 0x00FF00u);
  // An empty caption draws nothing.
  platform::Bitmap empty(60, 20);
  {
    platform::DC dc(empty);
    button.Paint(dc, RECT{0, 0, 60, 20}, 0, "");
  }
  for (int x = 0; x < 60; ++x) EXPECT_EQ(empty.GetPixel(x, y), 0xFFFFFFu) << x;
}

TEST(ButtonSkinLook, ColoursSetOnlyWhereTheElementGivesThem) {
  UIButton button;
  button.m_colors.hover = 0x111111;
  SkinButtonLook look;
  look.textColors = {0, 0x222222, 0, 0, 0};
  look.textColorSet = {true, false, true, false, true};
  look.leftAligned = true;
  look.fillColor = -1;
  look.hasFont = false;
  look.tipText = "提示";
  // Only colours flagged in textColorSet are copied. Normal takes the flagged 0, while the
  // unflagged 0x222222 is skipped, so hover keeps 0x111111. leftAligned selects
  // kSkinButtonLeftFormat.
  button.ApplySkinLook(look);
  EXPECT_EQ(button.m_colors.normal, 0u);
  EXPECT_EQ(button.m_colors.hover, 0x111111u);
  EXPECT_EQ(button.m_format, kSkinButtonLeftFormat);
  EXPECT_EQ(button.m_clrFill, -1);
  EXPECT_EQ(button.TipText(), "提示");
}

}  // namespace
