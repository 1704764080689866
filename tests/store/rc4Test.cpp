/*
 * Checks rc4_crypt against known cipher outputs and its in-place, symmetric behaviour. One helper
 * enciphers a copy of the data under a key and returns it; the other renders the bytes as
 * lowercase hex for comparison.
 */
#include "store/rc4.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Hex(const std::string& bytes)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // High nibble first, then low nibble, so byte 0x3c gives "3c".
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string Rc4(const std::string& key, std::string data)
{
    // The cipher works in place on data's buffer. data is taken by value, so the caller's string
    // stays unchanged. The argument order is key, data, data length, key length.
    rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), reinterpret_cast<unsigned char*>(data.data()),
              data.size(), key.size());
    return data;
}

} // namespace

TEST(Rc4, PublishedVectors)
{
    EXPECT_EQ(Hex(Rc4("Key", "Plaintext")), "bbf316e8d940af0ad3");
    EXPECT_EQ(Hex(Rc4("Wiki", "pedia")), "1021bf0420");
    EXPECT_EQ(Hex(Rc4("Secret", "Attack at dawn")), "4543cb48deea40ac797757fb1333");
}

TEST(Rc4, TwiceGivesDataBackAndEmptyKeyLeavesDataAlone)
{
    std::string data = "\x01\x02\xff hello";
    // Enciphering twice under the same key gives back the bytes, including 0xff.
    EXPECT_EQ(Rc4("k", Rc4("k", data)), data);
    EXPECT_EQ(Rc4("", data), data);
    rc4_crypt(nullptr, nullptr, 5, 3); // null key and data: nothing happens
}
