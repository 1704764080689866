// The command line of a second start, as handed to the running instance.
#pragma once

#include <string>
#include <string_view>

// The arguments after the program name (UTF-8 from the system) as one GBK
// text, separated by single blanks; empty without arguments.
std::string CommandLineTail(int argc, const char* const* argv);

// Removes one pair of double quotes around the whole text, and nothing else:
// a text that does not both begin and end with a quote stays as it is.
std::string StripMatchingQuotes(std::string_view text);
