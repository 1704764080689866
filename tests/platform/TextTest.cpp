#include "platform/Text.h"

#include <gtest/gtest.h>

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

TEST(Text, Utf16UnitToGbk)
{
    EXPECT_EQ(platform::Utf16UnitToGbk(0x4E2D), "\xD6\xD0");
    EXPECT_EQ(platform::Utf16UnitToGbk(u'A'), "A");
    EXPECT_EQ(platform::Utf16UnitToGbk(0), "");
    EXPECT_EQ(platform::Utf16UnitToGbk(0xD800), "?");
}
