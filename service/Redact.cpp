/*
 * Hides secret values before requests, URLs and answers are logged. A value is hidden when its
 * name matches one of a fixed list. Forms are checked pair by pair, and a URL's data parameter is
 * form-decoded, checked and encoded again. Answers are scanned text-wise for quoted keys with
 * string values. LogHead cuts long texts without splitting a GBK character.
 */
#include "service/Redact.h"

#include "app/HexDigit.h"
#include "app/zqutil.h"

#include <array>
#include <cctype>

namespace {

constexpr std::array<std::string_view, 9> kSecretNames = {
    "passwd", "old_passwd", "new_passwd", "password", "sign", "token", "tk", "sessionKey", "session_key"};

// Names must match exactly, case included: "Password" is not hidden.
bool IsSecretName(std::string_view name)
{
    for (auto s : kSecretNames)
        if (s == name)
            return true;
    return false;
}

// Form decoding as the request builder encodes: "%XX" and '+' for a blank.
std::string FormDecode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// "uid=7&passwd=abc" keeps uid=7 and puts kRedacted after "passwd=". A secret name with an empty
// value, or a pair without '=', is copied unchanged.
std::string RedactForm(std::string_view form)
{
    std::string out;
    size_t start = 0;
    // The "<=" lets an empty form or a trailing '&' still go through once, so separators are kept
    // as they were.
    while (start <= form.size()) {
        size_t amp = form.find('&', start);
        std::string_view pair = form.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        size_t eq = pair.find('=');
        if (eq != std::string_view::npos && IsSecretName(pair.substr(0, eq)) && eq + 1 < pair.size()) {
            out.append(pair.substr(0, eq + 1));
            out += kRedacted;
        } else {
            out.append(pair);
        }
        if (amp == std::string_view::npos)
            break;
        out += '&';
        start = amp + 1;
    }
    return out;
}

std::string RedactUrl(std::string_view url)
{
    size_t q = url.find('?');
    if (q == std::string_view::npos)
        return std::string(url);
    std::string out(url.substr(0, q + 1));
    std::string_view query = url.substr(q + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string_view pair = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        // The data value is form-encoded, so it is decoded before its inner pairs can be matched,
        // and encoded again with UrlEncode after redacting.
        if (pair.substr(0, 5) == "data=") {
            out += "data=";
            out += UrlEncode(RedactForm(FormDecode(pair.substr(5))));
        } else {
            // Other query pairs are checked one by one, as a form with a single pair.
            out += RedactForm(pair);
        }
        if (amp == std::string_view::npos)
            break;
        out += '&';
        start = amp + 1;
    }
    return out;
}

// Hides string values of secret keys in JSON text by scanning it, without parsing it. Every quoted
// string is copied, and only a secret key followed by ':' and a quoted value has that value
// replaced. Numbers and other kinds of value are left as they are.
std::string RedactAnswer(std::string_view json)
{
    std::string out;
    size_t i = 0;
    while (i < json.size()) {
        if (json[i] != '"') {
            out += json[i++];
            continue;
        }
        // A quoted string: copy it, then look whether it is a secret key.
        size_t end = i + 1;
        while (end < json.size() && json[end] != '"')
            end += (json[end] == '\\') ? 2 : 1;
        // An unterminated string is copied to the end and the scan stops.
        if (end >= json.size()) {
            out.append(json.substr(i));
            break;
        }
        std::string_view key = json.substr(i + 1, end - i - 1);
        out.append(json.substr(i, end - i + 1));
        i = end + 1;
        if (!IsSecretName(key))
            continue;
        size_t j = i;
        while (j < json.size() && std::isspace(static_cast<unsigned char>(json[j])))
            ++j;
        if (j >= json.size() || json[j] != ':')
            continue;
        ++j;
        while (j < json.size() && std::isspace(static_cast<unsigned char>(json[j])))
            ++j;
        if (j >= json.size() || json[j] != '"')
            continue;
        size_t vend = j + 1;
        while (vend < json.size() && json[vend] != '"')
            vend += (json[vend] == '\\') ? 2 : 1;
        // Blanks and the colon between key and value are kept as they were, and only the value's
        // characters are replaced.
        out.append(json.substr(i, j - i));
        out += '"';
        out += kRedacted;
        out += '"';
        // An unterminated secret value hides the rest of the text.
        i = vend >= json.size() ? json.size() : vend + 1;
    }
    return out;
}

std::string LogHead(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    // Walk whole characters: a GBK lead byte (0x81..0xFE) takes the next byte with it.
    size_t cut = 0;
    while (cut < limit) {
        const auto c = static_cast<unsigned char>(text[cut]);
        // With limit 5 and a lead byte at index 4, the two-byte character would pass the limit, so
        // the cut stays at 4.
        const size_t width = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        if (cut + width > limit)
            break;
        cut += width;
    }
    // The suffix gives the full length in bytes, not the length that was kept.
    return std::string(text.substr(0, cut)) + "...(" + std::to_string(text.size()) + " bytes)";
}
