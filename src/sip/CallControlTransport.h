// The phone's SIP transport: the framed UDP transport, with every datagram
// sent to the operator's server. The server relays between the client and
// the SIP network, so Via, Record-Route and Contact addresses behind it (the
// proxy, the far end) are never reached directly: answers, ACKs and BYEs go
// to the server like the requests that opened the dialog.
#pragma once

#include "src/sip/ua/UaTransport.h"

#include <memory>
#include <mutex>
#include <string>

class ServerBoundTransport : public UaTransport {
public:
    explicit ServerBoundTransport(std::unique_ptr<UaTransport> inner) : m_inner(std::move(inner)) {}
    // Any thread. Empty host: datagrams go where the UA addresses them.
    void SetServer(const std::string& host, int port);

    int Open(int port) override { return m_inner->Open(port); }
    void Close() override { m_inner->Close(); }
    int Fd() const override { return m_inner->Fd(); }
    int LocalPort() const override { return m_inner->LocalPort(); }
    int Send(const char* message, size_t length, const std::string& host, int port) override;
    int Read(std::string* text, std::string* fromHost, int* fromPort) override
    {
        return m_inner->Read(text, fromHost, fromPort);
    }
    void KeepAlive() override { m_inner->KeepAlive(); }

private:
    std::unique_ptr<UaTransport> m_inner;
    std::mutex m_lock;
    std::string m_host;  // numeric IPv4 of the server, "" : none
    int m_port = 0;
};
