/*
 * Joins the arguments after the program name into one GBK text and removes one pair of quotes
 * around a whole text.
 */
#include "shell/CommandLine.h"

#include "platform/Text.h"

std::string CommandLineTail(int argc, const char* const* argv)
{
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        // The first null argument ends the text.
        if (!argv[i])
            break;
        if (i > 1)
            tail += ' ';
        tail += platform::Utf8ToGbk(argv[i]);
    }
    return tail;
}

std::string StripMatchingQuotes(std::string_view text)
{
    // A lone quote (size 1) stays unchanged.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}
