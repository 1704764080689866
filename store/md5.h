// MD5 as published in RFC 1321, and its 32-digit lower-case hex form, which
// every password digest and request signature of the program uses.
// No state is kept between calls; any thread may digest at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kMd5HexSize = 33; // bytes: 32 hex digits and the terminating zero

// Writes the 32 lower-case hex digits of MD5(data[0..length)) and a zero into out.
void md5_hex(size_t length, char* out, const unsigned char* data);

// The same as a string, for callers that hold text.
std::string Md5Hex(std::string_view data);

// Incremental digest, for input that arrives in pieces (a signature digests
// the text to sign and a key without joining them first).
class Md5 {
public:
    Md5();
    void Update(const void* data, size_t length);
    void Update(std::string_view data) { Update(data.data(), data.size()); }
    // The 16 digest bytes; the object must not be updated afterwards.
    void Final(uint8_t digest[16]);
    // The 32 lower-case hex digits and a zero, into a buffer of kMd5HexSize bytes.
    void FinalHex(char* out);

private:
    void Block(const uint8_t* block);

    uint32_t m_state[4];   // A, B, C, D
    uint64_t m_length = 0; // bytes digested so far
    uint8_t m_buffer[64];  // a partial block
    size_t m_used = 0;     // bytes held in m_buffer
};
