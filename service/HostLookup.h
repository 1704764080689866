// Name lookup that a caller can abandon. getaddrinfo cannot be cancelled and
// may stall for many seconds when DNS does not answer: the lookup runs on a
// thread of its own that nobody joins, which keeps only what it shares with
// the caller alive, so the caller may stop waiting at any moment (a stop, a
// window closing) and the lookup ends on its own later.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

// Resolves hostName to the dotted IPv4 text of its first address. 0 on
// success; a positive resolver error code; kHostLookupCancelled when stop
// fired first. A host written as a dotted address needs no lookup.
int LookUpHost(const std::string& hostName, std::string& dottedOut, std::stop_token stop = {});

constexpr int kHostLookupCancelled = -1;

// Test seam: replaces the system lookup (empty restores it). The function
// runs on the lookup's own thread.
using HostResolver = std::function<int(const std::string& hostName, std::string& dottedOut)>;
void SetHostResolverForTesting(HostResolver resolver);
