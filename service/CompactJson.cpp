#include "service/CompactJson.h"

#include <json/writer.h>

std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // Bytes above 0x7F are GBK, not UTF-8: copy them instead of escaping.
    builder["emitUTF8"] = true;
    // Json::Value keeps object members ordered by name already.
    return Json::writeString(builder, value) + "\n";
}
