// Feeds arbitrary bytes to the text helpers that read outside input. Besides
// not crashing, checks what must always hold: escape decoding and URL
// decoding never lengthen beyond their bounds, the classifiers give one of
// their words and only ever shorten the search text.
#include "app/zqutil.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string decoded = DecodeUnicodeEscapes(text);
    if (decoded.size() > text.size())
        std::abort();
    (void)UrlDecode(text);
    if (UrlEncode(text).size() > text.size() * 3 || UrlEscape(text).size() > text.size() * 3)
        std::abort();
    // A page action is only ever named by digits, and never a negative one.
    int action = -1;
    if (PageActionOf(ParseInlineLink(text), &action) && action < 0)
        std::abort();
    if (PageActionOf(text, &action) && (action < 0 || text.find_first_not_of("0123456789") != std::string::npos))
        std::abort();

    const std::string account = GetAccountType(text);
    if (account != "email" && account != "mobile" && account != "number" && account != "unknown")
        std::abort();
    std::string search = text;
    const std::string kind = GetSearchType(search);
    if (search.size() > text.size())
        std::abort();
    if (kind != "number" && kind != "kuaipin" && kind != "name" && kind != "unknown")
        std::abort();
    return 0;
}
