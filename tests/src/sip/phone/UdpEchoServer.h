// A UDP echo server on loopback for the server detection and probe tests.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarvo_test {

// Port 0 lets the kernel pick a free port, so several servers in one test never share one. PortOf
// reads the chosen port back.
inline int BindLoopback()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// Port() calls this each time and does not store the port.
inline int PortOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A UDP echo server: answers each probe after delayMs, drops the first `drop`,
// or (spoof) answers the exact echo from another socket, as a stranger would.
class EchoServer {
public:
    // Both sockets are bound before the thread starts, so Loop sees only set descriptors. m_other
    // has its own port, so a reply sent from it looks to the probe checker as if it came from a
    // stranger.
    EchoServer(int delayMs, int drop = 0, bool spoof = false, bool mangle = false)
        : m_delayMs(delayMs), m_drop(drop), m_spoof(spoof), m_mangle(mangle)
    {
        m_fd = BindLoopback();
        m_other = BindLoopback();
        m_thread = std::jthread([this](std::stop_token st) { Loop(st); });
    }
    // The loop stops and is joined before the sockets close. The 20 ms poll bounds how long the
    // join waits.
    ~EchoServer()
    {
        m_thread.request_stop();
        m_thread.join();
        close(m_fd);
        close(m_other);
    }
    int Port() const { return PortOf(m_fd); }
    int Received() const { return m_received; }

private:
    void Loop(std::stop_token st)
    {
        while (!st.stop_requested()) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[256];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                continue;
            // The count happens before dropping. EchoServer(0, 1) given 5 probes reports 5
            // received and echoes 4.
            ++m_received;
            if (m_drop > 0) {
                --m_drop;
                continue;
            }
            if (m_delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
            // One bit of byte 5 is flipped, so the reply no longer matches the probe exactly.
            if (m_mangle)
                buf[5] ^= 1;
            // The reply goes to the probe's sender, from m_other when spoofing.
            sendto(m_spoof ? m_other : m_fd, buf, n, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
    int m_fd, m_other;
    int m_delayMs, m_drop;
    bool m_spoof, m_mangle;
    std::atomic<int> m_received{0};
    std::jthread m_thread;
};

} // namespace tarvo_test
