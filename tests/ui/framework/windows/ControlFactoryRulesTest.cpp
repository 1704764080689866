// The control factory's rules: which colours count, the edit flags' order,
// the font from an element.

#include <gtest/gtest.h>

#include <cstring>

#include "ui/framework/ControlFactory.h"

namespace {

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
  EXPECT_FALSE(look.leftAligned);
  EXPECT_TRUE(ButtonLookFromSkin(el, 0).leftAligned);
  EXPECT_EQ(kSkinButtonLeftFormat, 0x24u);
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
  EXPECT_EQ(kSkinComboStyle, 0x50010042u);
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

TEST(TitleButtonLook, FixedGreyTextTwelvePixelFaceAndNoCursor) {
  const SkinButtonLook look = TitleButtonLook("我的账户", nullptr);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(look.textColorSet[i]);
    EXPECT_EQ(look.textColors[i], 0x717171);
  }
  EXPECT_EQ(look.font.lfHeight, -12);
  EXPECT_EQ(look.font.lfWeight, 600);
  EXPECT_STREQ(look.font.lfFaceName, "宋体");
  EXPECT_FALSE(look.handCursor);
  EXPECT_FALSE(look.leftAligned);
  EXPECT_EQ(look.fillColor, -1);
  EXPECT_EQ(kTitleButtonRect, (RECT{113, 7, 193, 27}));
}

}  // namespace
