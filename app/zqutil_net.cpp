// UrlToIp of app/zqutil.h. The HTTP client's own URL parser does not exist
// yet; until it does, the host is split off here in the same plain way
// (scheme, then the host up to ':', '/', '?' or '#') and resolved with
// getaddrinfo, IPv4 only, as the SIP server list expects.
#include "app/zqutil.h"

#include "platform/Text.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

std::string UrlToIp(std::string_view url)
{
    std::string_view rest = url;
    size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    size_t at = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, at);
    size_t user = authority.rfind('@');
    if (user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    std::string host(authority.substr(0, authority.find(':')));
    if (host.empty())
        return {};
    const std::string hostUtf8 = platform::GbkToUtf8(host);

    in_addr literal {};
    if (inet_pton(AF_INET, hostUtf8.c_str(), &literal) == 1)
        return hostUtf8;

    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostUtf8.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::string ip = inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) ? text : "";
    freeaddrinfo(found);
    return ip;
}
