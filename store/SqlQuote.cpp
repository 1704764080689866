#include "store/SqlQuote.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace sqlquote_detail {

// Checks the conversions of fmt against the argument kinds before any
// argument is read, so a wrong call cannot make sqlite3_vmprintf read a
// number as a text pointer.
static bool Matches(const char* fmt, const char* kinds)
{
    size_t k = 0;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        char want;
        if (*p == 'q' || *p == 'Q')
            want = kText;
        else if (*p == 'd')
            want = kInt;
        else
            return false;
        if (kinds[k] != want)
            return false;
        ++k;
    }
    return kinds[k] == 0;
}

std::string Format(const char* fmt, const char* kinds, ...)
{
    if (!fmt || !Matches(fmt, kinds))
        return {};
    va_list ap;
    va_start(ap, kinds);
    char* text = sqlite3_vmprintf(fmt, ap);
    va_end(ap);
    if (!text)
        return {};
    std::string out(text);
    sqlite3_free(text);
    return out;
}

} // namespace sqlquote_detail

std::string SqlQuote(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // A GBK trail byte is 0x40 or above, so a 0x27 byte is always a quote.
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out;
}

int SqlColumnInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX)
        return 0;
    return int(v);
}
