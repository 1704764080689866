// The program's own HTTP/1.0 client over a plain TCP socket. Stands in for
// the Winsock client of the same name: one request per connection, the head
// read byte by byte up to the blank line, the body read until the server
// closes.
//
// Beyond the Winsock original: names are resolved with getaddrinfo (thread
// safe), waits use poll, sends never raise SIGPIPE, every wait for the server
// (connection, head, body) is bounded (ServiceSettings.h), and a stop_token
// given at construction cancels any wait at once.
//
// One object serves one thread at a time.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

// Results of ZQNet::SendRequest and ZQNet::Request.
enum ZQNetResult {
    kNetOk = 0,             // head read completely (SendRequest) or answer read (Request)
    kNetNoLibrary = 1,      // kept for its number: the socket library needs no start here
    kNetNoSocket = 2,       // no TCP socket could be created
    kNetBadAddress = 3,     // the address cannot be parsed or its host not resolved
    kNetSendFailed = 5,     // sending the request text or the body failed
    kNetHeadFailed = 6,     // the head cannot be read to its end (closed, timed out, too long)
    kNetConnectFailed = 7,  // no connection within the connect time-out
    kNetNonBlocking = 8,    // the socket cannot be switched to non-blocking mode
    kNetBlocking = 9,       // kept for its number: the socket stays non-blocking here
    kNetBodyFailed = 10,    // the body stopped arriving before the server closed (time-out)
    kNetCancelled = 11,     // the stop_token fired
    kNetBadStatus = 12,     // Request: the answer's status is not 200 (its body is not the answer)
    kNetBodyCut = 13,       // Request: the server closed before the body's Content-Length had come
};

// The parts of a URL as ZQNet::ParseUrl finds them.
struct TNetUrl {
    std::string hostAddress; // dotted IPv4 text of the first address found
    std::string port;        // port text, "80" when none was given
    std::string hostName;    // host as written
    std::string path;        // from the first '/' on, "/" when none
};

class ZQNet {
public:
    explicit ZQNet(std::stop_token stop = {});
    ~ZQNet();
    ZQNet(const ZQNet&) = delete;
    ZQNet& operator=(const ZQNet&) = delete;

    // Connects, sends the request text (and the body when posting) and reads
    // the head. The socket stays open for the body: Request reads it, a
    // caller that wants it as bytes reads it itself through Receive.
    int SendRequest(bool post, const std::string& url, const char* body, size_t bodyLength);
    // SendRequest, then the body into answer (each received piece up to its
    // first zero byte: answers are text); closes the connection. A status
    // other than 200 is kNetBadStatus, with no answer: a server in trouble
    // may send any body along, a success text included. A body shorter than
    // the head's Content-Length is kNetBodyCut, with no answer: the start of
    // an answer is not an answer. With no Content-Length the body runs until
    // the server closes.
    int Request(std::string& answer, bool post, const std::string& url, const std::string& body);

    // A field of the head read by SendRequest (which upper-cases it): "ALL" the
    // whole head; "CODE" "200 OK" when the head holds it; any other name (upper
    // case, with its colon, e.g. "CONTENT-LENGTH:") the rest of its first line
    // after the name, leading blanks kept. "unknown" when not found.
    std::string GetHeaderField(std::string_view name) const;

    // Up to length bytes of the body after SendRequest: the count, 0 when the
    // server has closed, -1 on a failure, time-out or stop.
    long Receive(void* buffer, size_t length);
    void Close();

    // Splits the URL and resolves its host: 0, else a non-zero error code.
    static int ParseUrl(std::string_view url, TNetUrl& out);
    // The same; a stop abandons a lookup that stalls (kNetCancelled).
    static int ParseUrl(std::string_view url, TNetUrl& out, std::stop_token stop);
    // The split alone: scheme "http://" (any case) skipped, path, port, host
    // name; hostAddress stays empty.
    static void SplitUrl(std::string_view url, TNetUrl& out);
    // The exact request text SendRequest sends (for tests and the bench).
    static std::string BuildRequestText(bool post, const TNetUrl& url, size_t bodyLength);

    // The head parser, apart from the socket. AppendHeadByte adds one byte:
    // 1 when the head just ended with its blank line (it is then upper-cased),
    // -1 when it would pass kHeadLimit, else 0. HeaderField reads a complete head.
    static int AppendHeadByte(std::string& head, char c);
    static std::string HeaderField(const std::string& head, std::string_view name);
    // The status number of a head's first line ("HTTP/1.0 200 OK" gives 200), 0 when it has none.
    static int StatusCode(const std::string& head);
    // StatusCode of the head read by SendRequest: the one reader of the
    // status for every answer (API requests and downloads alike).
    int Status() const { return StatusCode(m_head); }
    // True for a result that came before any byte of the request left: asking
    // again cannot repeat what the server has done.
    static bool NothingSent(int result);

    // The head's Content-Length as a byte count, -1 when it has none or the
    // value is not a plain decimal number.
    static long long ContentLength(const std::string& head);

    static constexpr size_t kHeadInitial = 20480;   // bytes first reserved for the head
    static constexpr size_t kHeadGrow = 512;        // bytes added whenever the head fills its room
    static constexpr size_t kHeadLimit = 16777216;  // bytes: a longer head fails

private:
    // Waits until the socket is ready for events; 1 ready, 0 time-out, -1 error or stop.
    int Wait(short events, int timeoutMs);
    bool SendAll(const char* data, size_t length);

    std::stop_token m_stop;  // cancels every wait
    int m_socket = -1;       // TCP socket of the current request, -1 when none
    int m_wake = -1;         // eventfd written when m_stop fires
    std::string m_head;      // upper-cased head of the last request; empty when none
    bool m_cancelled = false;
};
