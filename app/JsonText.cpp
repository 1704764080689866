/*
 * Parses outside text with jsoncpp; a parse failure and a thrown exception both end the same way,
 * with a null value and false.
 */
#include "app/JsonText.h"

#include <exception>
#include <memory>
#include <string>

bool ReadJson(std::string_view text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, &errors))
            return true;
    } catch (const std::exception&) {
        // nesting deeper than the reader allows
    }
    // Whatever the reader left in out is dropped.
    out = Json::Value();
    return false;
}
