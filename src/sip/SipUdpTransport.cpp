/*
 * Sends and receives SIP over one non-blocking IPv4 UDP socket held in m_fd, which is -1 while
 * closed. Open binds the asked port, and if that fails it tries random ones. Send can frame the
 * text into a fixed buffer with sip_datagram_encode before sendto, and it remembers where
 * REGISTERs went. Read unframes each datagram, and on any socket error other than a would-block or
 * an interrupt it reopens on the port first asked. KeepAlive sends kSipKeepAlive to each
 * remembered destination.
 */
#include "src/sip/SipUdpTransport.h"

#include "src/sip/sip_datagram.h"

#include "src/sip/ua/SipLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

namespace {

// One bind on the asked port, then up to 20 more on random ports.
constexpr int kBindTries = 21;  // a busy port is replaced by random ones this many times

// Fills out with an IPv4 address and a port in network order. A dotted literal is used as it is;
// otherwise the first getaddrinfo result is used. Returns false when the name does not resolve.
bool Resolve(const std::string& host, int port, sockaddr_in* out)
{
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &out->sin_addr) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    out->sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

} // namespace

SipUdpTransport::SipUdpTransport(bool framed, std::function<unsigned()> random)
    : m_framed(framed), m_random(std::move(random))
{
    // std::random_device cannot be copied, but std::function needs a copyable callable, so the
    // device lives in a shared_ptr that the lambda holds.
    if (!m_random) {
        auto rd = std::make_shared<std::random_device>();
        m_random = [rd] { return static_cast<unsigned>((*rd)()); };
    }
}

SipUdpTransport::~SipUdpTransport()
{
    Close();
}

int SipUdpTransport::BindOne(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        sip_log("eXosip: Cannot create socket %s!\n", std::strerror(errno));
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(m_loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        sip_log("eXosip: Cannot bind socket node:%s family:%d %s\n", "0.0.0.0", AF_INET,
                        std::strerror(errno));
        close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    // With port 0 the kernel chooses the port; getsockname reports the one actually bound, so
    // LocalPort and the log show the real number.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
    else
        m_port = port;
    return fd;
}

int SipUdpTransport::Open(int port)
{
    // Closing first lets Open also serve as a reopen, so the previous descriptor is not leaked.
    Close();
    // A negative port means 5060; port 0 lets the kernel pick.
    if (port < 0)
        port = 5060;
    m_requestedPort = port;
    sip_log("eXosip: eXtl_udp.proto_port %d\n", port);
    int tryPort = port;
    for (int attempt = 0; attempt < kBindTries; ++attempt) {
        m_fd = BindOne(tryPort);
        if (m_fd >= 0) {
            if (port == 0)
                sip_log("eXosip: Binding on port %i!\n", m_port);
            return 0;
        }
        // Example: a random value of 0x12345678 masks to 0x478 = 1144, which gives port 2168.
        tryPort = RandomPort(m_random());
    }
    sip_log("eXosip: Cannot bind on port: %i\n", port);
    return -1;
}

void SipUdpTransport::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

int SipUdpTransport::Send(const char* message, size_t length, const std::string& host, int port)
{
    if (m_fd < 0 || !message)
        return -1;
    sockaddr_in to;
    if (!Resolve(host, port, &to))
        return -1;
    const void* data = message;
    size_t size = length;
    if (m_framed) {
        std::memset(m_sendBuffer, 0, sizeof m_sendBuffer);
        if (sip_datagram_encode(length, message, m_sendBuffer, sizeof m_sendBuffer, &size) != 0) {
            // Refused rather than written past the buffer; the transaction times out.
            sip_log("Message sent: (to dest=%s:%i) failure\n", host.c_str(), port);
            return -1;
        }
        data = m_sendBuffer;
    }
    ssize_t n = sendto(m_fd, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // A send of fewer bytes than the datagram counts as a failure, just like an error does.
    if (n != static_cast<ssize_t>(size)) {
        sip_log("Message sent: (to dest=%s:%i) failure\n", host.c_str(), port);
        return -1;
    }
    // Only a REGISTER that actually went out adds its destination. Destinations are compared by
    // address and port, so repeated refreshes to one registrar keep a single entry.
    if (length >= 9 && std::memcmp(message, "REGISTER ", 9) == 0) {
        bool known = false;
        for (const auto& t : m_keepAliveTargets)
            known = known || (t.sin_addr.s_addr == to.sin_addr.s_addr && t.sin_port == to.sin_port);
        // Bounded: a handful of registrars at most.
        if (!known && m_keepAliveTargets.size() < 16)
            m_keepAliveTargets.push_back(to);
    }
    return 0;
}

int SipUdpTransport::Read(std::string* text, std::string* fromHost, int* fromPort)
{
    if (m_fd < 0)
        return -1;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // One byte is held back so the terminator at m_recvBuffer[len] always fits.
    ssize_t n = recvfrom(m_fd, m_recvBuffer, sizeof m_recvBuffer - 1, 0, reinterpret_cast<sockaddr*>(&from),
                         &fromLen);
    // Read returns 1 with a message, 0 when nothing usable arrived, and -1 on a socket error. Such
    // an error closes the socket and reopens it on m_requestedPort, which may land on a random
    // port if that one is taken.
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        sip_log("Could not read socket\n");
        int port = m_requestedPort;
        Close();
        Open(port);
        return -1;
    }
    // Datagrams shorter than 6 bytes are dropped and reported as nothing read.
    if (n < 6) {
        sip_log("Dummy SIP message received\n");
        return 0;
    }
    size_t len = static_cast<size_t>(n);
    bool wasFramed = false;
    m_recvBuffer[len] = 0;
    if (m_framed)
        sip_datagram_decode(&len, &wasFramed, m_recvBuffer);  // a refusal passes the bytes on as they are
    // Decoding may shorten len, so the terminator is written again at the new end.
    m_recvBuffer[len] = 0;
    char host[INET_ADDRSTRLEN] = "127.0.0.1";
    if (!inet_ntop(AF_INET, &from.sin_addr, host, sizeof host))
        std::strcpy(host, "127.0.0.1");
    *fromHost = host;
    *fromPort = ntohs(from.sin_port);
    text->assign(reinterpret_cast<const char*>(m_recvBuffer), len);
    return 1;
}

void SipUdpTransport::KeepAlive()
{
    if (m_fd < 0)
        return;
    // Keep-alives go straight to sendto, unframed even when m_framed is set. A failed send is
    // ignored until the next round.
    for (const auto& t : m_keepAliveTargets) {
        sendto(m_fd, kSipKeepAlive, sizeof kSipKeepAlive, 0, reinterpret_cast<const sockaddr*>(&t), sizeof t);
        sip_log("eXosip: Keep Alive sent on UDP!\n");
    }
}
