/*
 * Tests the plain HTTP/1.0 client: how URLs are split, the exact request text, header lookup after
 * SendRequest, Request reading the body of a 200, status parsing, and the result codes for cut,
 * silent, failed and cancelled exchanges. Each test runs against a loopback server that plays
 * scripted replies. The fixture sets the user agent "UA" and two-second connect and receive
 * limits, and TearDown restores the default timing. SendRequest reads only the head and leaves the
 * body on the socket for Receive, while Request reads the body into the answer string and clears
 * that string on any failure.
 */
#include "service/ZQNet.h"

#include "app/ZQValue.h"
#include "service/ServiceSettings.h"
#include "tests/service/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class ZQNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gValue.mUserAgent = "UA";
        ServiceTiming t;
        t.connectTimeoutMs = 2000;
        t.receiveTimeoutMs = 2000;
        SetServiceTiming(t);
    }
    void TearDown() override { SetServiceTiming(ServiceTiming {}); }
};

TEST_F(ZQNetTest, SplitsAddresses)
{
    struct Case {
        const char* url;
        const char* host;
        const char* port;
        const char* path;
    };
    const Case cases[] = {
        {"http://HOST", "HOST", "80", "/"},
        {"HTTP://host.example:81/a/b?x=1&y=%20", "host.example", "81", "/a/b?x=1&y=%20"},
        {"hTtP://h:8080", "h", "8080", "/"},
        // Only http is a scheme here: the rest parses as a host "https".
        {"https://h/p", "https", "", "//h/p"},
        {"h:1/p", "h", "1", "/p"},
        {"", "", "80", "/"},
    };
    for (const Case& c : cases) {
        TNetUrl u;
        ZQNet::SplitUrl(c.url, u);
        EXPECT_EQ(u.hostName, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.path, c.path) << c.url;
    }
}

TEST_F(ZQNetTest, RequestTextIsByteExact)
{
    TNetUrl u;
    ZQNet::SplitUrl("http://HOST", u);
    // The Host line includes the port even when it is 80, and user-agent is written in lower case
    // with no space after the colon.
    EXPECT_EQ(ZQNet::BuildRequestText(false, u, 0), "GET / HTTP/1.0\r\nHost: HOST:80\r\nuser-agent:UA\r\n\r\n");
    ZQNet::SplitUrl("HTTP://HOST:81/p?q=1", u);
    // A body length adds Content-Length and a form content type; the request shown below has the
    // body bytes right after the blank line.
    EXPECT_EQ(ZQNet::BuildRequestText(true, u, 7),
              "POST /p?q=1 HTTP/1.0\r\nHost: HOST:81\r\nuser-agent:UA\r\n"
              "Content-Length: 7\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n");
}

TEST_F(ZQNetTest, SendsTheTextAndReadsTheAnswer)
{
    LoopbackServer server({Reply::Json("{\"result\":0}")});
    ZQNet net;
    std::string answer;
    // The percent escape in the path is sent as given, not decoded, as the recorded request shows.
    ASSERT_EQ(net.Request(answer, false, server.Base() + "a/b?c=%3D", ""), kNetOk);
    EXPECT_EQ(answer, "{\"result\":0}");
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "GET /a/b?c=%3D HTTP/1.0\r\nHost: " + host + "\r\nuser-agent:UA\r\n\r\n");

    // Content-Length 5 is the byte count of "k=v&x".
    ASSERT_EQ(net.Request(answer, true, server.Base() + "up", "k=v&x"), kNetOk);
    EXPECT_EQ(server.Requests()[1], "POST /up HTTP/1.0\r\nHost: " + host +
                                        "\r\nuser-agent:UA\r\nContent-Length: 5\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n\r\nk=v&x");
}

TEST_F(ZQNetTest, HeadFieldsAndTheBodyLeftOnTheSocket)
{
    LoopbackServer server({Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 5\r\nx-Mixed: Case\r\n\r\nhello")});
    ZQNet net;
    ASSERT_EQ(net.SendRequest(false, server.Base(), nullptr, 0), kNetOk);
    // "CODE" gives the status text only for a 200; any other status gives "unknown".
    EXPECT_EQ(net.GetHeaderField("CODE"), "200 OK");
    // A field lookup takes the upper-cased name with its colon and returns the rest of that line,
    // leading space included, with the value upper-cased too.
    EXPECT_EQ(net.GetHeaderField("CONTENT-LENGTH:"), " 5");
    EXPECT_EQ(net.GetHeaderField("X-MIXED:"), " CASE");
    // A name in its original case finds nothing, because the stored head is upper-cased, so the
    // lookup returns "unknown".
    EXPECT_EQ(net.GetHeaderField("Content-Length:"), "unknown"); // the head is upper-cased
    EXPECT_EQ(net.GetHeaderField("ALL"), "HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 5\r\nX-MIXED: CASE\r\n\r\n");
    // Not a byte of the body was taken with the head.
    char body[16] = {};
    long got = 0, n;
    // Reads until Receive returns zero or less, always leaving one byte of the buffer unused; got
    // is the running byte count.
    while ((n = net.Receive(body + got, sizeof body - 1 - static_cast<size_t>(got))) > 0)
        got += n;
    EXPECT_EQ(std::string(body, static_cast<size_t>(got)), "hello");
}

TEST_F(ZQNetTest, OtherStatusGivesUnknownCode)
{
    LoopbackServer server({Reply::Raw("HTTP/1.0 404 Not Found\r\n\r\n")});
    ZQNet net;
    ASSERT_EQ(net.SendRequest(false, server.Base(), nullptr, 0), kNetOk);
    // SendRequest still returns kNetOk for the 404 head; only the CODE lookup shows that the
    // status is not 200.
    EXPECT_EQ(net.GetHeaderField("CODE"), "unknown");
}

TEST_F(ZQNetTest, AnAnswerIsOnlyTheBodyOfA200)
{
    // A server in trouble with a success text in its body: no answer.
    LoopbackServer server({Reply::Raw("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 12\r\n\r\n{\"result\":0}"),
                           Reply::Raw("HTTP/1.1 200 OK\r\n\r\n{\"result\":0}")});
    ZQNet net;
    std::string answer = "old";
    // A status other than 200 gives kNetBadStatus and clears the answer, even though this body
    // would parse as a success.
    EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetBadStatus);
    EXPECT_EQ(answer, "");
    // An HTTP/1.1 head with no length is accepted, and its body runs to the close.
    EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetOk);
    EXPECT_EQ(answer, "{\"result\":0}");

    const struct {
        const char* head;
        int status;
    } heads[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", 200},
        {"HTTP/1.1 200\r\n\r\n", 200},
        {"HTTP/1.0 500 INTERNAL SERVER ERROR\r\n\r\n", 500},
        {"HTTP/1.0 2000 OK\r\n\r\n", 0},
        {"HTTP/1.0 20\r\n\r\n", 0},
        {"XTTP/1.0 200 OK\r\n\r\n", 0},
        {"HTTP/1.0\r\nX: 200 OK\r\n\r\n", 0}, // "200 OK" is not the status when it is not on the first line
        {"", 0},
    };
    for (const auto& h : heads)
        EXPECT_EQ(ZQNet::StatusCode(h.head), h.status) << h.head;
}

// An answer announced whole and cut off on the way is not an answer: its
// start may well parse ("{\"result\":0" is cut, "{\"result\":0}" of a longer
// body is not).
TEST_F(ZQNetTest, ABodyShorterThanItsContentLengthIsACutAnswer)
{
    const struct {
        const char* raw;
        int rc;
        const char* answer;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n{\"result\":0}", kNetBodyCut, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n{\"result\":0}", kNetOk, "{\"result\":0}"},
        {"HTTP/1.0 200 OK\r\ncontent-length:12 \r\n\r\n{\"result\":0}", kNetOk, "{\"result\":0}"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n", kNetBodyCut, ""},
        // No length said, or one that is no number: the body runs to the close.
        {"HTTP/1.0 200 OK\r\n\r\n{\"result\":0}", kNetOk, "{\"result\":0}"},
        {"HTTP/1.0 200 OK\r\nContent-Length: ab\r\n\r\n{\"result\":0}", kNetOk, "{\"result\":0}"},
    };
    for (const auto& c : cases) {
        LoopbackServer server({Reply::Raw(c.raw)});
        ZQNet net;
        std::string answer = "old";
        EXPECT_EQ(net.Request(answer, false, server.Base(), ""), c.rc) << c.raw;
        EXPECT_EQ(answer, c.answer) << c.raw;
    }
    // A cut body means the request did go out, so NothingSent is false for this code.
    EXPECT_FALSE(ZQNet::NothingSent(kNetBodyCut));
}

TEST_F(ZQNetTest, FailuresGiveTheirCodes)
{
    {
        LoopbackServer server({Reply::Raw("HTTP/1.0 200 OK\r\nContent-Len")});
        ZQNet net;
        std::string answer = "old";
        // A head cut off before its blank line gives kNetHeadFailed, and afterwards no head is
        // kept for lookups.
        EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetHeadFailed);
        EXPECT_EQ(answer, "");
        EXPECT_EQ(net.GetHeaderField("ALL"), "unknown");
    }
    {
        LoopbackServer server({Reply::Close()});
        ZQNet net;
        std::string answer;
        // A close before any byte arrives is also a head failure rather than a connect failure,
        // because the connection itself was made.
        EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetHeadFailed);
    }
    {
        // A port nobody listens on: the server we made is gone.
        int port;
        {
            LoopbackServer gone({Reply::Close()});
            port = gone.Port();
        }
        ZQNet net;
        std::string answer;
        // A port with no listener gives kNetConnectFailed.
        EXPECT_EQ(net.Request(answer, false, "http://127.0.0.1:" + std::to_string(port) + "/", ""), kNetConnectFailed);
    }
    {
        ZQNet net;
        std::string answer;
        // An empty host name fails without asking any name server.
        EXPECT_EQ(net.Request(answer, false, "http://:80/", ""), kNetBadAddress);
    }
}

TEST_F(ZQNetTest, SilentServersAreBoundedByTheReceiveTimeout)
{
    ServiceTiming t = GetServiceTiming();
    // Hold keeps the server silent, so this 150 ms receive limit decides how long each wait lasts.
    t.receiveTimeoutMs = 150;
    SetServiceTiming(t);
    {
        LoopbackServer server({Reply::Hold()});
        ZQNet net;
        std::string answer;
        // No head within the receive limit is reported as kNetHeadFailed, not as a separate
        // timeout code.
        EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetHeadFailed);
    }
    {
        // The head came, the body stalls: a failure, not a short answer.
        LoopbackServer server({Reply::Hold("HTTP/1.0 200 OK\r\n\r\n{\"res")});
        ZQNet net;
        std::string answer;
        // A stalled body gives kNetBodyFailed, unlike kNetBodyCut, which is for a close before the
        // announced length.
        EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetBodyFailed);
    }
}

TEST_F(ZQNetTest, AStopCancelsAWaitAtOnce)
{
    ServiceTiming t = GetServiceTiming();
    // With a one-minute receive limit, only the stop can end the wait within the two-second bound.
    t.receiveTimeoutMs = 60000;
    SetServiceTiming(t);
    LoopbackServer server({Reply::Hold()});
    std::stop_source stop;
    ZQNet net(stop.get_token());
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    // The stop gives kNetCancelled, a code of its own, separate from the failure codes above.
    EXPECT_EQ(net.Request(answer, false, server.Base(), ""), kNetCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
