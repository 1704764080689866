/*
 * Builds the text sent to probe a SIP server and checks whether a datagram is that text echoed
 * back from the same IPv4 address and port. It also formats a sockaddr as "ip:port" text.
 */
#include "src/sip/SipProbe.h"

#include <arpa/inet.h>

#include <cstring>

std::string SipProbeText(const std::string& ip, int port)
{
    return "pong from zq softphone to " + ip + ":" + std::to_string(port);
}

// The checks run in order: parse ip, compare the sender's family, address and port, then length,
// terminator and bytes. An ip that is not dotted IPv4 text matches nothing, since inet_pton fails
// first.
bool SipProbeIsEcho(const char* data, size_t length, const sockaddr_in& from, const std::string& ip, int port)
{
    in_addr want{};
    if (inet_pton(AF_INET, ip.c_str(), &want) != 1)
        return false;
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != want.s_addr || ntohs(from.sin_port) != port)
        return false;
    std::string text = SipProbeText(ip, port);
    // The echo is the text with or without its terminating zero, nothing more.
    if (length != text.size() && length != text.size() + 1)
        return false;
    if (length == text.size() + 1 && data[text.size()] != '\0')
        return false;
    // Only text.size() bytes are compared; the optional trailing zero was checked just above.
    return std::memcmp(data, text.data(), text.size()) == 0;
}

std::string SipProbeAddressText(const sockaddr_in& a)
{
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}
