// Text conversions between the program's code page (GBK, as CP936) and UTF-8.
// Stands in for MultiByteToWideChar/WideCharToMultiByte on the ANSI code page.
//
// Every text inside the program is GBK bytes in std::string; this is the one
// place that knows Linux speaks UTF-8. Conversions are lenient: a byte or
// character that cannot be converted becomes '?', the rest of the text is kept.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// GBK bytes to UTF-8. Invalid or truncated sequences become '?'.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK bytes. Characters GBK cannot hold, and invalid UTF-8, become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// The same into `out` (replacing its content, keeping its storage): for
// filling many rows without a temporary text per field.
void Utf8ToGbk(std::string_view utf8, std::string* out);

// Whether the UTF-8 text comes back the same after a trip through GBK: false
// when it holds a character GBK has no place for (an emoji, a zero-width or
// direction mark) or invalid UTF-8, which Utf8ToGbk would turn into '?'.
bool FitsGbk(std::string_view utf8);

// UTF-16 code unit (BMP) to GBK bytes; '?' when GBK has no such character, empty for 0.
std::string Utf16UnitToGbk(char16_t unit);

} // namespace platform
