// DrawText formats and text extents, checked by where the ink lands on a
// memory bitmap.

#include "DrawProbe.h"

#include "platform/ui/Font.h"

#include <gtest/gtest.h>

using namespace platform;
using drawtest::InkOf;
using drawtest::kWhite;

namespace {

// Checks DrawText and GetTextExtent by where the ink lands on a 300 x 120 white bitmap or by the
// rectangle that DT_CALCRECT writes back. TextCanvas opens a fresh DC for each Draw call and
// selects a 20-pixel font unless a font is passed. The const RECT overload draws through a copy,
// so temporaries can be passed and the caller's rectangle is left alone. The alignment test runs
// once for each of the nine horizontal and vertical format pairs.
struct TextCanvas {
    Bitmap bmp{300, 120};
    TextCanvas() { drawtest::Clear(bmp); }
    // Draws text in rc with the format; black, transparent, 20-pixel characters.
    int Draw(const std::string& text, const RECT& rc, unsigned format)
    {
        RECT copy = rc;
        return Draw(text, copy, format);
    }
    int Draw(const std::string& text, RECT& rc, unsigned format, std::shared_ptr<Font> font = nullptr)
    {
        DC dc(bmp);
        dc.SelectFont(font ? font : Font::Create(-20, FW_NORMAL, "微软雅黑"));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(0);
        return dc.DrawText(text, rc, format);
    }
};

// Its centre is (150, 60), which the centred alignment cases aim at.
const RECT kBox{50, 20, 250, 100}; // 200 x 80

// horizontal and vertical hold -1, 0 or 1, which AlignName shifts by one to index its name arrays.
struct AlignCase {
    unsigned format;
    int horizontal; // -1 left, 0 centre, 1 right
    int vertical;   // -1 top, 0 centre, 1 bottom
};

class DrawTextAlign : public ::testing::TestWithParam<AlignCase> {};

// Edge tolerances are 4 pixels across and 9 down. The vertical ones are wider because the line box
// is taller than the glyphs.
TEST_P(DrawTextAlign, InkLandsWhereTheFormatSays)
{
    const AlignCase c = GetParam();
    TextCanvas canvas;
    canvas.Draw("中文", kBox, c.format | DT_SINGLELINE);
    auto ink = InkOf(canvas.bmp, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, kBox.left);
    EXPECT_LE(ink.right, kBox.right);
    EXPECT_GE(ink.top, kBox.top);
    EXPECT_LE(ink.bottom, kBox.bottom);
    double midX = (kBox.left + kBox.right) / 2.0, midY = (kBox.top + kBox.bottom) / 2.0;
    switch (c.horizontal) {
    case -1: EXPECT_LT(ink.left - kBox.left, 4); break;
    case 0: EXPECT_NEAR(ink.CenterX(), midX, 3); break;
    case 1: EXPECT_LT(kBox.right - ink.right, 4); break;
    }
    // The line box is taller than the ink: allow the font's leading.
    switch (c.vertical) {
    case -1: EXPECT_LT(ink.top - kBox.top, 9); break;
    case 0: EXPECT_NEAR(ink.CenterY(), midY, 4); break;
    case 1: EXPECT_LT(kBox.bottom - ink.bottom, 9); break;
    }
}

// Builds the test name from the expected sides. For example, {-1, -1} gives "LeftTop" and {0, 0}
// gives "CenterVCenter".
std::string AlignName(const ::testing::TestParamInfo<AlignCase>& info)
{
    const char* h[] = {"Left", "Center", "Right"};
    const char* v[] = {"Top", "VCenter", "Bottom"};
    return std::string(h[info.param.horizontal + 1]) + v[info.param.vertical + 1];
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawTextAlign,
                         ::testing::Values(AlignCase{DT_LEFT | DT_TOP, -1, -1}, AlignCase{DT_CENTER | DT_TOP, 0, -1},
                                           AlignCase{DT_RIGHT | DT_TOP, 1, -1},
                                           AlignCase{DT_LEFT | DT_VCENTER, -1, 0},
                                           AlignCase{DT_CENTER | DT_VCENTER, 0, 0},
                                           AlignCase{DT_RIGHT | DT_VCENTER, 1, 0},
                                           AlignCase{DT_LEFT | DT_BOTTOM, -1, 1},
                                           AlignCase{DT_CENTER | DT_BOTTOM, 0, 1},
                                           AlignCase{DT_RIGHT | DT_BOTTOM, 1, 1}),
                         AlignName);

// The text is far wider than the 120-pixel rectangles below: without an ellipsis it runs more than
// 50 pixels past their right edge.
const std::string kLong = "这是一段很长很长的说明文字,放不进按钮里";

// Both drawings use DT_NOCLIP, so only the ellipsis can keep the cut text inside x 140. Ink past x
// 110 shows that the line is filled up to the end.
TEST(DrawText, EndEllipsisKeepsLongTextInsideItsRectangle)
{
    RECT narrow{20, 20, 140, 60};
    TextCanvas cut, spill;
    cut.Draw(kLong, narrow, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOCLIP);
    spill.Draw(kLong, narrow, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    auto a = InkOf(cut.bmp, kWhite), b = InkOf(spill.bmp, kWhite);
    EXPECT_LE(a.right, narrow.right);
    EXPECT_GT(a.right, narrow.right - 30) << "the ellipsis fills the end of the line";
    EXPECT_GT(b.right, narrow.right + 50) << "without the ellipsis the text runs on";
    // The word ellipsis of the button's default format behaves the same way.
    TextCanvas word;
    word.Draw(kLong, narrow, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_WORD_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(InkOf(word.bmp, kWhite).right, narrow.right);
}

// Without DT_NOCLIP the overflowing text is cut at the rectangle: the ink ends within 6 pixels of
// x 140 but never past it.
TEST(DrawText, ClipsToTheRectangleUnlessNoClip)
{
    RECT narrow{20, 20, 140, 60};
    TextCanvas clipped;
    clipped.Draw(kLong, narrow, DT_SINGLELINE | DT_VCENTER);
    auto ink = InkOf(clipped.bmp, kWhite);
    EXPECT_LE(ink.right, narrow.right);
    EXPECT_GT(ink.right, narrow.right - 6);
}

// The starting rectangle is 1 x 1. DT_CALCRECT keeps its left and top, resizes it to the text
// extent, returns that height and leaves the bitmap blank.
TEST(DrawText, CalcRectMeasuresAndDrawsNothing)
{
    TextCanvas canvas;
    RECT rc{10, 10, 11, 11};
    int h = canvas.Draw("中文 Text", rc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_TRUE(InkOf(canvas.bmp, kWhite).Empty());
    DC dc(canvas.bmp);
    dc.SelectFont(Font::Create(-20, FW_NORMAL, "微软雅黑"));
    SIZE ext = dc.GetTextExtent("中文 Text");
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.Width(), ext.cx);
    EXPECT_EQ(rc.Height(), ext.cy);
    EXPECT_EQ(h, ext.cy);
}

// One single-line "中" gives the line height. The wrapped rectangle starts 0 pixels tall, and
// DT_CALCRECT grows it to at least three lines while keeping it within 120 pixels wide.
TEST(DrawText, WordBreakWrapsAndSingleLineDoesNot)
{
    TextCanvas canvas;
    RECT wrapped{0, 0, 120, 0};
    int lineHeight = canvas.Draw("中", RECT{0, 0, 100, 100}, DT_SINGLELINE | DT_CALCRECT);
    canvas.Draw(kLong, wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(wrapped.Height(), 3 * lineHeight);
    EXPECT_LE(wrapped.Width(), 120);

    // Line breaks end lines in multi-line text, not in single-line text.
    RECT multi{0, 0, 300, 0}, single{0, 0, 300, 0};
    canvas.Draw("第一行\r\n第二行", multi, DT_CALCRECT);
    canvas.Draw("第一行\r\n第二行", single, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(multi.Height(), 2 * lineHeight);
    EXPECT_EQ(single.Height(), lineHeight);
}

// "&&" draws one '&', and a single '&' only marks the next letter and takes no width. With
// DT_NOPREFIX the '&' is drawn, so "&Save" comes out wider than "Save".
TEST(DrawText, AmpersandPrefixUnlessNoPrefix)
{
    TextCanvas canvas;
    auto width = [&](const std::string& s, unsigned extra) {
        RECT rc{0, 0, 300, 50};
        canvas.Draw(s, rc, DT_SINGLELINE | DT_CALCRECT | extra);
        return rc.Width();
    };
    EXPECT_EQ(width("A&&B", 0), width("A&B", DT_NOPREFIX));
    EXPECT_EQ(width("&Save", 0), width("Save", 0));
    EXPECT_GT(width("&Save", DT_NOPREFIX), width("Save", 0));
}

// The text starts at the top-left, so (0, 0) gets the blue background. (190, 50) staying white
// shows that the background covers only the text and not the whole rectangle.
TEST(DrawText, OpaqueModePaintsTheBackgroundColour)
{
    Bitmap bmp(200, 60);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(0, 0, 255));
        dc.SetTextColor(RGB(255, 255, 255));
        RECT rc{0, 0, 200, 60};
        dc.DrawText("Hi", rc, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(bmp.GetPixel(190, 50), kWhite);
}

// Smoothed edges blend red with white and keep R at 255, so no correct pixel has more blue than
// red. Any such pixel would mean the red and blue channels were swapped.
TEST(DrawText, UsesTheTextColourAsAWindowsColourValue)
{
    Bitmap bmp(120, 60);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.SelectFont(Font::Create(-40, FW_BOLD, "微软雅黑"));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 0, 0)); // 0x0000FF: red
        RECT rc{0, 0, 120, 60};
        dc.DrawText("中", rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    int red = 0, other = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            COLORREF c = bmp.GetPixel(x, y);
            if (c == RGB(255, 0, 0))
                ++red;
            else if (c != kWhite && GetBValue(c) > GetRValue(c))
                ++other;
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0) << "no pixel leans to blue: the channels are not swapped";
}

// A 16-pixel em makes one CJK character about 16 pixels wide and four about four times that at the
// same height. Empty text is 0 wide.
TEST(TextExtent, GrowsWithTheTextAndKeepsOneLineHeight)
{
    Bitmap bmp(10, 10);
    DC dc(bmp);
    dc.SelectFont(Font::Create(-16, FW_NORMAL, "宋体"));
    SIZE one = dc.GetTextExtent("中");
    SIZE four = dc.GetTextExtent("中中中中");
    EXPECT_NEAR(one.cx, 16, 1) << "a CJK character is one em wide";
    EXPECT_NEAR(four.cx, 4 * one.cx, 1);
    EXPECT_EQ(four.cy, one.cy);
    EXPECT_EQ(dc.GetTextExtent("").cx, 0);
}

} // namespace
