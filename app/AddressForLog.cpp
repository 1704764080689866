#include "app/AddressForLog.h"

#include "app/HexDigit.h"

namespace {

constexpr size_t kLongestName = 32; // characters: a longer "name" is no field name

bool IsNameCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool IsFieldName(std::string_view name)
{
    if (name.empty() || name.size() > kLongestName)
        return false;
    for (unsigned char c : name)
        if (!IsNameCharacter(c))
            return false;
    return true;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character that starts or ends a value, whatever the address's form:
// the query's '?', the fields' '&' and ';', the '=' before a value, the
// fragment's '#'.
bool StartsValues(char c)
{
    return c == '?' || c == '&' || c == ';' || c == '=' || c == '#';
}

// Where the part that may hold values starts: the first such character, or
// one written escaped ("%3D"), which a page or server may read back as it.
size_t ValuesStart(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (StartsValues(text[i]))
            return i;
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0 &&
            StartsValues(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]))))
            return i;
    }
    return std::string_view::npos;
}

// Control bytes as "%XX", so that an address cannot start a log line of its own.
void AppendEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
}

// The length of the scheme that starts the address ("http"), 0 for none:
// a "://" further on belongs to a path or a value.
size_t SchemeLength(std::string_view address)
{
    size_t i = 0;
    while (i < address.size() && (IsAsciiLetter(address[i]) ||
                                  (i > 0 && ((address[i] >= '0' && address[i] <= '9') || address[i] == '+' ||
                                             address[i] == '-' || address[i] == '.'))))
        ++i;
    return i > 0 && address.substr(i, 3) == "://" ? i : 0;
}

// The address without the user information before its host ("user:pw@").
// The authority ends where a browser ends it: at '/', '\', '?' or '#', so
// an '@' inside a value is never taken for the end of user information.
std::string WithoutUserInformation(std::string_view address)
{
    std::string out(address);
    const size_t scheme = SchemeLength(out);
    if (scheme == 0)
        return out;
    const size_t start = scheme + 3;
    const size_t end = out.find_first_of("/\\?#", start);
    const size_t at = out.substr(start, end == std::string::npos ? std::string::npos : end - start).rfind('@');
    if (at != std::string::npos)
        out.erase(start, at + 1);
    return out;
}

} // namespace

std::string AddressForLog(std::string_view address)
{
    const std::string whole = WithoutUserInformation(address);
    std::string_view rest(whole);
    rest = rest.substr(0, rest.find('#')); // a fragment may carry tokens
    const size_t cut = ValuesStart(rest);
    std::string out;
    AppendEscaped(out, rest.substr(0, cut));
    if (cut == std::string_view::npos)
        return out;
    const char mark = rest[cut];
    // "=" or an escaped character in the path: nothing after it is kept.
    if (mark != '?' && mark != '&' && mark != ';')
        return out;
    // The fields as written (a query the program or a page forgot to start
    // with '?' too): their names only. Only '&' parts them: a ';' may stand
    // inside a value (a password), and what follows it is no name.
    out += mark;
    rest.remove_prefix(cut + 1);
    bool first = true;
    while (true) {
        const size_t end = rest.find('&');
        const std::string_view field = rest.substr(0, end);
        const size_t eq = field.find('=');
        if (eq != std::string_view::npos && IsFieldName(field.substr(0, eq))) {
            if (!first)
                out += '&';
            out.append(field.substr(0, eq));
            first = false;
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return out;
}
