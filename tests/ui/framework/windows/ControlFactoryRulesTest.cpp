// The control factory's rules: which colours count, the edit flags' order,
// the font from an element, and how the looks it makes come out on a memory
// bitmap (a left-aligned caption, the page title).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIButton.h"

namespace {

constexpr COLORREF kPaper = 0xFFFFFF;

// A button with the look, painted on white at w x h in the state; the
// caption is the look's text.
std::unique_ptr<platform::Bitmap> PaintLook(const SkinButtonLook& look, int w, int h, UINT ods = 0) {
  UIButton button;
  button.ApplySkinLook(look);
  auto bmp = std::make_unique<platform::Bitmap>(w, h);
  platform::DC dc(*bmp);
  dc.FillSolidRect(RECT{0, 0, w, h}, kPaper);
  button.Paint(dc, RECT{0, 0, w, h}, ods, look.text);
  return bmp;
}

// Leftmost and rightmost columns with ink, or {-1, -1}.
std::pair<int, int> InkColumns(const platform::Bitmap& b) {
  int left = -1, right = -1;
  for (int x = 0; x < b.Width(); ++x)
    for (int y = 0; y < b.Height(); ++y)
      if (b.GetPixel(x, y) != kPaper) {
        if (left < 0) left = x;
        right = x;
        break;
      }
  return {left, right};
}

TSkinElement Element() {
  TSkinElement el;
  el.rect = RECT{10, 20, 110, 52};
  el.DefText = "手机号";
  return el;
}

TEST(SkinButtonLook, ZeroIsARealTextColourAndNegativeKeepsTheDefault) {
  TSkinElement el = Element();  // colours missing read as 0 (black)
  el.fgCorlor = 0;
  el.fgCorlor2 = 0x123456;
  el.fgCorlor3 = -1;
  el.fgCorlor4 = 0;
  el.fgCorlor5 = -7;
  const SkinButtonLook look = ButtonLookFromSkin(el, 1);
  EXPECT_EQ(look.textColorSet, (std::array<bool, 5>{true, true, false, true, false}));
  EXPECT_EQ(look.textColors[0], 0);
  EXPECT_EQ(look.textColors[1], 0x123456);
}

TEST(SkinButtonLook, AnElementNotCentredDrawsItsCaptionFromTheLeftEdge) {
  TSkinElement el = Element();
  el.DefText = "ab";
  el.fgCorlor = el.fgCorlor2 = el.fgCorlor3 = el.fgCorlor4 = el.fgCorlor5 = 0;
  const auto left = InkColumns(*PaintLook(ButtonLookFromSkin(el, 0), 100, 24));
  const auto centred = InkColumns(*PaintLook(ButtonLookFromSkin(el, 1), 100, 24));
  ASSERT_GE(left.first, 0) << "no caption ink";
  ASSERT_GE(centred.first, 0) << "no caption ink";
  EXPECT_LT(left.first, 4);
  // The centred caption has about as much room on either side.
  EXPECT_LE(std::abs(centred.first - (99 - centred.second)), 3) << centred.first << ".." << centred.second;
  EXPECT_EQ(centred.second - centred.first, left.second - left.first) << "the same caption, moved";
}

TEST(SkinButtonLook, FillOnlyForANonZeroBackground) {
  TSkinElement el = Element();
  struct Case {
    int bgColor;
    int fill;
  } cases[] = {{0, -1} /* missing attribute */, {-1, -1} /* default */, {0xFFFFFF, 0xFFFFFF}, {0x2F7CF6, 0x2F7CF6}};
  for (const Case& c : cases) {
    el.bgColor = c.bgColor;
    EXPECT_EQ(ButtonLookFromSkin(el, 1).fillColor, c.fill) << c.bgColor;
  }
}

TEST(SkinButtonLook, CarriesLayoutMarginsUnderlineCursorAndTip) {
  TSkinElement el = Element();
  el.bCheck = 1;
  el.l = 2;
  el.t = 3;
  el.r = 4;
  el.b = 5;
  el.underline = 1;
  el.underlinectrl = 0x00FF00;
  el.isCursor = 1;
  el.TipText = "关闭";
  const SkinButtonLook look = ButtonLookFromSkin(el, 1);
  EXPECT_TRUE(look.checkLayout);
  EXPECT_EQ(look.margins, (RECT{2, 3, 4, 5}));
  EXPECT_TRUE(look.underline);
  EXPECT_EQ(look.underlineColor, 0x00FF00);
  EXPECT_TRUE(look.handCursor);
  EXPECT_EQ(look.tipText, "关闭");
}

TEST(SkinEditSetup, FlagsAreTestedPasswordFirstThenDisplayTextThenStyle) {
  TSkinElement el = Element();
  el.bgColor = 0xFFFFFF;
  el.fgCorlor = 0x1F2329;
  struct Case {
    int password, display;
    DWORD style;
    DWORD wantStyle;
    bool windowText;
  } cases[] = {
      {1, 0, 0, 0x500100A0, false},          // password: DefText is the cue
      {1, 1, 0x1234, 0x500100A0, true},      // password and display: the masked text itself
      {0, 1, 0x1234, 0x50000804, true},      // read-only text panel
      {0, 0, 0x50010080, 0x50010080, false}, // the given style
      {0, 0, 0, 0x50000004, false},          // default multi-line
  };
  for (const Case& c : cases) {
    const SkinEditSetup s = EditSetupFromSkin(el, c.password, c.display, c.style);
    EXPECT_EQ(s.style, c.wantStyle) << c.password << c.display;
    EXPECT_EQ(s.textIsWindowText, c.windowText) << c.password << c.display;
    EXPECT_EQ(s.text, "手机号");
    EXPECT_EQ(s.bg, 0xFFFFFF);
    EXPECT_EQ(s.fg, 0x1F2329);
  }
  // The skin's combos take typed text (not a list only) and are reached with Tab.
  EXPECT_EQ(kSkinComboStyle & CBS_DROPDOWNLIST, static_cast<DWORD>(CBS_DROPDOWN));
  EXPECT_NE(kSkinComboStyle & WS_TABSTOP, 0u);
}

TEST(SkinLogFont, HeightPassesUnchangedAndLongFacesAreCutOnACharacterBoundary) {
  TSkinElement el = Element();
  el.FontSize = -15;
  el.FontWeight = 700;
  el.FontType = "微软雅黑";
  LOGFONT lf = SkinLogFont(el);
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_STREQ(lf.lfFaceName, "微软雅黑");
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfItalic, 0);

  el.FontSize = 18;  // positive: a cell height, kept as it is
  el.FontType = "AB" + std::string(20, 'x') + "宋体宋体宋体";  // 22 + 12 bytes
  lf = SkinLogFont(el);
  EXPECT_EQ(lf.lfHeight, 18);
  // 31 bytes would split the fifth double-byte character: 30 bytes are kept.
  EXPECT_EQ(std::strlen(lf.lfFaceName), 30u);
  EXPECT_EQ(std::string(lf.lfFaceName), "AB" + std::string(20, 'x') + "宋体宋体");
}

// The page title is a label: its caption sits in the middle of the title
// rectangle in one grey, and no state (under the mouse, pressed, disabled)
// changes how it looks or shows a hand.
TEST(TitleButtonLook, ACentredGreyCaptionThatNoStateChanges) {
  const SkinButtonLook look = TitleButtonLook("我的账户", nullptr);
  const int w = kTitleButtonRect.right - kTitleButtonRect.left, h = kTitleButtonRect.bottom - kTitleButtonRect.top;
  const auto rest = PaintLook(look, w, h);
  const auto [left, right] = InkColumns(*rest);
  ASSERT_GE(left, 0) << "no caption ink";
  EXPECT_LE(std::abs(left - (w - 1 - right)), 3) << left << ".." << right;
  bool grey = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = rest->GetPixel(x, y);
      EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y << " " << c;
      grey = grey || c == static_cast<COLORREF>(kTitleButtonColor);
    }
  EXPECT_TRUE(grey) << "the caption's own grey";
  for (UINT ods : {static_cast<UINT>(ODS_SELECTED), static_cast<UINT>(ODS_DISABLED)}) {
    const auto other = PaintLook(look, w, h, ods);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(other->GetPixel(x, y), rest->GetPixel(x, y)) << "state " << ods << " at " << x << "," << y;
  }
  EXPECT_FALSE(look.handCursor);
}

}  // namespace
