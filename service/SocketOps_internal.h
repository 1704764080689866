// The push client object and its workers; only service/ sees these.
#pragma once

#include "service/CesThread.h"
#include "service/PushPacket.h"
#include "service/SocketOps.h"
#include "service/tcplog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SocketOps;

// Connects while not connected, and logs in again while a login is wanted.
class ConnectThread final : public CESTHREAD::CesThread {
public:
    explicit ConnectThread(SocketOps& owner) : m_owner(owner) {}
    ~ConnectThread() override { Join(); }

protected:
    void Run(std::stop_token stop) override;

private:
    SocketOps& m_owner;
};

// Counts ticks while connected and sends a heartbeat every interval.
class HeartThread final : public CESTHREAD::CesThread {
public:
    explicit HeartThread(SocketOps& owner) : m_owner(owner) {}
    ~HeartThread() override { Join(); }

protected:
    void Run(std::stop_token stop) override;

private:
    SocketOps& m_owner;
};

// Waits for the socket to become readable and handles what arrives.
class RecvThread final : public CESTHREAD::CesThread {
public:
    explicit RecvThread(SocketOps& owner) : m_owner(owner) {}
    ~RecvThread() override { Join(); }

protected:
    void Run(std::stop_token stop) override;

private:
    SocketOps& m_owner;
};

// The datagram receiver: no datagram socket is ever opened, so it only waits
// for its stop.
class UDPRecvThread final : public CESTHREAD::CesThread {
public:
    UDPRecvThread() = default;
    ~UDPRecvThread() override { Join(); }

protected:
    void Run(std::stop_token stop) override;
};

class SocketOps {
public:
    SocketOps(std::string server, int port, std::string brand, std::string version, PushConfig config);
    // Stops and joins the workers, then closes the socket.
    ~SocketOps();
    SocketOps(const SocketOps&) = delete;
    SocketOps& operator=(const SocketOps&) = delete;

    // Starts the four workers; kTcpWorkerFailed when one cannot start.
    int StartWorkers();

    bool connect_server(std::stop_token stop);
    int tcp_login(const char* uid, const char* password);
    int tcp_logout();
    int tcp_send_heartbeat();
    bool IsConnected() const { return m_connected.load(); }
    bool IsLoggedIn() const { return m_loggedIn.load(); }
    bool HasSocket();

    // Connect worker: the login again after a reconnection, when wanted;
    // true when a login was sent.
    bool ReloginIfWanted();
    // Receive worker: waits up to waitMs for data and handles it; false when
    // there is no socket. WakeReceiver ends the wait early (a stop, or the
    // socket closed under it).
    bool ReceiveOnce(int waitMs);
    void WakeReceiver();

    void SetPushCallback(PushCallback callback);

    const PushTiming& timing() const { return m_config.timing; }
    void ProbePass(PushWorker worker) const
    {
        if (m_config.passProbe)
            m_config.passProbe(worker);
    }
    TcpLog& log() { return m_log; }

private:
    enum class SendDump { kBytes, kLengthOnly };
    // Sends the whole packet under the socket lock; its length, or a negative result.
    int SendPacket(const std::string& packet, SendDump dump);
    // Closes the socket; the caller holds m_sockLock.
    void CloseLocked();
    // Ends the connection as a drop by the server does: closed, neither
    // connected nor logged in; the connect worker connects again and, while a
    // login is wanted, logs in again. Only while generation is still the
    // socket's (a later connection is left alone). loginAgain: a login is
    // wanted after the reconnection, whatever the connection had.
    void DropConnection(uint64_t generation, const char* why, bool loginAgain = false);
    void HandlePacket(const std::string& packet);
    void WipeAccount();

    const std::string m_server;  // dotted IPv4 text
    const int m_port;            // 1025..65535
    const PushConfig m_config;
    PushClientInfo m_info;       // deviceid, brand, version of the login body
    TcpLog m_log;                // tcp.log

    // One lock for the descriptor: every send, receive and close holds it, so
    // a close never races a send on a descriptor the system has reused.
    std::mutex m_sockLock;
    int m_socket = -1;            // guarded by m_sockLock; -1 when none
    uint64_t m_generation = 0;    // guarded by m_sockLock; counts the sockets installed
    int m_wakeFd = -1;            // an eventfd: readable when the receive wait must end

    std::atomic<bool> m_attempted{false};   // a connection attempt was made before
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_loginWanted{false}; // set by a successful login answer, cleared by logout
    std::atomic<bool> m_loggedIn{false};    // set by a successful login answer
    std::atomic<int> m_unansweredBeats{0};  // heartbeats sent since the server last sent a byte

    std::mutex m_fieldsLock;   // guards the fields below
    std::string m_uid;         // account being logged in (GBK)
    std::string m_password;    // secret: never logged; wiped at logout
    std::string m_lastAnswer;  // the last deciphered login answer
    PushCallback m_callback;   // every packet but heartbeat answers and offline notices

    // Receive worker only.
    PushPacketAssembler m_assembler;
    uint64_t m_assemblerGeneration = 0; // the socket whose bytes m_assembler holds

    std::unique_ptr<ConnectThread> m_connectWorker;
    std::unique_ptr<RecvThread> m_recvWorker;
    std::unique_ptr<UDPRecvThread> m_udpWorker;
    std::unique_ptr<HeartThread> m_heartWorker;
};
