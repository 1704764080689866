// GBK <-> UTF-8 through iconv. Each thread keeps its own conversion
// descriptors, since an iconv_t carries shift state and is not thread-safe.
#include "platform/Text.h"

#include <cerrno>
#include <iconv.h>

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

} // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    thread_local Converter conv("UTF-8", "CP936");
    return conv.Run(gbk, SkipGbk);
}

std::string Utf8ToGbk(std::string_view utf8)
{
    thread_local Converter conv("CP936", "UTF-8");
    return conv.Run(utf8, SkipUtf8);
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
