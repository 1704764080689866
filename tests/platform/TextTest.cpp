#include "platform/Text.h"

#include <gtest/gtest.h>
#include <iconv.h>

using platform::GbkToUtf8;
using platform::Utf8ToGbk;

TEST(Text, RoundTripsChineseBetweenGbkAndUtf8)
{
    // Narrow literals are compiled as GBK; u8 literals stay UTF-8.
    std::string gbk = "请输入号码再呼叫!";
    EXPECT_EQ(GbkToUtf8(gbk), std::string(reinterpret_cast<const char*>(u8"请输入号码再呼叫!")));
    EXPECT_EQ(Utf8ToGbk(reinterpret_cast<const char*>(u8"中")), "\xD6\xD0");
    EXPECT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk);
}

TEST(Text, BadInputBecomesQuestionMarksAndKeepsTheRest)
{
    struct Case {
        std::string in;
        std::string want;
        bool toUtf8;
    } cases[] = {
        {"a\xFF" "b", "a?b", true},                 // byte that starts no GBK character
        {"ab\xD6", "ab?", true},                     // lead byte cut off at the end
        {"\xD6\xD0x\x81", "\xE4\xB8\xADx?", true},   // good character, then a truncated one
        {"a\xF0\x9F\x98\x80" "b", "a?b", false},     // emoji: no GBK character
        {"a\xC3(b", "a?(b", false},                  // invalid UTF-8 continuation
        {"", "", true},
    };
    for (const auto& c : cases) {
        std::string got = c.toUtf8 ? GbkToUtf8(c.in) : Utf8ToGbk(c.in);
        EXPECT_EQ(got, c.want) << "input of " << c.in.size() << " bytes";
    }
}

TEST(Text, FitsGbkTellsWhichTextsComeBackWhole)
{
    struct Case {
        const char* utf8;
        bool fits;
    } cases[] = {
        {"", true},
        {"a?b", true},                                  // a typed question mark is kept
        {reinterpret_cast<const char*>(u8"漢字 张三"), true},
        {"\xF0\x9F\x98\x80", false},                   // an emoji
        {"\xF0\x9D\x95\x8F", false},                   // mathematical double-struck X
        {"a\xE2\x80\x8B" "b", false},                   // zero-width space
        {"\xE2\x80\x8F", false},                        // right-to-left mark
        {"a\xC3(b", false},                              // invalid UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FitsGbk(c.utf8), c.fits) << c.utf8;
}

TEST(Text, Utf16UnitToGbk)
{
    EXPECT_EQ(platform::Utf16UnitToGbk(0x4E2D), "\xD6\xD0");
    EXPECT_EQ(platform::Utf16UnitToGbk(u'A'), "A");
    EXPECT_EQ(platform::Utf16UnitToGbk(0), "");
    EXPECT_EQ(platform::Utf16UnitToGbk(0xD800), "?");
}

namespace {

// What iconv itself makes of a UTF-8 text (valid input only).
std::string IconvGbk(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP936", "UTF-8");
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return "<no GBK form>";
    out.resize(out.size() - outLeft);
    return out;
}

std::string Utf8Of(char32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace

// Conversions remember the characters already met: every BMP character must
// still come out exactly as iconv writes it, on its first meeting and later
// ones, alone and between others; characters GBK lacks still become '?'.
TEST(Text, EveryBmpCharacterConvertsAsIconvDoesAndKeepsDoingSo)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            std::string one = Utf8Of(cp);
            std::string want = IconvGbk(one);
            if (want == "<no GBK form>")
                want = "?";
            ASSERT_EQ(Utf8ToGbk(one), want) << "U+" << std::hex << static_cast<unsigned>(cp) << " pass " << pass;
            ASSERT_EQ(Utf8ToGbk("a" + one + "1" + one), "a" + want + "1" + want)
                << "U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
    // Known characters next to a bad byte: the bad one alone becomes '?'.
    EXPECT_EQ(Utf8ToGbk(reinterpret_cast<const char*>(u8"中") + std::string("\xC3(") +
                        reinterpret_cast<const char*>(u8"中")),
              "\xD6\xD0?(\xD6\xD0");
    EXPECT_EQ(Utf8ToGbk("\xE4\xB8"), "?");  // a known character cut off at the end
}
