// GBK <-> UTF-8 through iconv. Each thread keeps its own conversion
// descriptors, since an iconv_t carries shift state and is not thread-safe.
// ASCII texts skip iconv, and UTF-8 to GBK goes through a per-thread table of
// the characters already met.
#include "platform/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace platform {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // skip(in, left) says how many input bytes one bad character spans.
    template<typename Skip>
    std::string Run(std::string_view input, Skip skip)
    {
        std::string out;
        if (input.empty() || m_cd == reinterpret_cast<iconv_t>(-1))
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(input.size() * 2 + 8);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        size_t used = 0;
        while (inLeft > 0) {
            char* dst = out.data() + used;
            size_t outLeft = out.size() - used;
            size_t r = iconv(m_cd, &in, &inLeft, &dst, &outLeft);
            used = out.size() - outLeft;
            if (r != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ: an invalid or unmappable character; EINVAL: a truncated one at the end.
            if (out.size() - used < 1)
                out.resize(out.size() * 2);
            out[used++] = '?';
            size_t n = (errno == EINVAL) ? inLeft : skip(reinterpret_cast<const unsigned char*>(in), inLeft);
            in += n;
            inLeft -= n;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

// One bad GBK character: a lead byte with a trail byte counts as two, else one.
size_t SkipGbk(const unsigned char* p, size_t left)
{
    if (left >= 2 && p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF)
        return 2;
    return 1;
}

// One bad UTF-8 character: the sequence its lead byte announces, but only as
// far as its continuation bytes go.
size_t SkipUtf8(const unsigned char* p, size_t left)
{
    size_t want = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        want = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        want = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        want = 4;
    size_t n = 1;
    while (n < want && n < left && (p[n] & 0xC0) == 0x80)
        ++n;
    return n;
}

// ASCII reads the same in GBK and UTF-8: most texts of the stores (numbers,
// pinyin keys, empty fields) need no conversion at all.
bool IsAscii(std::string_view text)
{
    const char* p = text.data();
    size_t n = text.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

// GBK of each BMP character met so far on this thread, learnt from iconv one
// character at a time (CP936 keeps no state between characters, so a text
// converts as its characters do). A name in a list of thousands then costs a
// table look-up per character instead of a pass through iconv. A character
// GBK lacks is remembered as the '?' that the conversion writes for it, so a
// text holding one needs no pass through iconv either.
class Utf8ToGbkCache {
public:
    static constexpr uint16_t kUnknown = 0;
    static constexpr uint16_t kNone = 0xFFFF;  // no single GBK character: let iconv handle the text

    // False when the text needs iconv's own handling (invalid UTF-8, characters
    // outside the BMP or without a GBK form); out is then unspecified.
    bool Convert(std::string_view utf8, Converter& conv, std::string* out)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
        size_t n = utf8.size();
        out->clear();
        out->reserve(n);
        for (size_t i = 0; i < n;) {
            unsigned c = p[i];
            if (c < 0x80) {
                out->push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            unsigned cp = 0;
            size_t len = 0;
            if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
                len = 2;
            } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                       (p[i + 2] & 0xC0) == 0x80) {
                cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
                len = 3;
                if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                    return false;
            } else {
                return false;
            }
            uint16_t g = Lookup(cp, utf8.substr(i, len), conv);
            if (g == kNone)
                return false;
            if (g > 0xFF)
                out->push_back(static_cast<char>(g >> 8));
            out->push_back(static_cast<char>(g & 0xFF));
            i += len;
        }
        return true;
    }

private:
    uint16_t Lookup(unsigned cp, std::string_view bytes, Converter& conv)
    {
        if (!m_table)
            m_table = std::make_unique<uint16_t[]>(0x10000);  // zeroed: every entry kUnknown
        uint16_t& g = m_table[cp];
        if (g == kUnknown) {
            std::string one = conv.Run(bytes, SkipUtf8);
            auto b = [&one](size_t k) { return static_cast<unsigned char>(one[k]); };
            if (one.size() == 2)
                g = static_cast<uint16_t>((b(0) << 8) | b(1));
            else if (one.size() == 1 && (b(0) >= 0x80 || b(0) == '?'))
                g = b(0); // '?': iconv has no GBK form for it (the character itself is not ASCII)
            else
                g = kNone;
        }
        return g;
    }

    std::unique_ptr<uint16_t[]> m_table;
};

} // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    if (IsAscii(gbk))
        return std::string(gbk);
    thread_local Converter conv("UTF-8", "CP936");
    return conv.Run(gbk, SkipGbk);
}

void Utf8ToGbk(std::string_view utf8, std::string* out)
{
    if (IsAscii(utf8)) {
        out->assign(utf8);
        return;
    }
    thread_local Converter conv("CP936", "UTF-8");
    thread_local Utf8ToGbkCache cache;
    if (!cache.Convert(utf8, conv, out))
        *out = conv.Run(utf8, SkipUtf8);
}

std::string Utf8ToGbk(std::string_view utf8)
{
    std::string out;
    Utf8ToGbk(utf8, &out);
    return out;
}

bool FitsGbk(std::string_view utf8)
{
    return GbkToUtf8(Utf8ToGbk(utf8)) == utf8;
}

std::string Utf16UnitToGbk(char16_t unit)
{
    if (unit == 0)
        return {};
    char buf[4];
    size_t n = 0;
    if (unit < 0x80) {
        buf[n++] = static_cast<char>(unit);
    } else if (unit < 0x800) {
        buf[n++] = static_cast<char>(0xC0 | (unit >> 6));
        buf[n++] = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        return "?"; // a lone surrogate has no character of its own
    } else {
        buf[n++] = static_cast<char>(0xE0 | (unit >> 12));
        buf[n++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return Utf8ToGbk(std::string_view(buf, n));
}

} // namespace platform
