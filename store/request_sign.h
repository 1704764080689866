// The signature that every signed request to the operator's API carries, and
// the table of signing keys it draws on.
//
// The key table is the operator's secret and is not compiled into the program:
// it is a file that the build or the installer puts beside the program,
// signkeys.txt in the program folder, 14 lines of 16 printable ASCII
// characters, key n on line n. Tests point to a table of their own with
// SetSignKeyFile. When the file is missing or holds fewer than 14 good keys,
// nothing can be signed: request_sign gives the empty text and the problem is
// logged once (the file's path only; no key ever reaches a log).
//
// Every call has its own working buffers; server tasks may sign in parallel.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr int kSignKeyCount = 14;     // keys in the table, numbered 1 to 14
constexpr size_t kSignKeyLength = 16; // characters of each key

// Uses the key table at gbkPath from now on (read again on the next use).
// An empty path goes back to the default {program folder}/signkeys.txt.
void SetSignKeyFile(std::string_view gbkPath);

// Key selection: key n for n in 1..13, key 14 for every other number.
// Returns the 16 characters, or the empty text when the table is unusable.
std::string SelectSignKey(int keyNo);

// The signature of text[0..textLength): 32 lower-case hex digits.
//   algorithm 1: md5hex(md5hex(text + secret) + key)
//   algorithm 2: md5hex(rc4(text, secret) + key)
// where key is the selected key and secret the token when it is not empty,
// else the key. Any other algorithm, or an unusable key table, gives "".
std::string request_sign(const char* text, size_t textLength, const char* token, size_t tokenLength, int keyNo,
                         int algorithm);
