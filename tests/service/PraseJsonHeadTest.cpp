/*
 * Tests PraseJsonHead, which parses an answer text into a Json::Value and returns its head code,
 * or 101 when no usable code can be read. It also tests the JsonString and JsonInt readers on the
 * filled value. Each case starts with reason set to "before", so a test can see when the reason
 * was left untouched.
 */
#include "service/SignedRequest.h"

#include "app/ZQValue.h"

#include <gtest/gtest.h>

namespace {

TEST(PraseJsonHead, HeadsOfAnswers)
{
    struct Case {
        std::string answer;
        int head;
        const char* reason; // the reason given back ("before" when none)
    };
    // An integer result comes first. A non-integer result falls back to an integer code, so 1.5
    // with code 4 gives 4. The values 1.0, true, or no field at all give 101. The reason is
    // replaced only when the answer carries one.
    const Case cases[] = {
        {R"({"result":0})", 0, "before"},
        {R"({"result":"ok"})", 0, "before"},
        {R"({"code":12,"reason":"x"})", 12, "x"},
        {R"({"result":5})", 5, "before"},
        {R"({"result":7,"reason":"no money"})", 7, "no money"},
        {R"({"result":0,"code":3})", 0, "before"},
        {R"({"result":1.5,"code":4})", 4, "before"},
        {R"({"code":0})", 0, "before"},
        {R"({"result":true})", 101, "before"},
        {R"({"other":1})", 101, "before"},
        {R"({"result":1.0})", 101, "before"},
        {"abc", 101, "before"},
        {"", 101, "before"},
        {"5", 101, "before"},
        {"[1]", 101, "before"},
        {"\"abc\"", 101, "before"},
        {"null", 101, "before"},
        {R"({"result":0)", 101, "before"},
        // Escapes are decoded before parsing: the reason arrives as GBK.
        {R"({"result":9,"reason":"\u4f59\u989d"})", 9, "余额"},
        // Nesting past the parser's depth limit must not escape as an exception.
        {std::string(5000, '[') + std::string(5000, ']'), 101, "before"},
    };
    for (const Case& c : cases) {
        std::string reason = "before";
        Json::Value out;
        // Cutting the text to 40 characters keeps the 5000-bracket case from flooding the failure
        // message.
        EXPECT_EQ(PraseJsonHead(out, c.answer, &reason), c.head) << c.answer.substr(0, 40);
        EXPECT_EQ(reason, c.reason) << c.answer.substr(0, 40);
    }
}

TEST(PraseJsonHead, FillsTheValueForTheFields)
{
    Json::Value out;
    ASSERT_EQ(PraseJsonHead(out, R"({"result":0,"uid":"1001","n":3})"), 0);
    std::string uid;
    int n = 0;
    EXPECT_TRUE(JsonString(out, "uid", uid));
    EXPECT_EQ(uid, "1001");
    EXPECT_TRUE(JsonInt(out, "n", n));
    EXPECT_EQ(n, 3);
    // Each reader fails on a member of the other type, and on a value that is not an object.
    EXPECT_FALSE(JsonInt(out, "uid", n));
    EXPECT_FALSE(JsonString(out, "n", uid));
    EXPECT_FALSE(JsonString(Json::Value(5), "n", uid));
}

} // namespace
