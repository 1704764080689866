/*
 * Implements an HTTP/1.0 client over a non-blocking IPv4 TCP socket. SendRequest splits and
 * resolves the URL, connects, and writes the text from BuildRequestText plus any body. It then
 * reads the head a byte at a time through AppendHeadByte into m_head, leaving the body on the
 * socket. Request goes further: it checks Status, drains the body through Receive until the server
 * closes, and compares the count with ContentLength. Every blocking point goes through Wait, which
 * polls the socket together with an eventfd that a stop callback writes, so a stop ends any wait
 * and sets m_cancelled.
 */
#include "service/ZQNet.h"

#include "app/ZQValue.h"
#include "service/HostLookup.h"
#include "service/ServiceSettings.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace {

bool StartsWithHttpScheme(std::string_view url)
{
    if (url.size() < 7)
        return false;
    static const char kHttp[] = "http";
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kHttp[i])
            return false;
    return url.substr(4, 3) == "://";
}

// Clamped at 0 because a negative poll timeout would wait forever; a passed deadline makes poll
// return at once.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

// The eventfd exists only when the token can be stopped; with a default token, or a failed
// eventfd, m_wake stays -1 and Wait polls the socket alone.
ZQNet::ZQNet(std::stop_token stop) : m_stop(std::move(stop))
{
    if (m_stop.stop_possible())
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ZQNet::~ZQNet()
{
    Close();
    if (m_wake >= 0)
        close(m_wake);
}

void ZQNet::Close()
{
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
    m_head.clear();
}

void ZQNet::SplitUrl(std::string_view url, TNetUrl& out)
{
    std::string rest(url);
    if (StartsWithHttpScheme(rest))
        rest.erase(0, 7);
    // Any other scheme is not recognised: "https://h/p" is host "https",
    // port "" and path "//h/p", which does not resolve.
    size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        out.path = "/";
    } else {
        out.path = rest.substr(slash);
        rest.erase(slash);
    }
    size_t colon = rest.find(':');
    if (colon == std::string::npos) {
        out.port = "80";
    } else {
        out.port = rest.substr(colon + 1);
        rest.erase(colon);
    }
    out.hostName = rest;
    out.hostAddress.clear();
}

int ZQNet::ParseUrl(std::string_view url, TNetUrl& out)
{
    return ParseUrl(url, out, {});
}

// Any lookup failure other than cancellation passes through with LookUpHost's own non-zero code.
int ZQNet::ParseUrl(std::string_view url, TNetUrl& out, std::stop_token stop)
{
    SplitUrl(url, out);
    out.hostAddress.clear();
    const int rc = LookUpHost(out.hostName, out.hostAddress, stop);
    return rc == kHostLookupCancelled ? kNetCancelled : rc;
}

// Example: a POST to path "/x" on host "h", port "80", with a 5-byte body gives "POST /x
// HTTP/1.0", "Host: h:80", the user-agent line, "Content-Length: 5", the content type and a blank
// line, each ended by CRLF.
std::string ZQNet::BuildRequestText(bool post, const TNetUrl& url, size_t bodyLength)
{
    std::string text = post ? "POST " : "GET ";
    text += url.path;
    text += " HTTP/1.0\r\n";
    // The port is always written, "80" too: the operator's servers expect it.
    text += "Host: " + url.hostName + ":" + url.port + "\r\n";
    // No blank after the colon: the service reads the line as it stands.
    text += "user-agent:" + gValue.mUserAgent + "\r\n";
    if (post) {
        text += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
        text += "Content-Type: application/x-www-form-urlencoded\r\n";
    }
    text += "\r\n";
    return text;
}

// The deadline is fixed once, so EINTR retries do not stretch the timeout. The stop callback lives
// only for this call; if the stop has already fired, it runs at registration and the check at the
// top of the loop returns -1.
int ZQNet::Wait(short events, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The stop callback wakes the poll below through the eventfd.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    if (m_wake >= 0) {
        int fd = m_wake;
        onStop.emplace(m_stop, std::function<void()>([fd] {
            uint64_t one = 1;
            [[maybe_unused]] auto n = write(fd, &one, sizeof one);
        }));
    }
    for (;;) {
        if (m_stop.stop_requested()) {
            m_cancelled = true;
            return -1;
        }
        // With m_wake at -1, poll is given only the first entry.
        pollfd fds[2] = {{m_socket, events, 0}, {m_wake, POLLIN, 0}};
        int n = poll(fds, m_wake >= 0 ? 2 : 1, RemainingMs(deadline));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (m_stop.stop_requested()) {
            m_cancelled = true;
            return -1;
        }
        if (n == 0)
            return 0;
        // revents also reports POLLERR and POLLHUP, so a failed socket counts as ready; the
        // following send, recv or getsockopt then sees the error.
        if (fds[0].revents != 0)
            return 1;
    }
}

// Handles partial sends by advancing through the buffer. MSG_NOSIGNAL turns a closed peer into an
// EPIPE failure instead of a signal. Each stall waits up to the receive time-out, and a send
// returning 0 fails.
bool ZQNet::SendAll(const char* data, size_t length)
{
    const int timeoutMs = GetServiceTiming().receiveTimeoutMs;
    while (length > 0) {
        ssize_t n = send(m_socket, data, length, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT, timeoutMs) == 1)
            continue;
        return false;
    }
    return true;
}

// Each call starts by closing any previous connection and clearing m_cancelled, so one object can
// send request after request.
int ZQNet::SendRequest(bool post, const std::string& url, const char* body, size_t bodyLength)
{
    const ServiceTiming timing = GetServiceTiming();
    Close();
    m_cancelled = false;
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return kNetNoSocket;

    TNetUrl parts;
    // A lookup that stalls is left behind when the stop fires.
    const int lookup = ParseUrl(url, parts, m_stop);
    if (lookup != 0) {
        Close();
        if (lookup == kNetCancelled) {
            m_cancelled = true;
            return kNetCancelled;
        }
        return kNetBadAddress;
    }
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    char* end = nullptr;
    unsigned long port = std::strtoul(parts.port.c_str(), &end, 10);
    // An empty or bad port text gives port 0, which refuses the connection, as
    // the original's atoi did.
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, parts.hostAddress.c_str(), &addr.sin_addr);

    int flags = fcntl(m_socket, F_GETFL, 0);
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        Close();
        return kNetNonBlocking;
    }
    // The socket stays non-blocking: every later wait is a poll that a stop
    // can cut short.
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            Close();
            return kNetConnectFailed;
        }
        int ready = Wait(POLLOUT, timing.connectTimeoutMs);
        int err = 0;
        socklen_t len = sizeof err;
        if (ready != 1 || getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            // A stop during the connect wait is reported as kNetCancelled, not as a failed
            // connection.
            bool cancelled = m_cancelled;
            Close();
            return cancelled ? kNetCancelled : kNetConnectFailed;
        }
    }

    const std::string text = BuildRequestText(post, parts, bodyLength);
    // The body goes out only for a POST with a non-empty body; a GET ignores body.
    if (!SendAll(text.data(), text.size()) || (post && bodyLength > 0 && !SendAll(body, bodyLength))) {
        bool cancelled = m_cancelled;
        Close();
        return cancelled ? kNetCancelled : kNetSendFailed;
    }

    // One byte per receive, so that not a byte of the body has been taken from
    // the socket when this returns: a caller may read the body itself.
    std::string head;
    head.reserve(kHeadInitial);
    for (;;) {
        char c;
        ssize_t n = recv(m_socket, &c, 1, 0);
        if (n == 1) {
            int state = AppendHeadByte(head, c);
            if (state == 1)
                break;
            if (state < 0) {
                Close();
                return kNetHeadFailed;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLIN, timing.receiveTimeoutMs) == 1)
            continue;
        bool cancelled = m_cancelled;
        Close();
        return cancelled ? kNetCancelled : kNetHeadFailed;
    }
    // The head is kept only on success; every failure path closes, leaving m_head empty, so Status
    // reads 0.
    m_head = std::move(head);
    return kNetOk;
}

// A time-out reaches here as Wait returning 0, which ends in -1 just like an error or a stop.
long ZQNet::Receive(void* buffer, size_t length)
{
    if (m_socket < 0)
        return -1;
    const int timeoutMs = GetServiceTiming().receiveTimeoutMs;
    for (;;) {
        ssize_t n = recv(m_socket, buffer, length, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLIN, timeoutMs) == 1)
            continue;
        return -1;
    }
}

int ZQNet::Request(std::string& answer, bool post, const std::string& url, const std::string& body)
{
    answer.clear();
    int rc = SendRequest(post, url, body.data(), body.size());
    if (rc != kNetOk) {
        Close();
        return rc;
    }
    if (Status() != 200) {
        Close();
        return kNetBadStatus;
    }
    // -1 means no usable Content-Length: the body is then read until the server closes, with no
    // length check.
    const long long announced = ContentLength(m_head);
    long long received = 0;
    char piece[512];
    for (;;) {
        // Reading at most 511 bytes into a zeroed buffer keeps a zero byte after the data.
        std::memset(piece, 0, sizeof piece);
        long n = Receive(piece, sizeof piece - 1);
        if (n == 0)
            break;
        if (n < 0) {
            rc = m_cancelled ? kNetCancelled : kNetBodyFailed;
            break;
        }
        // received counts bytes as they arrived, including those dropped after a zero byte, so the
        // length check uses the bytes actually received.
        received += n;
        // Answers are text: a zero byte ends what this piece contributes.
        answer.append(piece, strnlen(piece, static_cast<size_t>(n)));
    }
    Close();
    // Example: a Content-Length of 1000 with the server closing after 600 bytes gives kNetBodyCut
    // and an empty answer.
    if (rc == kNetOk && announced >= 0 && received < announced)
        rc = kNetBodyCut;
    if (rc != kNetOk)
        answer.clear();
    return rc;
}

// The limit check counts the byte about to be added. Room grows by kHeadGrow each time the head
// fills it. Upper-casing happens only once the blank line is found, which is why callers must pass
// field names in upper case.
int ZQNet::AppendHeadByte(std::string& head, char c)
{
    if (head.size() + 1 >= kHeadLimit)
        return -1;
    if (head.size() + 1 >= head.capacity())
        head.reserve(head.capacity() + kHeadGrow);
    head.push_back(c);
    if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)
        return 0;
    for (char& b : head)
        b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
    return 1;
}

// Example: "HTTP/1.1 404 NOT FOUND" gives 404. "HTTP/1.0 2000" gives 0, because the character
// after three digits must be a blank or a line end. The "HTTP/" test matches because the stored
// head is upper-cased.
int ZQNet::StatusCode(const std::string& head)
{
    // "HTTP/1.x NNN reason": the three digits after the first blank.
    const size_t blank = head.find(' ');
    const size_t eol = head.find_first_of("\r\n");
    if (head.rfind("HTTP/", 0) != 0 || blank == std::string::npos || blank + 4 > head.size() ||
        (eol != std::string::npos && blank > eol))
        return 0;
    int code = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(head[i])))
            return 0;
        code = code * 10 + (head[i] - '0');
    }
    if (blank + 4 < head.size() && head[blank + 4] != ' ' && head[blank + 4] != '\r' && head[blank + 4] != '\n')
        return 0;
    return code;
}

// At most 18 digits keeps n * 10 inside long long. Examples: " 1234\r" gives 1234, while "12a" or
// blanks alone give -1.
long long ZQNet::ContentLength(const std::string& head)
{
    std::string text = HeaderField(head, "CONTENT-LENGTH:");
    if (text == "unknown")
        return -1;
    const size_t from = text.find_first_not_of(" \t");
    const size_t to = text.find_last_not_of(" \t\r");
    if (from == std::string::npos || to - from + 1 > 18)
        return -1;
    long long n = 0;
    for (size_t i = from; i <= to; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// Only failures that come before or at connect are listed; kNetCancelled is left out because a
// stop can also arrive after the request has been sent.
bool ZQNet::NothingSent(int result)
{
    return result == kNetNoSocket || result == kNetBadAddress || result == kNetConnectFailed ||
           result == kNetNonBlocking;
}

std::string ZQNet::GetHeaderField(std::string_view name) const
{
    return HeaderField(m_head, name);
}

// The name is searched anywhere in the head, not only at a line start, and the first match wins.
// Example: "HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 42\r\n\r\n" with "CONTENT-LENGTH:" gives " 42".
std::string ZQNet::HeaderField(const std::string& head, std::string_view name)
{
    const std::string kUnknown = "unknown";
    if (head.empty() || name.empty())
        return kUnknown;
    if (name == "ALL")
        return head;
    auto lineFrom = [&](size_t start) {
        size_t eol = head.find_first_of("\r\n", start);
        return head.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
    };
    // Returns the text from "200 OK" to the end of its line, so the status line "HTTP/1.0 200 OK"
    // gives "200 OK".
    if (name == "CODE") {
        size_t at = head.find("200 OK");
        return at == std::string::npos ? kUnknown : lineFrom(at);
    }
    size_t at = head.find(name);
    if (at == std::string::npos)
        return kUnknown;
    return lineFrom(at + name.size());
}
