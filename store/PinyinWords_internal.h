// Words whose characters read otherwise than each character's customary
// reading in gPinyinTable: place names and the banks, the names an address
// book holds most (重庆 is chongqing though 重 alone is zhong).
#pragma once

#include <cstddef>

struct TPinyinWord {
    const char* hanzi;         // GBK, two bytes per character
    const char* syllables[4];  // one per character, lower-case ASCII
};

// The word of the list that `text` (GBK) starts with, the longest one when
// several do; nullptr when none.
const TPinyinWord* pinyin_word_at(const char* text);
