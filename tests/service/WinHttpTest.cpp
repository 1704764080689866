/*
 * Tests the HTTP client class against a local loopback server that plays scripted replies and
 * records each raw request it receives. The fixture sets the user agent and two-second connect and
 * total limits, and restores default timing afterwards, since SetServiceTiming changes state that
 * every later test reads. The tests cover the request head lines, that redirects are not followed,
 * how each kind of failure maps to a result code, and that a stop token cuts a held exchange
 * short.
 */
#include "service/WinHttp.h"

#include "app/ZQValue.h"
#include "service/ServiceSettings.h"
#include "tests/service/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class WinHttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gValue.mUserAgent = "UA/1";
        ServiceTiming t;
        t.httpsConnectTimeoutMs = 2000;
        t.httpsTotalTimeoutMs = 2000;
        SetServiceTiming(t);
    }
    void TearDown() override { SetServiceTiming(ServiceTiming {}); }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        // Searching again from at + 1 also counts overlapping matches; for example, "aa" is found
        // twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(WinHttpTest, SendsThePresetLineAndOneUserAgentLine)
{
    LoopbackServer server({Reply::Json(R"({"result":0})")});
    // A new object on each pass, so the second request cannot reuse header lines left behind by
    // the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        WinHttp http;
        ASSERT_EQ(http.Request(server.Base() + "tarvo/x?a=1", false), kHttpsOk);
        EXPECT_EQ(http.Answer(), R"({"result":0})");
    }
    for (const std::string& req : server.Requests()) {
        EXPECT_EQ(req.rfind("GET /tarvo/x?a=1 HTTP/1.1\r\n", 0), 0u) << req;
        // Framed by CRLF on both sides, so only a whole header line counts, not text inside
        // another line.
        EXPECT_EQ(Count(req, std::string("\r\n") + WinHttp::kPresetHeaders + "\r\n"), 1u) << req;
        EXPECT_EQ(Count(req, "\r\nuser-agent:UA/1\r\n"), 1u) << req;
        // The search is case-sensitive: "ser-Agent" finds a "User-Agent" line but not the client's
        // own "user-agent:" line.
        EXPECT_EQ(Count(req, "ser-Agent"), 0u) << req; // no second agent line of the library's
        EXPECT_EQ(Count(req, "\r\nAccept:"), 0u) << req;
    }
}

TEST_F(WinHttpTest, RedirectsAreNotFollowed)
{
    LoopbackServer server({Reply::Raw("HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 5\r\n\r\nmoved"),
                           Reply::Json(R"({"result":0})")});
    WinHttp http;
    // Not followed, and a redirect is no answer.
    ASSERT_EQ(http.Request(server.Base() + "a", false), kHttpsBadStatus);
    EXPECT_EQ(http.Answer(), "");
    // Only one connection was made, so the second scripted reply was never fetched.
    EXPECT_EQ(server.Connections(), 1u);
}

TEST_F(WinHttpTest, ResultCodes)
{
    WinHttp http;
    EXPECT_EQ(http.Request("no address", false), kHttpsBadAddress);
    EXPECT_EQ(http.Request("ftp://127.0.0.1/", false), kHttpsBadAddress);
    {
        // Answered nothing within the overall limit: 4, retried by the caller.
        ServiceTiming t = GetServiceTiming();
        // Hold keeps the connection open without answering, so this 200 ms overall limit, not the
        // connect limit, ends the exchange.
        t.httpsTotalTimeoutMs = 200;
        SetServiceTiming(t);
        LoopbackServer server({Reply::Hold()});
        EXPECT_EQ(http.Request(server.Base(), false), kHttpsTimeout);
        EXPECT_EQ(http.Answer(), "");
    }
    // A connection lost before a whole answer is a failed attempt, never an
    // exchange that ran to its end: the caller retries it.
    struct Lost {
        const char* what;
        Reply reply;
    };
    for (const Lost& c : {Lost {"closed without a byte", Reply::Close()},
                          Lost {"closed inside the head", Reply::Raw("HTTP/1.0 200 OK\r\nContent-Le")},
                          Lost {"closed inside the body",
                                Reply::Raw("HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n{\"result\":0")}}) {
        LoopbackServer server({c.reply});
        EXPECT_EQ(http.Request(server.Base(), false), kHttpsException) << c.what;
        EXPECT_EQ(http.Answer(), "") << c.what;
        // For every lost-connection case the error text must be non-empty, even though the answer
        // is cleared.
        EXPECT_NE(http.ErrorText(), "") << c.what;
    }
    {
        // Nobody listens on the port any more.
        int port;
        {
            // The server is destroyed at the inner closing brace, so its port no longer has a
            // listener when the request is made.
            LoopbackServer gone({Reply::Close()});
            port = gone.Port();
        }
        EXPECT_EQ(http.Request("http://127.0.0.1:" + std::to_string(port) + "/", false), kHttpsException);
    }
}

TEST_F(WinHttpTest, AStopEndsTheExchange)
{
    ServiceTiming t = GetServiceTiming();
    // With a one-minute limit, only the stop can end the exchange within the two-second bound
    // checked below.
    t.httpsTotalTimeoutMs = 60000;
    SetServiceTiming(t);
    LoopbackServer server({Reply::Hold()});
    std::stop_source stop;
    WinHttp http(stop.get_token());
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    // Any result other than success is accepted here; the timing bound on the next line is the
    // real check.
    EXPECT_NE(http.Request(server.Base(), false), kHttpsOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
