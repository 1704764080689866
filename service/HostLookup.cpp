/*
 * Resolves a host name to dotted IPv4 text on a detached thread, so that a caller can stop waiting
 * through its stop_token while the lookup goes on. The caller and the thread share a Lookup
 * through a shared_ptr. Whichever lets go last frees it. A resolver set for tests replaces
 * getaddrinfo for every lookup started after it is set.
 */
#include "service/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::mutex gResolverLock;
// An empty function means SystemLookUp is used.
HostResolver gResolver; // guarded by gResolverLock; empty: the system's

int SystemLookUp(const std::string& hostName, std::string& dottedOut)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The hints ask for IPv4 stream addresses only, and just the first result is used.
    const int rc = getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
    // Any failure comes back positive: a negative code is negated, and a success with no list
    // gives 1.
    if (rc != 0 || !found) {
        if (found)
            freeaddrinfo(found);
        // getaddrinfo's codes are negative; callers only tell 0 from not 0.
        return rc < 0 ? -rc : (rc > 0 ? rc : 1);
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    dottedOut = text;
    return 0;
}

// What the lookup thread and the waiting caller share.
struct Lookup {
    std::mutex lock;
    std::condition_variable_any done;
    bool finished = false; // guarded by lock
    int result = 1;        // guarded by lock
    std::string dotted;    // guarded by lock
};

} // namespace

void SetHostResolverForTesting(HostResolver resolver)
{
    std::lock_guard<std::mutex> guard(gResolverLock);
    gResolver = std::move(resolver);
}

int LookUpHost(const std::string& hostName, std::string& dottedOut, std::stop_token stop)
{
    HostResolver resolver;
    {
        std::lock_guard<std::mutex> guard(gResolverLock);
        // The resolver is copied under the lock, so a lookup keeps the one that was set when it
        // started, even if the seam is changed while it runs.
        resolver = gResolver;
    }
    in_addr numeric {};
    // The dotted-address shortcut applies only without a test resolver, so a test resolver also
    // sees hosts written as addresses.
    if (!resolver && inet_pton(AF_INET, hostName.c_str(), &numeric) == 1) {
        dottedOut = hostName;
        return 0;
    }
    if (stop.stop_requested())
        return kHostLookupCancelled;

    // The thread holds its own reference and its own copy of hostName, so the caller can return on
    // a stop while the thread later writes into a Lookup that is still alive.
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, hostName, resolver = std::move(resolver)] {
            std::string dotted;
            const int result = resolver ? resolver(hostName, dotted) : SystemLookUp(hostName, dotted);
            std::lock_guard<std::mutex> guard(lookup->lock);
            lookup->result = result;
            lookup->dotted = std::move(dotted);
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return 1; // no thread for it: as a failed lookup
    }
    std::unique_lock<std::mutex> guard(lookup->lock);
    // The stop_token overload of wait gives the predicate's value. It is false only when stop
    // fired before the thread finished.
    if (!lookup->done.wait(guard, stop, [&] { return lookup->finished; }))
        return kHostLookupCancelled;
    // On failure or cancellation dottedOut keeps what the caller put in it.
    if (lookup->result == 0)
        dottedOut = lookup->dotted;
    return lookup->result;
}
