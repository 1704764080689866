/*
 * Converts the feedback text from GBK to UTF-8, then percent-encodes every byte outside a small
 * kept set.
 */
#include "ui/account/FeedbackText.h"

#include "platform/Text.h"

std::string EncodeFeedbackText(std::string_view gbk)
{
    if (const size_t nul = gbk.find('\0'); nul != std::string_view::npos)
        gbk = gbk.substr(0, nul);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : platform::GbkToUtf8(gbk)) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' ||
                          c == '.';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble goes first: the byte 0xE4 becomes "%E4", always with upper-case
            // digits.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}
