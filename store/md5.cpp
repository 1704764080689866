// MD5 (RFC 1321), written from the RFC's description: 64-byte blocks, four
// rounds of sixteen steps over little-endian words, the length in bits
// appended after a 0x80 byte and zero padding.
#include "store/md5.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// Every kShift entry lies between 1 and 31, so neither shift is by 32, which would be undefined
// for uint32_t.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void ToHex(const uint8_t digest[16], char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High nibble first, so byte 0xa5 becomes "a5".
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    out[32] = '\0';
}

} // namespace

Md5::Md5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Block(const uint8_t* p)
{
    uint32_t x[16];
    // The 64 bytes are read as sixteen little-endian words, whatever byte order the host uses.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
               uint32_t(p[4 * i + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // Each of the four rounds of sixteen steps has its own mixing function f and its own order g
    // for picking message words.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // The four working words rotate one place per step: the new b is computed, and the old a
        // is discarded.
        uint32_t next = b + Rotl(a + f + kT[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the running state. Without this addition, each block would
    // overwrite the state rather than chain from it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::Update(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A null pointer digests as nothing, so md5_hex with null data yields the digest of the empty
    // input.
    if (!p || length == 0)
        return;
    // Counts every byte given, including the bytes Final adds as padding; Final reads the count
    // before it pads.
    m_length += length;
    // A partial block is topped up first. If the input still does not fill it, the call ends with
    // nothing digested.
    if (m_used > 0) {
        size_t take = std::min(length, sizeof m_buffer - m_used);
        std::memcpy(m_buffer + m_used, p, take);
        m_used += take;
        p += take;
        length -= take;
        if (m_used < sizeof m_buffer)
            return;
        Block(m_buffer);
        m_used = 0;
    }
    // Whole blocks are digested straight from the caller's memory without copying; at most 63
    // bytes are left to buffer.
    for (; length >= 64; p += 64, length -= 64)
        Block(p);
    std::memcpy(m_buffer, p, length);
    m_used = length;
}

void Md5::Final(uint8_t digest[16])
{
    // Taken before padding, because the padding Updates below also add to m_length.
    const uint64_t bits = m_length * 8;
    static const uint8_t kPad[64] = {0x80};
    // Brings the buffer to 56 bytes mod 64. With 10 bytes held, 46 are added. With 60 held, 60 are
    // added: one block is completed and 56 bytes remain. The 8 length bytes then finish the last
    // block.
    size_t padLength = (m_used < 56) ? 56 - m_used : 120 - m_used;
    Update(kPad, padLength);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(lengthBytes, 8);
    // Each state word is written low byte first.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<uint8_t>(m_state[i] >> (8 * k));
}

void Md5::FinalHex(char* out)
{
    uint8_t digest[16];
    Final(digest);
    ToHex(digest, out);
}

void md5_hex(size_t length, char* out, const unsigned char* data)
{
    // A null out is ignored. out must otherwise hold kMd5HexSize bytes.
    if (!out)
        return;
    Md5 md5;
    md5.Update(data, length);
    md5.FinalHex(out);
}

std::string Md5Hex(std::string_view data)
{
    char out[kMd5HexSize];
    md5_hex(data.size(), out, reinterpret_cast<const unsigned char*>(data.data()));
    // Drops the terminating zero that FinalHex writes.
    return std::string(out, 32);
}
