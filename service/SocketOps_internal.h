// The push client object and its workers; only service/ sees these.
#pragma once

#include "service/CesThread.h"
#include "service/PushPacket.h"
#include "service/SocketOps.h"
#include "service/tcplog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SocketOps;

// Connects while not connected, and logs in again while a login is wanted;
// sleeps while it has neither to do.
class ConnectThread final : public CESTHREAD::CesThread {
public:
    explicit ConnectThread(SocketOps& owner) : m_owner(owner) {}
    ~ConnectThread() override { Join(); }

protected:
    void Run(std::stop_token stop) override;

private:
    SocketOps& m_owner;
};

// Sends a heartbeat when one is due on the connection; sleeps until then.
class HeartThread final : public CESTHREAD::CesThread {
public:
    explicit HeartThread(SocketOps& owner) : m_owner(owner) {}
    ~HeartThread() override { Join(); }

protected:
    void Run(std::stop_token stop) override;

private:
    SocketOps& m_owner;
};

// Waits for the socket to become readable and handles what arrives; sleeps
// while there is no socket.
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
// for its stop, asleep.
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

    // Connects; true when connected. A failure counts for the retries.
    bool connect_server(std::stop_token stop);
    int tcp_login(const char* uid, const char* password, uint64_t session);
    int tcp_logout();
    int tcp_send_heartbeat();
    bool IsConnected() const { return m_connected.load(); }
    bool IsLoggedIn() const { return m_loggedIn.load(); }

    // Connect worker: the login again after a reconnection, when wanted and
    // its session still runs; true when a login was sent.
    bool ReloginIfWanted();
    // Connect worker, before a connection attempt: waits as long as the
    // failures so far ask (PushRetry.h); a tcp_logout ends the wait at once.
    // False when stop is requested or the retries are stopped.
    bool AwaitRetry(std::stop_token stop);
    // Receive worker: waits for data and handles it; false when there is no
    // socket. WakeReceiver ends the wait (a stop, or the socket closed under it).
    bool ReceiveOnce();
    void WakeReceiver();

    // The workers' waits for work; each returns false when stop is requested.
    // Connect worker: until there is no connection, or one on which a login
    // is wanted again; never while the retries are stopped.
    bool AwaitConnectWork(std::stop_token stop);
    // Receive worker: until there is a socket.
    bool AwaitSocket(std::stop_token stop);
    // Heartbeat worker: until a heartbeat is due on the connection, timing.heartbeatMs
    // after it was made or after the last one. connection and due are the
    // worker's own: the connection due is for, and when; the worker sets due
    // again after each heartbeat.
    bool AwaitHeartbeat(std::stop_token stop, uint64_t& connection, std::chrono::steady_clock::time_point& due);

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
    // The same; the caller holds m_sockLock.
    int SendLocked(const std::string& packet, SendDump dump);
    // Sends the login of m_uid and m_password; the caller holds m_sockLock.
    int SendLoginLocked();
    // Closes the socket; the caller holds m_sockLock.
    void CloseLocked();
    // Ends the connection as a drop by the server does: closed, neither
    // connected nor logged in; the connect worker connects again and, while a
    // login is wanted, logs in again. Only while generation is still the
    // socket's (a later connection is left alone). why counts for the
    // retries; after kLoginFailed the same login is wanted again after the
    // reconnection, whatever the connection had.
    void DropConnection(uint64_t generation, const char* why, PushOutcome outcome);
    // The connection is gone under us (closed, reset, bad bytes): closed,
    // neither connected nor logged in, and counted for the retries. The
    // caller holds m_sockLock.
    void LostLocked();
    void HandlePacket(const std::string& packet);
    // Forgets the login's account; the caller holds m_sockLock.
    void WipeAccountLocked();

    const std::string m_server;  // dotted IPv4 text
    const int m_port;            // 1025..65535
    const PushConfig m_config;
    PushClientInfo m_info;       // deviceid, brand, version of the login body
    TcpLog m_log;                // tcp.log

    // One lock for the descriptor: every send, receive and close holds it, so
    // a close never races a send on a descriptor the system has reused.
    std::mutex m_sockLock;
    int m_socket = -1;            // guarded by m_sockLock; -1 when none
    uint64_t m_generation = 0;    // guarded by m_sockLock; counts the sockets installed and closed
    // With m_sockLock: a socket installed or closed. The workers' waits for
    // work look at the state under m_sockLock, and every change they wait for
    // is made under it, so none is missed.
    std::condition_variable_any m_sockChanged;
    int m_wakeFd = -1;            // an eventfd: readable when the receive wait must end

    std::atomic<bool> m_attempted{false};   // a connection attempt was made before
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_loginWanted{false}; // set by a successful login answer, cleared by logout
    std::atomic<bool> m_loggedIn{false};    // set by a successful login answer
    std::atomic<int> m_unansweredBeats{0};  // heartbeats sent since the server last sent a byte

    // The login, guarded by m_sockLock: what it holds and whether it is sent
    // is decided in one step against tcp_logout.
    std::string m_uid;             // account being logged in (GBK)
    std::string m_password;        // secret: never logged; wiped at logout
    uint64_t m_loginSession = 0;   // the sign-in session the login belongs to
    PushLogin m_accepted;          // whom the connection is logged in for; cleared with the socket
    PushRetryPolicy m_retry;       // guarded by m_sockLock
    uint64_t m_retryEpoch = 0;     // guarded by m_sockLock; counts the restarts of m_retry

    std::mutex m_fieldsLock;   // guards the fields below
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
