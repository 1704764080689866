// The MAC address and time texts of app/zqutil.h. GetMacAddress stands in for
// the NetBIOS adapter-status query: it reads the interfaces' hardware
// addresses from getifaddrs (AF_PACKET entries).
#include "app/zqutil.h"
#include "app/zqutil_internal.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace zqutil_internal {

// Returns at the first interface that passes both checks, so when several qualify, the winner
// depends on the order of the list. For example, a loopback entry or an address of 8 bytes is
// passed over.
std::string PickMacAddress(const std::vector<InterfaceHw>& interfaces)
{
    for (const InterfaceHw& i : interfaces) {
        if (i.loopback || i.addr.size() != 6)
            continue;
        if (std::all_of(i.addr.begin(), i.addr.end(), [](uint8_t b) { return b == 0; }))
            continue;
        // 18 bytes hold six two-digit pairs, five dashes and the closing NUL, as in
        // "00-11-22-33-44-55" (17 characters).
        char text[18];
        std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", i.addr[0], i.addr[1], i.addr[2],
                      i.addr[3], i.addr[4], i.addr[5]);
        return text;
    }
    return "UnKnown";
}

} // namespace zqutil_internal

// If getifaddrs fails, the list stays empty and the result is "UnKnown".
std::string GetMacAddress()
{
    std::vector<zqutil_internal::InterfaceHw> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) == 0) {
        for (ifaddrs* p = all; p; p = p->ifa_next) {
            // Only AF_PACKET entries carry a hardware address, laid out as sockaddr_ll. Entries
            // with no address are skipped.
            if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET)
                continue;
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
            // The reported length is clamped to the size of sll_addr, so the copy never reads past
            // that array.
            size_t n = std::min<size_t>(ll->sll_halen, sizeof ll->sll_addr);
            list.push_back({(p->ifa_flags & IFF_LOOPBACK) != 0, std::vector<uint8_t>(ll->sll_addr, ll->sll_addr + n)});
        }
        // The list is freed only after every address has been copied into its own vector.
        freeifaddrs(all);
    }
    return zqutil_internal::PickMacAddress(list);
}

std::string GetTimeString()
{
    // Seconds since the epoch, as decimal text.
    return std::to_string(static_cast<long>(std::time(nullptr)));
}

int32_t GetTimeSeconds()
{
    // Same clock as GetTimeString, narrowed to a 32-bit number.
    return static_cast<int32_t>(std::time(nullptr));
}
