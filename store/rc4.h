// The RC4 stream cipher as published: a fresh key schedule on every call, so
// two calls with one key use the same keystream from its first byte, and
// enciphering and deciphering are the same operation.
#pragma once

#include <cstddef>

// Enciphers data in place; does nothing when key or data is null or the key is empty.
void rc4_crypt(const unsigned char* key, unsigned char* data, size_t length, size_t keyLength);
