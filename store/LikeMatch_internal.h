// Private to store/: byte comparisons that give the answer of SQLite's LIKE
// for the patterns the dial pad's search uses, 'P%' and '%P%' with no
// wildcard inside P.
//
// SQLite reads both sides as UTF-8 characters and folds ASCII letters only
// (no ICU). Where the text and P are both well-formed UTF-8 (IsLikeExactUtf8),
// or P is ASCII, comparing bytes with the ASCII letters folded is the same
// comparison: an ASCII byte is always a character of its own, and a
// well-formed character has one encoding. Texts are taken up to their first
// NUL, as LIKE takes them.
#pragma once

#include <string_view>

// The text starts with prefix, ASCII letters of either case being equal.
inline bool LikeStartsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a == b)
            continue;
        if ((a | 0x20) != (b | 0x20) || (a | 0x20) < 'a' || (a | 0x20) > 'z')
            return false;
    }
    return true;
}

// The text holds part anywhere. Only for parts without ASCII letters (digits):
// no folding is needed then.
inline bool LikeContains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Well-formed UTF-8 that SQLite reads back character for character: no
// overlong forms, surrogates or values past U+10FFFF, and no U+FFFE or
// U+FFFF (which SQLite reads as U+FFFD).
bool IsLikeExactUtf8(std::string_view text);
