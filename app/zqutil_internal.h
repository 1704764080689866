// Pieces of app/zqutil that tests reach directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqutil_internal {

// One network interface as the system lists it.
struct InterfaceHw {
    bool loopback;             // IFF_LOOPBACK
    std::vector<uint8_t> addr; // hardware address bytes
};

// The MAC text of the first interface that is not a loopback and has a
// non-zero 6-byte address; "UnKnown" when none has.
std::string PickMacAddress(const std::vector<InterfaceHw>& interfaces);

} // namespace zqutil_internal
