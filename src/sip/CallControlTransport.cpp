/*
 * Sends each datagram to the set server, or to the UA's chosen address while no server is set.
 */
#include "src/sip/CallControlTransport.h"

void ServerBoundTransport::SetServer(const std::string& host, int port)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_host = host;
    m_port = port;
}

int ServerBoundTransport::Send(const char* message, size_t length, const std::string& host, int port)
{
    std::string toHost;
    int toPort = 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Host and port are read under one lock, so a concurrent SetServer never yields a mixed
        // pair.
        toHost = m_host.empty() ? host : m_host;
        toPort = m_host.empty() ? port : m_port;
    }
    return m_inner->Send(message, length, toHost, toPort);
}
