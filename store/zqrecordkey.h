// The key under which the record files (errlog.dat, action.dat) and the
// one-time contact import are enciphered, one record at a time, with RC4.
//
// The key is a setting rather than a constant in the code: start-up may set
// it from the installation's configuration. Its default is the value every
// existing record file was written with, so files keep reading back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The default key: 22 ASCII characters, used without a terminator.
inline constexpr std::string_view kDefaultRecordKey = "Moss grows under oaks.";

// The key in use; the default until SetRecordKey is given another.
std::string RecordKey();
// An empty key goes back to the default.
void SetRecordKey(std::string_view key);

// Enciphers (or deciphers: the same operation) one record in place, with a
// fresh key schedule, so every record starts at the beginning of the keystream.
void RecordCrypt(unsigned char* record, size_t length);
