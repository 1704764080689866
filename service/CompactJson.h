// The compact JSON text the service expects in uploads: one line, object
// members in ascending order of their names, ending in a line feed. Text
// bytes are written as they are (GBK stays GBK); only quotes, backslashes
// and control bytes are escaped.
#pragma once

#include <json/value.h>

#include <string>

std::string CompactJson(const Json::Value& value);
