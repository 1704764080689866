// The push client. States and what moves between them:
//
//   not started --tcp_start--> started (workers run, no socket)
//   started/lost --connect worker: connect_server ok--> connected
//   connected --tcp_login, answer {"result":0}--> logged in (login wanted set)
//   logged in --recv 0, receive error, failed send, bad packet mark--> lost
//   connected --a heartbeat due after unansweredHeartbeats with no byte back--> lost
//   connected --login answer 3 or other--> lost, login wanted (logged in again after the reconnection)
//   connected --login answer 1 or 2--> lost, retries stopped (no connection until tcp_logout)
//   lost --connect worker (after the retry wait)--> connected --login wanted, its session running: re-login--> logged in
//   logged in --forced-offline notice--> connected, login no longer wanted
//   any --tcp_logout--> no login, account forgotten, retries fresh (with a socket: lost;
//                       the connect worker connects again, no login)
//   any --tcp_stop or a new tcp_start--> workers joined, socket closed
//
// The wait before a connection attempt grows with the failures in a row (a
// connection refused, a login answer 3, a dropped connection) and starts over
// with a login accepted (PushRetry.h). The login is the sign-in session's
// (TaskSession.h): tcp_login and the re-login send it only while that session
// runs, and they decide so under m_sockLock, which tcp_logout takes too, so a
// login is either out before the sign-out's logout or never sent.
//
// Every descriptor operation (send, receive, close, installing a new socket)
// holds m_sockLock; the receive worker waits for readability outside it and
// then checks, under the lock, that the socket is still the one it waited on.
//
// At rest (connected, logged in, nothing pushed) every worker sleeps until it
// has work: the connect worker until the connection is lost (or a login is
// wanted again on a new one), the heartbeat worker until the next heartbeat is
// due, the receive worker in a poll on the socket and a wake-up eventfd, the
// datagram worker until its stop. A stop ends each of these waits at once.
#include "service/SocketOps_internal.h"

#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "service/Redact.h"
#include "service/TaskSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The dotted IPv4 texts the push server may have: four numbers, the first
// and the last not 0, none 255 (so no broadcast and no "any" address).
bool IsPushServerAddress(const char* text)
{
    const size_t length = strlen(text);
    if (length < 7 || length > 15)
        return false;
    int parts[4] = {};
    int count = 0;
    int digits = 0;
    int value = 0;
    for (size_t i = 0; i <= length; ++i) {
        const char c = text[i];
        if (c == '.' || c == '\0') {
            if (digits == 0 || count == 4)
                return false;
            parts[count++] = value;
            digits = 0;
            value = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 3)
                return false;
            value = value * 10 + (c - '0');
        } else {
            return false;
        }
    }
    if (count != 4 || parts[0] == 0 || parts[3] == 0)
        return false;
    for (int part : parts)
        if (part >= 255)
            return false;
    return true;
}

void Wipe(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

std::string TextOf(const std::string& bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

std::mutex g_clientLock;                  // guards the three below
std::shared_ptr<SocketOps> frmSocketOps;  // the client; null before tcp_start and after tcp_stop
PushConfig g_config;                      // for the next tcp_start

std::shared_ptr<SocketOps> Client()
{
    std::lock_guard<std::mutex> guard(g_clientLock);
    return frmSocketOps;
}

} // namespace

// ---- workers ---------------------------------------------------------------

// A pass of a worker that fails (an exception from the code it calls) is
// logged and the worker goes on with its next pass: the push connection must
// not take the program down with it.
static void LogFailedPass(TcpLog& log, const char* text) noexcept
{
    try {
        log.Write("%s", text);
    } catch (...) {
    }
}

void ConnectThread::Run(std::stop_token stop)
{
    const PushTiming& t = m_owner.timing();
    while (m_owner.AwaitConnectWork(stop)) {
        if (Sleep(t.connectTickMs))
            break;
        bool stopped = false;
        try {
            m_owner.ProbePass(PushWorker::kConnect);
            // A failed attempt is followed by the retry wait of the next pass.
            if (!m_owner.IsConnected() && m_owner.AwaitRetry(stop) && m_owner.connect_server(stop))
                stopped = Sleep(t.connectPauseMs);
            stopped = stopped || stop.stop_requested();
            // After a login the server needs a moment before the next pass looks again.
            if (!stopped && m_owner.IsConnected() && !m_owner.IsLoggedIn() && m_owner.ReloginIfWanted())
                stopped = Sleep(t.connectPauseMs);
        } catch (...) {
            const int error = errno;
            char line[81]; // the line is kept to 80 characters
            std::snprintf(line, sizeof line, "重连线程抛出异常！-->frmSocketOps->connect_server(),返回的错误码为:%d",
                          error);
            LogFailedPass(m_owner.log(), line);
        }
        if (stopped)
            break;
    }
}

void HeartThread::Run(std::stop_token stop)
{
    const auto interval = std::chrono::milliseconds(m_owner.timing().heartbeatMs);
    uint64_t connection = 0;
    SteadyClock::time_point due{};
    while (m_owner.AwaitHeartbeat(stop, connection, due)) {
        try {
            m_owner.ProbePass(PushWorker::kHeart);
            if (m_owner.IsConnected())
                m_owner.tcp_send_heartbeat();
        } catch (...) {
            LogFailedPass(m_owner.log(), "心跳线程抛出异常！\n");
        }
        due = SteadyClock::now() + interval;
    }
}

void RecvThread::Run(std::stop_token stop)
{
    const PushTiming& t = m_owner.timing();
    if (Sleep(t.recvFirstPauseMs))
        return;
    // A stop ends the receive wait at once.
    std::stop_callback wake(stop, [this] { m_owner.WakeReceiver(); });
    while (!stop.stop_requested()) {
        bool noSocket = false;
        bool failed = false;
        try {
            m_owner.ProbePass(PushWorker::kRecv);
            noSocket = !m_owner.ReceiveOnce();
        } catch (...) {
            LogFailedPass(m_owner.log(), "接收告警信息的线程函数抛出异常");
            failed = true;
        }
        if (noSocket && !m_owner.AwaitSocket(stop))
            break;
        if (failed && Sleep(t.recvIdleMs)) // a fault that repeats must not spin
            break;
    }
}

void UDPRecvThread::Run(std::stop_token)
{
    SleepUntilStopped();
}

// ---- the client ------------------------------------------------------------

SocketOps::SocketOps(std::string server, int port, std::string brand, std::string version, PushConfig config)
    : m_server(std::move(server)), m_port(port), m_config(std::move(config)), m_log(m_config.logPath)
{
    m_info.brand = std::move(brand);
    m_info.version = std::move(version);
    m_info.deviceId = m_config.deviceId.empty() ? GetMacAddress() : m_config.deviceId;
    m_retry = PushRetryPolicy(m_config.timing.retry);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SocketOps::~SocketOps()
{
    // Workers first: they use everything below.
    m_connectWorker.reset();
    m_recvWorker.reset();
    m_udpWorker.reset();
    m_heartWorker.reset();
    std::lock_guard<std::mutex> guard(m_sockLock);
    CloseLocked();
    WipeAccountLocked();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

int SocketOps::StartWorkers()
{
    m_connectWorker = std::make_unique<ConnectThread>(*this);
    m_recvWorker = std::make_unique<RecvThread>(*this);
    m_udpWorker = std::make_unique<UDPRecvThread>();
    m_heartWorker = std::make_unique<HeartThread>(*this);
    if (!m_connectWorker->Start() || !m_recvWorker->Start() || !m_udpWorker->Start() || !m_heartWorker->Start())
        return kTcpWorkerFailed;
    return 0;
}

void SocketOps::CloseLocked()
{
    m_accepted = {};
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
        ++m_generation;
        WakeReceiver();
        m_sockChanged.notify_all();
    }
}

bool SocketOps::AwaitConnectWork(std::stop_token stop)
{
    std::unique_lock<std::mutex> lock(m_sockLock);
    return m_sockChanged.wait(lock, stop, [this] {
        return !m_retry.Stopped() && (m_socket < 0 || !m_connected || (m_loginWanted && !m_loggedIn));
    });
}

bool SocketOps::AwaitRetry(std::stop_token stop)
{
    std::unique_lock<std::mutex> lock(m_sockLock);
    const int delay = m_retry.DelayMs();
    if (delay > 0) {
        const uint64_t epoch = m_retryEpoch;
        m_sockChanged.wait_for(lock, stop, std::chrono::milliseconds(delay),
                               [&] { return m_retryEpoch != epoch; });
    }
    return !stop.stop_requested() && !m_retry.Stopped();
}

bool SocketOps::AwaitSocket(std::stop_token stop)
{
    std::unique_lock<std::mutex> lock(m_sockLock);
    return m_sockChanged.wait(lock, stop, [this] { return m_socket >= 0; });
}

bool SocketOps::AwaitHeartbeat(std::stop_token stop, uint64_t& connection, SteadyClock::time_point& due)
{
    std::unique_lock<std::mutex> lock(m_sockLock);
    for (;;) {
        if (!m_sockChanged.wait(lock, stop, [this] { return m_socket >= 0; }))
            return false;
        if (connection != m_generation) {
            // A new connection: its first heartbeat is one interval after it.
            connection = m_generation;
            due = SteadyClock::now() + std::chrono::milliseconds(m_config.timing.heartbeatMs);
        }
        const uint64_t current = m_generation;
        const bool changed = m_sockChanged.wait_until(lock, stop, due, [&] { return m_generation != current; });
        if (stop.stop_requested())
            return false;
        if (!changed)
            return true; // due, on the same connection
        // Closed or replaced meanwhile: wait for the next one and time from it.
    }
}

void SocketOps::DropConnection(uint64_t generation, const char* why, PushOutcome outcome)
{
    std::lock_guard<std::mutex> guard(m_sockLock);
    if (generation != m_generation || m_socket < 0)
        return;
    m_log.Write("%s", why);
    if (outcome == PushOutcome::kLoginFailed)
        m_loginWanted = true;
    m_retry.Note(outcome);
    CloseLocked();
    m_connected = false;
    m_loggedIn = false;
}

void SocketOps::LostLocked()
{
    m_retry.Note(PushOutcome::kConnectionLost);
    CloseLocked();
    m_connected = false;
    m_loggedIn = false;
}

void SocketOps::WakeReceiver()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

void SocketOps::WipeAccountLocked()
{
    Wipe(m_uid);
    Wipe(m_password);
    m_loginSession = 0;
}

void SocketOps::SetPushCallback(PushCallback callback)
{
    std::lock_guard<std::mutex> guard(m_fieldsLock);
    m_callback = std::move(callback);
}

bool SocketOps::connect_server(std::stop_token stop)
{
    m_log.Write("*****************客户端连接路由服务器的开始***************");
    if (m_attempted.exchange(true)) {
        std::lock_guard<std::mutex> guard(m_sockLock);
        m_connected = false;
        m_loggedIn = false;
        CloseLocked();
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_log.Write("tcp sock创建失败!");
        std::lock_guard<std::mutex> guard(m_sockLock);
        m_retry.Note(PushOutcome::kConnectFailed);
        m_connected = false;
        m_loggedIn = false;
        return false;
    }
    const int timeoutMs = m_config.timing.socketTimeoutMs;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        m_log.Write("设置tcp send超时失败!");
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        m_log.Write("设置tcp recv超时失败!");

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    inet_pton(AF_INET, m_server.c_str(), &addr.sin_addr);

    // A blocking connect may hang for minutes on a silent network: connect
    // without blocking and wait, stoppably, at most the connect time-out.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            const auto deadline = SteadyClock::now() + std::chrono::milliseconds(m_config.timing.connectTimeoutMs);
            error = ETIMEDOUT;
            while (!stop.stop_requested() && SteadyClock::now() < deadline) {
                pollfd p{fd, POLLOUT, 0};
                const int r = poll(&p, 1, 100);
                if (r > 0) {
                    socklen_t len = sizeof error;
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                        error = errno;
                    break;
                }
                if (r < 0 && errno != EINTR) {
                    error = errno;
                    break;
                }
            }
        }
    }
    if (error != 0) {
        close(fd);
        m_log.Write("连接路由服务器失败,错误码:%d", error);
        std::lock_guard<std::mutex> guard(m_sockLock);
        if (!stop.stop_requested())
            m_retry.Note(PushOutcome::kConnectFailed);
        m_connected = false;
        m_loggedIn = false;
        return false;
    }
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    {
        std::lock_guard<std::mutex> guard(m_sockLock);
        CloseLocked();
        m_socket = fd;
        ++m_generation;
        m_unansweredBeats = 0;
        m_connected = true;
        m_sockChanged.notify_all();
    }
    return true;
}

int SocketOps::SendPacket(const std::string& packet, SendDump dump)
{
    std::lock_guard<std::mutex> guard(m_sockLock);
    return SendLocked(packet, dump);
}

int SocketOps::SendLocked(const std::string& packet, SendDump dump)
{
    if (dump == SendDump::kBytes)
        m_log.Dump("发送数据", reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
    else
        m_log.DumpLength("发送数据", packet.size());

    if (m_socket < 0)
        return kTcpNoSocket;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(m_config.timing.socketTimeoutMs);
    size_t sent = 0;
    while (sent < packet.size()) {
        // MSG_NOSIGNAL: a peer that has gone makes the send fail with EPIPE
        // instead of killing the program with SIGPIPE.
        const ssize_t n = send(m_socket, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        const int error = n < 0 ? errno : EPIPE;
        if (error == EINTR)
            continue;
        if ((error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT) && SteadyClock::now() < deadline)
            continue;
        if (error == EPIPE || error == ECONNRESET) {
            m_log.Write("连接断开，服务器主动断开！");
            LostLocked();
            return kTcpServerClosed;
        }
        m_log.Write("其他socket错误，应该关闭socket，重新连接！n = %d,返回码ret=%d", -1, error);
        LostLocked();
        return kTcpSendFailed;
    }
    return static_cast<int>(sent);
}

int SocketOps::tcp_login(const char* uid, const char* password, uint64_t session)
{
    if (m_loggedIn)
        return 1;
    if (!uid || !password)
        return -1;
    std::lock_guard<std::mutex> guard(m_sockLock);
    // A login of a session that has ended (the sign-out has begun or is over) logs nobody in.
    if (session == 0 || session != CurrentTaskSession()) {
        m_log.Write("登录所属的会话已结束,未发送登录包!");
        return -1;
    }
    if (!m_connected || m_socket < 0) {
        m_log.Write("tcp未连接，未发送登录包!\n");
        return -1;
    }
    if (m_uid != uid)
        m_uid = uid;
    if (m_password != password) {
        Wipe(m_password);
        m_password = password;
    }
    m_loginSession = session;
    const int r = SendLoginLocked();
    return r < 0 ? r : 0;
}

int SocketOps::SendLoginLocked()
{
    std::string packet = BuildPushLoginPacket(m_info, m_uid, m_password);
    const int r = SendLocked(packet, SendDump::kLengthOnly);
    Wipe(packet);
    return r;
}

bool SocketOps::ReloginIfWanted()
{
    std::lock_guard<std::mutex> guard(m_sockLock);
    if (!m_loginWanted || m_loggedIn || !m_connected || m_socket < 0 || m_uid.empty() || m_password.empty())
        return false;
    if (m_loginSession != CurrentTaskSession()) {
        // Its session has ended: the account is nobody's to log in any more.
        m_loginWanted = false;
        WipeAccountLocked();
        return false;
    }
    SendLoginLocked();
    m_log.Write("tcp重新登录!");
    return true;
}

int SocketOps::tcp_logout()
{
    std::lock_guard<std::mutex> guard(m_sockLock);
    // Forgotten whether or not a connection is up: a connection made later
    // logs nobody in. The next account's retries start fresh, at once.
    m_loginWanted = false;
    m_loggedIn = false;
    WipeAccountLocked();
    m_retry.Restart();
    ++m_retryEpoch;
    m_sockChanged.notify_all();
    if (m_socket < 0)
        return -1;
    const std::string packet = BuildPushPacket(kPushTypeLogout);
    m_log.Dump("发送数据", reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
    // Best effort and never blocking: the socket is closed right after.
    send(m_socket, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Unread bytes at the close would make the system reset the connection,
    // and a reset may lose the logout packet on its way: read them away first.
    char discard[4096];
    for (int i = 0; i < 64 && recv(m_socket, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(m_socket, SHUT_WR);
    CloseLocked();
    m_connected = false;
    return 0;
}

int SocketOps::tcp_send_heartbeat()
{
    if (!m_connected)
        return -1;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_sockLock);
        generation = m_generation;
    }
    // A connection whose server has stopped answering looks healthy to every
    // send: the system takes the bytes. Nothing back for this many
    // heartbeats means a dead connection (a lost route, a server hung).
    if (m_unansweredBeats.load() >= m_config.timing.unansweredHeartbeats) {
        DropConnection(generation, "心跳无回应,连接已断开,重新连接!", PushOutcome::kConnectionLost);
        return -1;
    }
    const std::string packet = BuildPushPacket(kPushTypeHeartbeat);
    const int n = SendPacket(packet, SendDump::kBytes);
    if (n != static_cast<int>(packet.size())) {
        m_log.Write("可能网络断开,发送心跳包异常...%d", -1);
        return -1;
    }
    ++m_unansweredBeats;
    m_log.Write("成功发送心跳包%d", n);
    return n;
}

bool SocketOps::ReceiveOnce()
{
    int fd;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_sockLock);
        fd = m_socket;
        generation = m_generation;
    }
    if (fd < 0)
        return false;
    // The descriptor may be closed (and even reused) while we wait; what
    // poll says is checked against the generation under the lock below. A
    // close or a stop makes the eventfd readable, so the wait has no time limit.
    pollfd p[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (poll(p, m_wakeFd >= 0 ? 2 : 1, m_wakeFd >= 0 ? -1 : 1000) <= 0)
        return true;
    if (p[1].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
        if (!(p[0].revents & POLLIN))
            return true;
    }

    unsigned char buffer[4096];
    ssize_t n = -1;
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(m_sockLock);
        if (generation != m_generation || m_socket < 0)
            return true;
        n = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        error = n < 0 ? errno : 0;
        if (n == 0 || (n < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR)) {
            // The server closed (or reset) the connection: noticed now, not
            // at the next heartbeat; the connect worker reconnects.
            LostLocked();
        }
    }
    if (n == 0) {
        m_log.Write("连接断开，服务器主动断开！");
        return true;
    }
    if (n < 0) {
        if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)
            m_log.Write("接收数据失败,连接已关闭,错误码:%d", error);
        return true;
    }

    // Any byte from the server shows the connection alive.
    m_unansweredBeats = 0;
    if (generation != m_assemblerGeneration) {
        m_assembler.Reset();
        m_assemblerGeneration = generation;
    }
    m_log.Dump("接收到的数据", buffer, static_cast<size_t>(n));
    std::vector<std::string> packets;
    if (!m_assembler.Feed(buffer, static_cast<size_t>(n), packets)) {
        m_log.Write("数据包头错误,断开连接后重连!");
        std::lock_guard<std::mutex> guard(m_sockLock);
        if (generation == m_generation)
            LostLocked();
    }
    for (const std::string& packet : packets) {
        HandlePacket(packet);
        // A packet handled after the connection was replaced belongs to the old one.
        std::lock_guard<std::mutex> guard(m_sockLock);
        if (generation != m_generation)
            break;
    }
    return true;
}

void SocketOps::HandlePacket(const std::string& packet)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.data());
    const uint8_t origin = bytes[2];
    const uint8_t type = bytes[3];
    const std::string payload = packet.substr(kPushHeaderSize);
    if (origin == kPushOriginServer && type == kPushTypeLogin) {
        // Still enciphered: binary, written as hex.
        m_log.Write("收到登录回应包,回应:%s!\n",
                    TcpLogHex(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()).c_str());
        std::string answer = payload;
        PushCrypt(reinterpret_cast<unsigned char*>(answer.data()), answer.size());
        std::string reason;
        const int result = ParsePushLoginAnswer(answer, reason);
        if (!reason.empty())
            m_log.Write("%s", reason.c_str());
        {
            std::lock_guard<std::mutex> guard(m_fieldsLock);
            m_lastAnswer = answer;
        }
        if (result == 0) {
            // Only while the connection that carried the login is still ours.
            std::lock_guard<std::mutex> guard(m_sockLock);
            if (m_socket >= 0 && m_generation == m_assemblerGeneration) {
                m_loginWanted = true;
                m_loggedIn = true;
                m_accepted = {m_uid, m_loginSession};
                m_retry.Note(PushOutcome::kLoginAccepted);
            }
        } else if (result == 1 || result == 2) {
            // The same login would be refused again: no more tries until the
            // next sign-in (tcp_logout), and no idle connection either.
            DropConnection(m_assemblerGeneration, "登录被拒绝,不再重连,直到下次登录!",
                           result == 1 ? PushOutcome::kLoginRefused : PushOutcome::kLoginMalformed);
        } else {
            // A connection up but not logged in brings no push: start again as
            // after a drop, after the retry wait, and log in again once connected.
            DropConnection(m_assemblerGeneration, "登录被拒绝,断开连接后重连!", PushOutcome::kLoginFailed);
        }
    } else if (origin == kPushOriginServer && type == kPushTypeHeartbeat) {
        m_log.Write("收到心跳包回应!\n");
        return;
    } else if (origin == kPushOriginServer && type == kPushTypeOffline) {
        // The server ended this session (the account signed in elsewhere): no
        // automatic re-login fighting it, or the two sessions would take the
        // account from each other for as long as both run. A later tcp_login
        // is sent again.
        m_log.Write("收到强制下线通知!\n");
        m_loggedIn = false;
        m_loginWanted = false;
        return;
    }
    m_log.Write("接到其它数据包:%s!\n", LogHead(TextOf(payload)).c_str());
    PushLogin login;
    {
        std::lock_guard<std::mutex> guard(m_sockLock);
        if (m_loggedIn && m_socket >= 0 && m_generation == m_assemblerGeneration)
            login = m_accepted;
    }
    PushCallback callback;
    {
        std::lock_guard<std::mutex> guard(m_fieldsLock);
        callback = m_callback;
    }
    if (callback)
        callback(login, static_cast<int>(packet.size()), bytes);
}

// ---- the C-style interface -------------------------------------------------

void tcp_configure(const PushConfig& config)
{
    std::lock_guard<std::mutex> guard(g_clientLock);
    g_config = config;
}

int tcp_start(const char* server, const char* brand, int port, const char* version)
{
    if (!server || !IsPushServerAddress(server))
        return kTcpBadServer;
    if (port <= 1024 || port > 65535)
        return kTcpBadPort;
    // A running client is stopped first, so two never share the workers' work.
    tcp_stop();
    // The push key is a setting of the installation; without one the default stands.
    std::string key;
    zqappcfg_read("pc_push_key", key);
    SetPushKey(key);
    PushConfig config;
    {
        std::lock_guard<std::mutex> guard(g_clientLock);
        config = g_config;
    }
    auto client = std::make_shared<SocketOps>(server, port, brand ? brand : "", version ? version : "", config);
    if (client->StartWorkers() != 0)
        return kTcpWorkerFailed;
    std::shared_ptr<SocketOps> previous;
    {
        std::lock_guard<std::mutex> guard(g_clientLock);
        previous = std::move(frmSocketOps);
        frmSocketOps = std::move(client);
    }
    return 0; // previous (a client started meanwhile by another thread) ends here
}

void tcp_stop()
{
    std::shared_ptr<SocketOps> client;
    {
        std::lock_guard<std::mutex> guard(g_clientLock);
        client = std::move(frmSocketOps);
    }
    // Joins its workers here (or where the last user lets go of it).
}

int tcp_login(const char* uid, const char* password, uint64_t session)
{
    auto client = Client();
    return client ? client->tcp_login(uid, password, session) : -1;
}

int tcp_logout()
{
    auto client = Client();
    return client ? client->tcp_logout() : -1;
}

int tcp_is_connected()
{
    auto client = Client();
    return client && client->IsConnected() ? 1 : 0;
}

int tcp_is_logged_in()
{
    auto client = Client();
    return client && client->IsLoggedIn() ? 1 : 0;
}

int tcp_send_heartbeat()
{
    auto client = Client();
    return client ? client->tcp_send_heartbeat() : -1;
}

void tcp_set_push_callback(PushCallback callback)
{
    auto client = Client();
    if (client)
        client->SetPushCallback(std::move(callback));
}
