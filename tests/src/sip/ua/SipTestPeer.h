// A scripted SIP peer for tests: one UDP socket on 127.0.0.1 that speaks the
// framed datagrams (or plain SIP), receives whole messages with a time-out and
// sends texts the test writes. Answers are built from the request's own
// Via, From, To, Call-ID and CSeq lines, so a test writes only what matters.
#pragma once

#include "src/sip/sip_datagram.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

class SipTestPeer {
public:
    explicit SipTestPeer(bool framed = true) : m_framed(framed)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SipTestPeer() { close(m_fd); }
    int Port() const { return m_port; }
    std::string Uri() const { return "sip:127.0.0.1:" + std::to_string(m_port); }

    // Next datagram within timeoutMs, unframed; "" on time-out. Keep-alives are
    // returned as they are when keepAlives is set, skipped otherwise.
    std::string Receive(int timeoutMs = 3000, bool keepAlives = false)
    {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return {};
            unsigned char buf[4001];
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(m_fd, buf, 4000, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n <= 0)
                return {};
            m_last = from;
            if (n < 6) {
                if (keepAlives)
                    return std::string(reinterpret_cast<char*>(buf), n);
                continue;
            }
            size_t len = static_cast<size_t>(n);
            bool framed = false;
            if (m_framed)
                sip_datagram_decode(&len, &framed, buf);
            return std::string(reinterpret_cast<char*>(buf), len);
        }
    }

    // Receives until a message whose first line starts with `start`; "" on time-out.
    std::string ReceiveStarting(const std::string& start, int timeoutMs = 3000)
    {
        for (int i = 0; i < 20; ++i) {
            std::string m = Receive(timeoutMs);
            if (m.empty() || m.compare(0, start.size(), start) == 0)
                return m;
        }
        return {};
    }

    void SendTo(const std::string& text, int port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        SendRaw(text, to);
    }
    // Sends to whoever sent the last datagram.
    void Reply(const std::string& text) { SendRaw(text, m_last); }

    // The value of the first header `name` (case-insensitive), "" when absent.
    static std::string Header(const std::string& msg, const std::string& name, int pos = 0)
    {
        size_t p = msg.find("\r\n");
        int seen = 0;
        while (p != std::string::npos && p + 2 < msg.size()) {
            size_t s = p + 2;
            size_t e = msg.find("\r\n", s);
            if (e == std::string::npos || e == s)
                break;
            if (e - s > name.size() && strncasecmp(msg.c_str() + s, name.c_str(), name.size()) == 0 &&
                msg[s + name.size()] == ':' && seen++ == pos) {
                size_t v = s + name.size() + 1;
                while (v < e && msg[v] == ' ')
                    ++v;
                return msg.substr(v, e - v);
            }
            p = e;
        }
        return {};
    }
    static std::string Body(const std::string& msg)
    {
        size_t p = msg.find("\r\n\r\n");
        return p == std::string::npos ? std::string() : msg.substr(p + 4);
    }

    // An answer to `request`: its Via lines, From, To (with toTag added when it has none),
    // Call-ID and CSeq, then `extra` header lines and the body.
    static std::string Answer(const std::string& request, int status, const std::string& phrase,
                              const std::string& toTag = "", const std::string& extra = "",
                              const std::string& body = "")
    {
        std::string t = "SIP/2.0 " + std::to_string(status) + " " + phrase + "\r\n";
        for (int i = 0;; ++i) {
            std::string v = Header(request, "Via", i);
            if (v.empty())
                break;
            t += "Via: " + v + "\r\n";
        }
        t += "From: " + Header(request, "From") + "\r\n";
        std::string to = Header(request, "To");
        if (!toTag.empty() && to.find("tag=") == std::string::npos)
            to += ";tag=" + toTag;
        t += "To: " + to + "\r\n";
        t += "Call-ID: " + Header(request, "Call-ID") + "\r\n";
        t += "CSeq: " + Header(request, "CSeq") + "\r\n";
        t += extra;
        if (!body.empty())
            t += "Content-Type: application/sdp\r\n";
        t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return t;
    }

private:
    void SendRaw(const std::string& text, const sockaddr_in& to)
    {
        if (!m_framed) {
            sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            return;
        }
        unsigned char buf[kSipSendBufferSize];
        size_t len = 0;
        if (sip_datagram_encode(text.size(), text.data(), buf, sizeof buf, &len) == 0)
            sendto(m_fd, buf, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    bool m_framed;
    int m_fd = -1;
    int m_port = 0;
    sockaddr_in m_last{};
};
