// An RC4 written apart from store/rc4.cpp, so that the record-file tests
// check the files against a second reading of the cipher rather than
// against the code under test.
#pragma once

#include <array>
#include <string>

namespace tarvo_test {

inline std::string ReferenceRc4(const std::string& key, std::string data)
{
    std::array<int, 256> box {};
    for (int i = 0; i < 256; ++i)
        box[i] = i;
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + box[i] + static_cast<unsigned char>(key[i % key.size()])) % 256;
        int t = box[i];
        box[i] = box[j];
        box[j] = t;
    }
    int x = 0;
    int y = 0;
    for (char& c : data) {
        x = (x + 1) % 256;
        y = (y + box[x]) % 256;
        int t = box[x];
        box[x] = box[y];
        box[y] = t;
        c = static_cast<char>(static_cast<unsigned char>(c) ^ box[(box[x] + box[y]) % 256]);
    }
    return data;
}

// The record key every record file of the program is written with.
inline const std::string kTestRecordKey = "Moss grows under oaks.";

} // namespace tarvo_test
