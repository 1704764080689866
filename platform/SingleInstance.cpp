/*
 * Keeps one running instance per brand and lets later starts hand their text to it. The
 * constructor derives the lock and socket paths from the runtime folder. Acquire takes a
 * non-blocking flock on the lock file, and only the lock holder may call Listen, which binds a
 * stream socket and runs ListenLoop on a jthread. ListenLoop polls the socket together with an
 * eventfd that the stop callback writes, so StopListening can wake and join it. ServeOne reads one
 * whole message per connection, checks the peer's uid, calls the callback and answers one byte;
 * Send is the other end: connect, write all, half-close, wait for that byte.
 */
#include "platform/SingleInstance.h"

#include "platform/RuntimeFolder.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kReadTimeoutMs = 1000; // a connected peer that stalls is dropped after this
// The one byte ServeOne answers after the callback; Send treats any other byte, or none, as
// failure.
constexpr char kAck = 1;

// Refuses a path that would not fit together with its terminating zero, so a size equal to sizeof
// sun_path fails too; the memset supplies that zero. An empty path (no runtime folder) also fails,
// so Listen and Send report ENAMETOOLONG then.
bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Splits milliseconds into seconds and microseconds, e.g. 1500 gives 1 s and 500000 us. With these
// set, recv and send fail with EAGAIN instead of blocking; a zero value sets no limit at all.
// Failures of setsockopt are ignored.
void SetTimeouts(int fd, int ms)
{
    timeval tv {};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// True only when the kernel reports the peer's credentials in full and its uid equals ours; a
// short answer counts as a mismatch.
bool PeerIsUs(int fd)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == getuid();
}

} // namespace

// With no runtime folder both paths stay empty: Acquire then answers First without locking, and
// Listen and Send fail. The brand is escaped while still GBK, then converted to UTF-8 like the
// folder, since the system calls take UTF-8 paths.
SingleInstance::SingleInstance(std::string_view brandId)
{
    std::string folder = RuntimeFolder();
    if (folder.empty())
        return;
    std::string base = GbkToUtf8(folder) + "/instance-" + GbkToUtf8(SafeFileName(brandId));
    m_lockPath = base + ".lock";
    m_socketPath = base + ".sock";
}

SingleInstance::~SingleInstance()
{
    Release();
}

SingleInstance::Role SingleInstance::Acquire()
{
    // A repeated call while locked, or a missing path, answers First; with a missing path Locked()
    // stays false.
    if (m_lockFd >= 0 || m_lockPath.empty())
        return Role::First;
    // O_NOFOLLOW refuses a symbolic link at the lock path; a missing file is created 0600. If open
    // fails the answer is First and the program runs unguarded.
    int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Role::First;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        // Only EWOULDBLOCK means another holder; any other flock error falls back to First without
        // the lock.
        return err == EWOULDBLOCK ? Role::Second : Role::First;
    }
    m_lockFd = fd;
    return Role::First;
}

int SingleInstance::Listen(std::function<void(const std::string&)> onStart)
{
    if (m_lockFd < 0)
        return ENOLCK; // only the holder of the lock may own the socket
    if (m_listenFd >= 0)
        return EALREADY;
    sockaddr_un addr;
    if (!FillAddress(m_socketPath, addr))
        return ENAMETOOLONG;
    // We hold the lock, so a socket file left here belongs to an instance that
    // died; nobody else may be bound to it.
    unlink(m_socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    // A backlog of 8 lets several starts queue while connections are served one at a time.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    // Narrows the socket file to the owner; ServeOne's uid check still guards every connection.
    chmod(m_socketPath.c_str(), 0600);
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without the eventfd the listener could not be woken to stop, so the socket is closed and its
    // file removed instead of leaving a socket nobody serves.
    if (wake < 0) {
        int err = errno;
        close(fd);
        unlink(m_socketPath.c_str());
        return err;
    }
    // All members are set before the thread starts, so ListenLoop sees them.
    m_listenFd = fd;
    m_wakeFd = wake;
    m_onStart = std::move(onStart);
    m_listener = std::jthread([this](std::stop_token st) { ListenLoop(st); });
    return 0;
}

void SingleInstance::ListenLoop(std::stop_token stop)
{
    // Kept for the whole loop: request_stop writes 1 to the eventfd, which wakes poll even though
    // it waits without a timeout. If a stop was already requested, the callback runs at once.
    std::stop_callback wake(stop, [this] {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    });
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the eventfd ends the loop, checked before accepting, so a stop wins over a
        // waiting connection.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        int conn = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            continue;
        // Connections are served one by one on this thread; a stalled peer holds the loop for up
        // to kReadTimeoutMs per recv.
        ServeOne(conn);
        close(conn);
    }
}

void SingleInstance::ServeOne(int fd)
{
    // A peer of another user is closed unread and unanswered, so its Send sees no ack.
    if (!PeerIsUs(fd))
        return;
    SetTimeouts(fd, kReadTimeoutMs);
    std::string text;
    char buf[4096];
    // Reads until the sender half-closes (recv returns 0). A timeout, an error or a text longer
    // than kMaxText drops the message: no callback, no ack.
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // stalled or broken: nothing is delivered
        }
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxText)
            return;
    }
    // Text is cut at the first zero byte, e.g. "a\0b" delivers "a"; an empty text still reaches
    // the callback.
    size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    if (m_onStart)
        m_onStart(text);
    // The ack is sent only after the callback returns; MSG_NOSIGNAL keeps a sender that has gone
    // from raising SIGPIPE here.
    send(fd, &kAck, 1, MSG_NOSIGNAL);
}

// Needs no lock, only the socket path; a missing or dead listener shows as connect's errno.
int SingleInstance::Send(std::string_view text, int timeoutMs)
{
    if (text.size() > kMaxText)
        return EMSGSIZE;
    sockaddr_un addr;
    if (!FillAddress(m_socketPath, addr))
        return ENAMETOOLONG;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    SetTimeouts(fd, timeoutMs);
    int rc = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        rc = errno;
    } else if (!PeerIsUs(fd)) {
        rc = EPERM;
    } else {
        const char* p = text.data();
        size_t left = text.size();
        // Loops over partial sends; a zero return is mapped to EIO so the loop ends.
        while (left > 0 && rc == 0) {
            ssize_t n = send(fd, p, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                rc = n < 0 ? errno : EIO;
            else {
                p += n;
                left -= static_cast<size_t>(n);
            }
        }
        if (rc == 0) {
            // The half-close tells ServeOne the text is complete (its recv sees 0); the read side
            // stays open for the ack.
            shutdown(fd, SHUT_WR);
            char ack = 0;
            ssize_t n;
            do
                n = recv(fd, &ack, 1, 0);
            while (n < 0 && errno == EINTR);
            // No byte at all (n == 0, the first dropped the text) gives EPIPE; a timeout or error
            // gives recv's errno.
            if (n != 1 || ack != kAck)
                rc = n < 0 ? errno : EPIPE;
        }
    }
    close(fd);
    return rc;
}

void SingleInstance::StopListening()
{
    // Joins before closing the descriptors, since ListenLoop polls them until it returns.
    if (m_listener.joinable()) {
        m_listener.request_stop();
        m_listener.join();
    }
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
        // The socket file is removed only when this object listened.
        unlink(m_socketPath.c_str());
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
    // Cleared after the join, so the callback cannot run again.
    m_onStart = nullptr;
}

void SingleInstance::Release()
{
    // The listener goes first, since only the lock holder may own the socket.
    StopListening();
    if (m_lockFd >= 0) {
        // The lock file stays: removing it would let a start that opened it a
        // moment ago lock a file nobody else sees.
        close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace platform
