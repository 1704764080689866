// Adding the program's own fields to an address that a setting, the
// operator's service or a pushed message gave.
#pragma once

#include <string>
#include <string_view>

// The address with fields ("account=1&rand=7", no leading separator) added
// to its query: after '?' when it has no query yet, after '&' when it has
// one (a query ending in '?' or '&' takes them as they are), and before any
// fragment. Empty fields: the address as it is.
std::string WithQueryFields(std::string_view address, std::string_view fields);
