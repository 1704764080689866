#include "store/PinyinTable.h"
#include "store/zqcontact.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* text;
    const char* kuaipin;
    const char* pinyin;
};

TEST(PinyinKey, NamesGiveInitialsAndSyllables)
{
    const KeyCase cases[] = {
        {"张三", "zs", "zhangsan"},
        {"Li明2", "lim2", "liming2"},
        {"绿", "l", "lv"},       // lv is its customary reading
        {"女", "n", "nv"},       // u-umlaut is v
        {"ABC-1 x", "abc-1 x", "abc-1 x"},
        {"、张", "z", "zhang"},  // a symbol in no entry adds nothing
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string k, p;
        EXPECT_EQ(zqcontact_pinyin_key(c.text, true, k), 0) << c.pinyin;
        EXPECT_EQ(zqcontact_pinyin_key(c.text, false, p), 0) << c.pinyin;
        EXPECT_EQ(k, c.kuaipin);
        EXPECT_EQ(p, c.pinyin);
    }
}

// A character keys by its customary reading, not by its alphabetically first
// one, and the words that read otherwise key as they are read.
TEST(PinyinKey, CharactersTakeTheirCustomaryReadingAndWordsTheirOwn)
{
    const KeyCase cases[] = {
        {"广州", "gz", "guangzhou"},        // 广 also an
        {"重庆", "cq", "chongqing"},        // 重 alone is zhong
        {"重要", "zy", "zhongyao"},
        {"银行", "yh", "yinhang"},          // 行 alone is xing
        {"李行", "lx", "lixing"},
        {"招商银行", "zsyh", "zhaoshangyinhang"},
        {"成都", "cd", "chengdu"},          // 都 alone is dou
        {"浦东新区", "pdxq", "pudongxinqu"}, // 区 also ou
        {"单位", "dw", "danwei"},           // 单 also chan
        {"沈阳", "sy", "shenyang"},         // 沈 also chen
        {"长沙", "cs", "changsha"},
        {"王科长", "wkz", "wangkezhang"},   // 长 alone is zhang
        {"厦门", "xm", "xiamen"},
        {"呵", "h", "he"},
        {"行长", "hz", "hangzhang"},
        {"中行长", "zhz", "zhonghangzhang"}, // the longer word at a place wins: 中行, then 长
        {"A重庆B", "acqb", "achongqingb"},
        {"重\xB0", "z", "zhong"},           // a word that the text cuts short is no word
    };
    for (const auto& c : cases) {
        std::string k, p;
        zqcontact_pinyin_key(c.text, true, k);
        zqcontact_pinyin_key(c.text, false, p);
        EXPECT_EQ(k, c.kuaipin) << c.pinyin;
        EXPECT_EQ(p, c.pinyin) << c.pinyin;
    }
}

TEST(PinyinKey, LoneLeadByteEndsTheKeyAndReportsIt)
{
    std::string key;
    EXPECT_EQ(zqcontact_pinyin_key("Zh张\xD5", false, key), 1);
    EXPECT_EQ(key, "zhzhang");
    EXPECT_EQ(zqcontact_pinyin_key("\xB0", true, key), 1);
    EXPECT_EQ(key, "");
}

TEST(PinyinKey, KeysStopNearTheBufferEnd)
{
    std::string key;
    // 40 characters of six letters each: the walk stops once 124 are built.
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "庄"; // zhuang
    zqcontact_pinyin_key(name.c_str(), false, key);
    EXPECT_EQ(key.size(), 126u); // 21 whole syllables
    zqcontact_pinyin_key(name.c_str(), true, key);
    EXPECT_EQ(key, std::string(40, 'z'));

    // A syllable that starts below 124 is cut where the 128-byte buffer ends.
    std::string longName = std::string(123, 'a') + "庄";
    zqcontact_pinyin_key(longName.c_str(), false, key);
    EXPECT_EQ(key, std::string(123, 'a') + "zhua");
    // At 124 characters nothing more is added.
    longName = std::string(124, 'a') + "庄";
    zqcontact_pinyin_key(longName.c_str(), false, key);
    EXPECT_EQ(key, std::string(124, 'a'));
    longName = std::string(300, 'B');
    zqcontact_pinyin_key(longName.c_str(), false, key);
    EXPECT_EQ(key, std::string(124, 'b'));
}

TEST(PinyinTable, EntriesAreWellFormedAndSorted)
{
    ASSERT_GT(gPinyinTableSize, 400);
    EXPECT_STREQ(gPinyinTable[0].syllable, "a");
    EXPECT_STREQ(gPinyinTable[gPinyinTableSize - 1].syllable, "zuo");
    for (int i = 0; i < gPinyinTableSize; ++i) {
        const TPinyinEntry& e = gPinyinTable[i];
        size_t n = strnlen(e.syllable, sizeof e.syllable);
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, 6u);
        for (size_t j = 0; j < n; ++j)
            ASSERT_TRUE(e.syllable[j] >= 'a' && e.syllable[j] <= 'z') << i;
        if (i > 0) {
            ASSERT_LE(strcmp(gPinyinTable[i - 1].syllable, e.syllable), 0) << i;
        }
        size_t bytes = strnlen(e.hanzi, sizeof e.hanzi);
        ASSERT_LT(bytes, sizeof e.hanzi) << i;
        ASSERT_EQ(bytes % 2, 0u) << i;
        ASSERT_GT(bytes, 0u) << i;
        for (size_t j = 0; j < bytes; j += 2)
            ASSERT_GE(static_cast<unsigned char>(e.hanzi[j]), 0x81) << i;
    }
}

} // namespace
