// Text conversions, "\u" escapes and the URL codecs of app/zqutil.h.
// Bytes are looked at as unsigned values and classified by explicit ASCII
// ranges, never by the locale's <cctype> tables, so GBK bytes (0x80 and up)
// are never mistaken for letters or blanks.
#include "app/zqutil.h"

#include "app/HexDigit.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The C locale's white space: blank, tab, LF, VT, FF, CR.
bool IsAsciiSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void AppendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexUpper[c >> 4];
    out += kHexUpper[c & 15];
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8)
{
    return platform::Utf8ToGbk(utf8);
}

std::string Utf8ToAnsi(const char* utf8)
{
    return utf8 ? platform::Utf8ToGbk(utf8) : std::string();
}

std::string AnsiToUtf8(std::string_view gbk)
{
    return platform::GbkToUtf8(gbk);
}

std::string AnsiToUtf8(const char* gbk)
{
    return gbk ? platform::GbkToUtf8(gbk) : std::string();
}

std::string Utf8ToAnsiThread(std::string_view utf8)
{
    return platform::Utf8ToGbk(utf8);
}

std::string Utf8ToAnsiThread(const char* utf8)
{
    return utf8 ? platform::Utf8ToGbk(utf8) : std::string();
}

std::string ToCString(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string DecodeUnicodeEscapes(std::string_view input)
{
    std::string text(input);
    size_t from = 0;
    for (;;) {
        size_t at = text.find("\\u", from);
        if (at == std::string::npos)
            return text;
        // The four characters after "\u", or what is left of the text.
        size_t span = std::min<size_t>(4, text.size() - (at + 2));
        unsigned code = 0;
        for (size_t i = 0; i < span; ++i) {
            int v = HexDigitValue(text[at + 2 + i]);
            if (v < 0)
                break;
            code = code * 16 + static_cast<unsigned>(v);
        }
        std::string replacement = platform::Utf16UnitToGbk(static_cast<char16_t>(code));
        text.replace(at, 2 + span, replacement);
        // Everything before the byte ahead of the replacement held no "\u"
        // and is unchanged; a backslash there may now form one.
        from = at > 0 ? at - 1 : 0;
    }
}

std::string UrlEncode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c))
            out += static_cast<char>(c);
        else if (IsAsciiSpace(c))
            out += '+';
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string UrlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c) || c == '/' || c == '.')
            out += static_cast<char>(c);
        else
            AppendEscaped(out, c); // a blank becomes "%20"
    }
    return out;
}

std::string UrlDecode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = HexDigitValue(text[i + 1]);
            int lo = HexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return Utf8ToAnsiThread(std::string_view(bytes));
}

