// The key builder's words read otherwise than their characters alone.
#include "store/PinyinWords_internal.h"

#include <cstring>

namespace {

// Kept short on purpose: a word belongs here when a name holding it would
// be keyed wrong by the customary readings and users search it by its
// letters (a city, a bank). Narrow literals are compiled as GBK.
const TPinyinWord kWords[] = {
    {"重庆", {"chong", "qing"}},
    {"成都", {"cheng", "du"}},
    {"首都", {"shou", "du"}},
    {"京都", {"jing", "du"}},
    {"厦门", {"xia", "men"}},
    {"长沙", {"chang", "sha"}},
    {"长春", {"chang", "chun"}},
    {"长江", {"chang", "jiang"}},
    {"长城", {"chang", "cheng"}},
    {"长安", {"chang", "an"}},
    {"长治", {"chang", "zhi"}},
    {"西藏", {"xi", "zang"}},
    {"蚌埠", {"beng", "bu"}},
    {"六安", {"lu", "an"}},
    {"丽水", {"li", "shui"}},
    {"番禺", {"pan", "yu"}},
    {"银行", {"yin", "hang"}},
    {"行长", {"hang", "zhang"}},
    {"工行", {"gong", "hang"}},
    {"农行", {"nong", "hang"}},
    {"建行", {"jian", "hang"}},
    {"中行", {"zhong", "hang"}},
    {"招行", {"zhao", "hang"}},
    {"交行", {"jiao", "hang"}},
    {"会计", {"kuai", "ji"}},
    {"音乐", {"yin", "yue"}},
};

} // namespace

const TPinyinWord* pinyin_word_at(const char* text)
{
    const TPinyinWord* best = nullptr;
    size_t bestLength = 0;
    for (const TPinyinWord& w : kWords) {
        size_t n = std::strlen(w.hanzi);
        if (n > bestLength && std::strncmp(text, w.hanzi, n) == 0) {
            best = &w;
            bestLength = n;
        }
    }
    return best;
}
