/*
 * Builds a fresh 256-byte RC4 state from the key on each call, then XORs each data byte with the
 * next keystream byte; uint8_t arithmetic makes every index wrap mod 256.
 */
#include "store/rc4.h"

#include <cstdint>
#include <utility>

void rc4_crypt(const unsigned char* key, unsigned char* data, size_t length, size_t keyLength)
{
    if (!key || !data || keyLength == 0)
        return;
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats; with a 5-byte key, step i uses key[i % 5].
        j = static_cast<uint8_t>(j + s[i] + key[static_cast<size_t>(i) % keyLength]);
        std::swap(s[i], s[j]);
    }
    uint8_t a = 0, b = 0;
    for (size_t n = 0; n < length; ++n) {
        a = static_cast<uint8_t>(a + 1);
        b = static_cast<uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[static_cast<uint8_t>(s[a] + s[b])];
    }
}
