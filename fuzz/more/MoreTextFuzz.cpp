// Feedback encoding and perk splitting on any bytes: the encoded form holds
// only its safe characters and decodes back to the input; the perk parts are at most five and are pieces of the text.
#include "platform/Text.h"
#include "ui/account/FeedbackText.h"
#include "ui/account/PerkText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Decode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            std::abort();
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

void CheckOnly(const std::string& s, std::string_view extra)
{
    for (const unsigned char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%' ||
                        extra.find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);

    const std::string f = EncodeFeedbackText(in);
    CheckOnly(f, "/.");
    const std::string_view cut = in.substr(0, in.find('\0'));
    if (Decode(f) != platform::GbkToUtf8(cut))
        std::abort();

    const auto parts = SplitPerkText(in);
    if (parts.empty() || parts.size() > 5)
        std::abort();
    size_t used = 0;
    for (const std::string& p : parts) {
        if (in.substr(used, p.size()) != p)
            std::abort();
        used += p.size() + 2;
    }
    return 0;
}
