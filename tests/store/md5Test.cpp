/*
 * Checks the MD5 code against known digests in two ways: through the one-call md5_hex and Md5Hex,
 * and through an Md5 object fed by Update in two pieces and then read once with FinalHex.
 */
#include "store/md5.h"

#include <gtest/gtest.h>
#include <string>

TEST(Md5, Rfc1321TestSuite)
{
    const struct {
        const char* input;
        const char* hex;
    } kCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : kCases) {
        // kMd5HexSize must hold the 32 hex digits plus the terminating null that EXPECT_STREQ
        // reads.
        char out[kMd5HexSize];
        std::string in = c.input;
        md5_hex(in.size(), out, reinterpret_cast<const unsigned char*>(in.data()));
        EXPECT_STREQ(out, c.hex) << c.input;
        EXPECT_EQ(Md5Hex(in), c.hex);
    }
}

TEST(Md5, PiecesGiveTheSameDigestAsTheWholeAcrossBlockEdges)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>((i * 131) & 0xff); // bytes >= 0x80 included
    const std::string whole = Md5Hex(data);
    // Padding edges: 55, 56, 63, 64 and 65 bytes of tail.
    for (size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
        Md5 md5;
        md5.Update(data.substr(0, split));
        md5.Update(data.substr(split));
        char out[kMd5HexSize];
        md5.FinalHex(out);
        EXPECT_EQ(out, whole) << split;
    }
    // Fifty-six bytes leave no room in the first block for the 8-byte length, so the padding runs
    // into a second block.
    EXPECT_EQ(Md5Hex(std::string(56, 'x')), "668a72d5ba17f08e62dabcafad6db14b");
}
