// The feedback form's text as the "IdeaBack" task sends it: the typed text
// (GBK) in UTF-8, percent-encoded byte by byte.
#pragma once

#include <string>
#include <string_view>

// Digits, ASCII letters, '/' and '.' stay; every other byte of the UTF-8 text
// becomes '%' and two upper-case hexadecimal digits (a space is %20). The
// text ends at its first NUL, as the edit's buffer did.
std::string EncodeFeedbackText(std::string_view gbk);
