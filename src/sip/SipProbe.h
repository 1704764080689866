// The UDP probe of a SIP server: the text sent and what counts as its answer.
// A server answers by sending the probe back; only an exact echo that comes
// from the very address and port the probe went to counts, so a datagram
// from anyone else can never choose the server the phone registers with.
#pragma once

#include <netinet/in.h>

#include <string>

// "pong from zq softphone to %s:%d" (the terminating zero is sent too).
std::string SipProbeText(const std::string& ip, int port);

// Whether a datagram of `length` bytes from `from` answers the probe sent to ip:port.
bool SipProbeIsEcho(const char* data, size_t length, const sockaddr_in& from, const std::string& ip, int port);

// "ip:port" of a sockaddr.
std::string SipProbeAddressText(const sockaddr_in& a);
