// LOGFONT heights (character height when negative, cell height when
// positive), weights and the Chinese face aliases.

#include "DrawProbe.h"

#include "platform/ui/Font.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>

using namespace platform;
using drawtest::InkOf;
using drawtest::kWhite;

namespace {

drawtest::Ink InkOfGlyph(const std::string& text, std::shared_ptr<Font> font)
{
    Bitmap bmp(200, 200);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        RECT rc{0, 0, 200, 200};
        dc.DrawText(text, rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    return InkOf(bmp, kWhite);
}

SIZE Extent(const std::string& text, std::shared_ptr<Font> font)
{
    Bitmap bmp(1, 1);
    DC dc(bmp);
    dc.SelectFont(font);
    return dc.GetTextExtent(text);
}

TEST(FontHeight, NegativeIsTheCharacterHeightPositiveTheCellHeight)
{
    auto character = Font::Create(-40, FW_NORMAL, "宋体");
    auto cell = Font::Create(40, FW_NORMAL, "宋体");
    // A positive height is the whole line cell: the extent is that height.
    EXPECT_NEAR(Extent("中", cell).cy, 40, 1);
    // A negative height is the em: a CJK character is that wide, and its cell is taller.
    EXPECT_NEAR(Extent("中", character).cx, 40, 1);
    EXPECT_GT(Extent("中", character).cy, 44);
    // So the same number draws a bigger glyph when negative.
    auto big = InkOfGlyph("中", character), small = InkOfGlyph("中", cell);
    EXPECT_GT(big.Height(), small.Height() + 4);
    EXPECT_GT(big.Width(), small.Width() + 4);
}

TEST(FontHeight, ZeroTakesTheDefaultSize)
{
    auto dflt = Font::Create(0, 0, "宋体");
    auto twelve = Font::Create(-12, FW_NORMAL, "宋体");
    EXPECT_EQ(Extent("中文", dflt).cx, Extent("中文", twelve).cx);
    EXPECT_EQ(Extent("中文", dflt).cy, Extent("中文", twelve).cy);
}

TEST(FontWeight, BoldDrawsHeavierStrokes)
{
    auto normal = InkOfGlyph("中国", Font::Create(-30, FW_NORMAL, "微软雅黑"));
    auto bold = InkOfGlyph("中国", Font::Create(-30, FW_BOLD, "微软雅黑"));
    EXPECT_GT(bold.count, normal.count * 6 / 5);
}

std::string ResolvedFamily(const char* faceGbk)
{
    auto font = Font::Create(-14, FW_NORMAL, faceGbk);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFont* f = pango_font_map_load_font(map, ctx, font->Description());
    std::string family;
    if (f) {
        PangoFontDescription* d = pango_font_describe(f);
        family = pango_font_description_get_family(d);
        pango_font_description_free(d);
        g_object_unref(f);
    }
    g_object_unref(ctx);
    return family;
}

TEST(FontFace, ChineseFacesMapToTheInstalledCjkFont)
{
    EXPECT_EQ(ResolvedFamily("宋体"), "Noto Sans CJK SC");
    EXPECT_EQ(ResolvedFamily("微软雅黑"), "Noto Sans CJK SC");
    EXPECT_EQ(ResolvedFamily("黑体"), "Noto Sans CJK SC");
    EXPECT_EQ(ResolvedFamily("楷体"), "Noto Serif CJK SC");
}

TEST(FontFace, LongFaceNamesAreCutWithinTheField)
{
    // 20 Chinese characters: 40 GBK bytes, more than the 31 the field holds.
    std::string face;
    for (int i = 0; i < 20; ++i)
        face += "宋";
    auto font = Font::Create(-12, FW_NORMAL, face);
    const LOGFONT& lf = font->LogFont();
    size_t len = strnlen(lf.lfFaceName, LF_FACESIZE);
    EXPECT_LT(len, size_t(LF_FACESIZE));
    EXPECT_EQ(len % 2, 0u) << "no half character at the end";
    EXPECT_EQ(std::string(lf.lfFaceName), face.substr(0, len));

    // A LOGFONT whose face field is full to the last byte is still read safely.
    LOGFONT full;
    full.lfHeight = -12;
    std::memset(full.lfFaceName, 'A', sizeof full.lfFaceName);
    auto f2 = Font::Create(full);
    EXPECT_EQ(strnlen(f2->LogFont().lfFaceName, LF_FACESIZE), size_t(LF_FACESIZE - 1));
}

} // namespace
