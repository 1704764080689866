// Search keys of contact names: kuaipin (initials) and pinyin (syllables).
#include "store/PinyinTable.h"
#include "store/PinyinWords_internal.h"
#include "store/zqcontact.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kKeyBuffer = 128; // bytes, the terminator included: keys hold at most 127 characters
constexpr size_t kKeyWalkLimit = 124; // characters produced before the walk stops

// The first entry of gPinyinTable whose list holds each GBK code, or -1.
// Filling it in table order gives the same answer as scanning the table from
// the start for every character, without the scan.
class PinyinIndex {
public:
    PinyinIndex()
    {
        m_first.fill(-1);
        for (int e = 0; e < gPinyinTableSize; ++e) {
            const char* list = gPinyinTable[e].hanzi;
            for (size_t i = 0; i + 1 < sizeof(gPinyinTable[e].hanzi) && list[i] != 0; i += 2) {
                uint16_t code = uint16_t(uint8_t(list[i]) << 8 | uint8_t(list[i + 1]));
                if (m_first[code] < 0)
                    m_first[code] = int16_t(e);
            }
        }
    }
    int Find(uint8_t lead, uint8_t trail) const { return m_first[uint16_t(lead << 8 | trail)]; }

private:
    std::array<int16_t, 65536> m_first;
};

const PinyinIndex& Index()
{
    static const auto index = std::make_unique<PinyinIndex>();
    return *index;
}

} // namespace

int zqcontact_pinyin_key(const char* text, bool initialsOnly, std::string& key)
{
    key.clear();
    if (!text)
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    // The characters of a listed word take the word's syllables.
    const TPinyinWord* word = nullptr;
    size_t inWord = 0; // characters of `word` already keyed
    while (*p != 0 && key.size() < kKeyWalkLimit) {
        if (*p < 0x80) {
            char c = char(*p);
            key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            ++p;
            continue;
        }
        if (p[1] == 0)
            return 1; // a lone lead byte ends the text
        if (!word || inWord * 2 >= std::strlen(word->hanzi)) {
            word = pinyin_word_at(reinterpret_cast<const char*>(p));
            inWord = 0;
        }
        const char* syllable = nullptr;
        size_t width = 0;
        if (word) {
            syllable = word->syllables[inWord++];
            width = std::strlen(syllable);
        } else if (int entry = Index().Find(p[0], p[1]); entry >= 0) {
            syllable = gPinyinTable[entry].syllable;
            width = sizeof(gPinyinTable[entry].syllable);
        }
        p += 2;
        if (!syllable)
            continue;
        for (size_t i = 0; i < width && syllable[i] != 0; ++i) {
            if (key.size() >= kKeyBuffer - 1)
                break;
            key += syllable[i];
            if (initialsOnly)
                break;
        }
    }
    return 0;
}
