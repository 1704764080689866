// The classifiers of what the user typed, and the in-app link parser, of
// app/zqutil.h. Texts are GBK: a byte from 0x81 up opens a two-byte
// character whose second byte may lie in the ASCII range (0x40-0x7E), so
// the search text is walked character by character, never byte by byte.
#include "app/zqutil.h"
#include "app/JsonText.h"

#include "app/AddressForLog.h"
#include "app/zqlog.h"

#include <json/json.h>
#include <memory>

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// Length in bytes of the GBK character at text[i].
size_t CharLength(const std::string& text, size_t i)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    return (c >= 0x81 && i + 1 < text.size()) ? 2 : 1;
}

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (!IsDigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool NotZeroOneTwo(char c)
{
    return c != '0' && c != '1' && c != '2';
}

} // namespace

std::string GetAccountType(std::string_view text)
{
    size_t at = text.find('@');
    size_t dot = text.find('.');
    if (at != std::string_view::npos && at > 0 && dot != std::string_view::npos && dot > 0 && dot + 1 < text.size())
        return "email";
    if (!AllDigits(text))
        return "unknown";
    if (text == "18888888888")
        return "number";
    if (text.size() == 11 && text[0] == '1' && NotZeroOneTwo(text[1]))
        return "mobile";
    if (text.size() == 12 && text[0] == '0' && text[1] == '1' && NotZeroOneTwo(text[2]))
        return "mobile";
    return "number";
}

std::string GetSearchType(std::string& text)
{
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z')
            text[i] = static_cast<char>(c - 'a' + 'A');
    }
    if (text.empty())
        return "unknown";
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (IsDigit(first) || IsUpper(first)) {
        bool (*keep)(unsigned char) = IsDigit(first) ? IsDigit : IsUpper;
        size_t end = 0;
        while (end < text.size() && keep(static_cast<unsigned char>(text[end])))
            ++end;
        text.resize(end);
        return IsDigit(first) ? "number" : "kuaipin";
    }
    if (first >= 0x80) {
        // Cut before the first single-byte (ASCII) character.
        size_t end = 0;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
            end += CharLength(text, end);
        text.resize(std::min(end, text.size()));
        return "name";
    }
    return "unknown";
}

std::string OwnNumberMessage()
{
    return "对不起，您不能拔打自己的手机号";
}

bool PageActionOf(std::string_view page, int* action)
{
    if (page.empty() || page.size() > 9)
        return false;
    int value = 0;
    for (char c : page) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *action = value;
    return true;
}

std::string ParseInlineLink(std::string_view url)
{
    const std::string link(url);
    if (link.find("inline") == std::string::npos) {
        zqlog_write("str_url=%s", AddressForLog(link).c_str());
        return {};
    }
    const std::string key = "param=";
    size_t at = link.find(key);
    if (at == std::string::npos)
        return {};
    const std::string param = link.substr(at + key.size());
    Json::Value root;
    if (!ReadJson(param, root) || !root.isObject())
        return {};
    const Json::Value& page = root["page"];
    return page.isString() ? page.asString() : std::string();
}
