// Reading JSON that came from outside (service answers, pushed messages,
// in-program links). jsoncpp throws on text nested deeper than its reader
// allows; here that is one more text that is not JSON.
#pragma once

#include <json/json.h>

#include <string_view>

// True when `text` is JSON; `out` holds its value then, and null otherwise.
bool ReadJson(std::string_view text, Json::Value& out);
