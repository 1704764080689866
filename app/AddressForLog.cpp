#include "app/AddressForLog.h"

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

// Scheme, authority and path with the user information left out and control
// bytes escaped.
std::string HeadForLog(std::string_view address)
{
    std::string head(address);
    const size_t scheme = head.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t at = head.substr(start, head.find('/', start) - start).rfind('@');
        if (at != std::string::npos)
            head.erase(start, at + 1);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(head.size());
    for (unsigned char c : head) {
        if (c < 0x20 || c == 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::string AddressForLog(std::string_view address)
{
    const size_t cut = address.find_first_of("?#");
    std::string out = HeadForLog(address.substr(0, cut));
    if (cut == std::string_view::npos || address[cut] != '?')
        return out;
    std::string_view query = address.substr(cut + 1);
    query = query.substr(0, query.find('#'));
    out += '?';
    bool first = true;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        const size_t eq = field.find('=');
        if (eq != std::string_view::npos && IsFieldName(field.substr(0, eq))) {
            if (!first)
                out += '&';
            out.append(field.substr(0, eq));
            first = false;
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return out;
}
