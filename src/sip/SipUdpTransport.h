// The SIP UDP transport the UA runs on: one socket, every message framed with
// the 13-byte header and RC4 (sip_datagram.h) unless built unframed for plain
// peers, keep-alives unframed to every address a REGISTER went to.
#pragma once

#include "src/sip/ua/UaTransport.h"

#include <netinet/in.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class SipUdpTransport : public UaTransport {
public:
    // framed: the operator's framing (false: plain SIP, for tests against plain peers).
    // random: source of the random numbers of the port choice (empty: std::random_device).
    explicit SipUdpTransport(bool framed = true, std::function<unsigned()> random = {});
    ~SipUdpTransport() override;

    int Open(int port) override;
    void Close() override;
    int Fd() const override { return m_fd; }
    int LocalPort() const override { return m_port; }
    int Send(const char* message, size_t length, const std::string& host, int port) override;
    int Read(std::string* text, std::string* fromHost, int* fromPort) override;
    void KeepAlive() override;

    // Binds only to 127.0.0.1 (tests); default all interfaces.
    void SetLoopbackOnly(bool on) { m_loopbackOnly = on; }
    // Number of keep-alive destinations remembered (tests).
    size_t KeepAliveTargets() const { return m_keepAliveTargets.size(); }

    // Port choice after a failed bind: 1024 + (random & 0xdff).
    static int RandomPort(unsigned random) { return 1024 + static_cast<int>(random & 0xdff); }

private:
    int BindOne(int port);

    bool m_framed;
    bool m_loopbackOnly = false;
    std::function<unsigned()> m_random;
    int m_fd = -1;
    int m_port = 0;            // bound port
    int m_requestedPort = 0;   // port asked at Open (reused when reopening)
    unsigned char m_sendBuffer[2048];     // fixed: framing never allocates
    unsigned char m_recvBuffer[4000 + 1]; // one datagram and a terminator
    std::vector<sockaddr_in> m_keepAliveTargets;  // where REGISTERs went
};
