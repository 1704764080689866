// Server detection against echo servers on loopback: ranking by echoes, then
// largest delay, then total time; replies from unprobed addresses never count.
#include "src/sip/SipProbe.h"
#include "src/sip/ZQDetect.h"
#include "src/sip/zqphone.h"

#include "app/ZQValue.h"
#include "tests/src/sip/phone/UdpEchoServer.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

using tarvo_test::BindLoopback;
using tarvo_test::EchoServer;
using tarvo_test::PortOf;

// Only the three fields that the ranking reads are set.
TSipServer Candidate(int replies, int maxRtt, int total)
{
    TSipServer s;
    s.replies = replies;
    s.max_rtt_ms = maxRtt;
    s.total_ms = total;
    return s;
}

// Worked cases: an empty list gives -1, and two candidates with no echoes give the first. With 5
// echoes against 4, the 5 wins despite 90 ms against 10. Equal echoes go to the smaller max delay,
// 40 against 90. Equal echoes and delay go to the shorter total, 1300 against 1700. A full tie
// keeps the earlier index.
TEST(ZQDetectRanking, MostEchoesThenSmallestDelayThenShortestRun)
{
    EXPECT_EQ(ZQDetectSelectBest({}), -1);
    EXPECT_EQ(ZQDetectSelectBest({Candidate(0, 0, 9000), Candidate(0, 0, 9000)}), 0);
    EXPECT_EQ(ZQDetectSelectBest({Candidate(4, 10, 1300), Candidate(5, 90, 1700)}), 1);
    EXPECT_EQ(ZQDetectSelectBest({Candidate(5, 90, 1300), Candidate(5, 40, 1700)}), 1);
    EXPECT_EQ(ZQDetectSelectBest({Candidate(5, 40, 1700), Candidate(5, 40, 1300)}), 1);
    EXPECT_EQ(ZQDetectSelectBest({Candidate(5, 40, 1300), Candidate(5, 40, 1300)}), 0);
}

// Counts as an echo with or without the trailing NUL. It is refused when a character is changed,
// when a character is added, when the text was built for port 5061, or when the reply comes from
// port 5061.
TEST(SipProbe, CountsOnlyExactEchoesFromTheProbedAddress)
{
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &from.sin_addr);
    from.sin_port = htons(5060);
    std::string text = SipProbeText("127.0.0.1", 5060);
    EXPECT_EQ(text, "pong from zq softphone to 127.0.0.1:5060");
    EXPECT_TRUE(SipProbeIsEcho(text.c_str(), text.size() + 1, from, "127.0.0.1", 5060));
    EXPECT_TRUE(SipProbeIsEcho(text.c_str(), text.size(), from, "127.0.0.1", 5060));
    std::string changed = text;
    changed[3] = 'x';
    EXPECT_FALSE(SipProbeIsEcho(changed.c_str(), changed.size() + 1, from, "127.0.0.1", 5060));
    std::string longer = text + "0";
    EXPECT_FALSE(SipProbeIsEcho(longer.c_str(), longer.size(), from, "127.0.0.1", 5060));
    EXPECT_FALSE(SipProbeIsEcho(text.c_str(), text.size() + 1, from, "127.0.0.1", 5061));  // other server's text
    from.sin_port = htons(5061);
    EXPECT_FALSE(SipProbeIsEcho(text.c_str(), text.size() + 1, from, "127.0.0.1", 5060));  // from elsewhere
}

// Five probes per port with a 250 ms reply time-out and 20 ms gaps keep each run short. The notify
// hook stores each posted value under the lock and wakes WaitResult.
class Detection : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing.probes = 5;
        timing.replyTimeoutMs = 250;
        timing.gapMs = 20;
        timing.listWaitMs = 20;
        detector.SetTiming(timing);
        detector.SetNotify([this](LPARAM l) {
            std::lock_guard<std::mutex> g(lock);
            results.push_back(l);
            cv.notify_all();
        });
    }
    bool WaitResult(size_t n = 1)
    {
        std::unique_lock<std::mutex> l(lock);
        return cv.wait_for(l, tarvo_test::Scaled(std::chrono::seconds(10)), [&] { return results.size() >= n; });
    }
    ZQDetectTiming timing;
    ZQDetect detector;
    std::mutex lock;
    std::condition_variable cv;
    std::vector<LPARAM> results;
};

TEST_F(Detection, PicksTheServerThatEchoesMostThenFastest)
{
    EchoServer slowFull(60);         // 5 echoes, ~60 ms each
    EchoServer fastLossy(0, 1);      // 4 echoes, fast
    EchoServer fastFull(0);          // 5 echoes, fast: the winner
    EchoServer stranger(0, 0, true); // exact echoes, but from another port
    // Answers at once, but with one bit changed.
    EchoServer mangled(0, 0, false, true);
    // The address is listed twice and probed once per port.
    gValue.mSipServers.Set({{"127.0.0.1", "127.0.0.1"},
                            {slowFull.Port(), fastLossy.Port(), fastFull.Port(), stranger.Port(), mangled.Port()}});
    // Clearing the best server first means the value checked at the end comes from this run.
    gValue.mBest.Set({});
    detector.Start(nullptr);
    ASSERT_TRUE(WaitResult());
    EXPECT_EQ(results[0], 0);
    auto c = detector.Candidates();
    // There are five candidates, one per port, although the address is listed twice.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].replies, 5);
    EXPECT_GE(c[0].max_rtt_ms, 50);
    EXPECT_EQ(c[1].replies, 4);
    EXPECT_EQ(c[2].replies, 5);
    EXPECT_EQ(c[3].replies, 0);
    EXPECT_EQ(c[4].replies, 0);
    // The stranger received all 5 probes, yet none of its spoofed replies counted.
    EXPECT_EQ(stranger.Received(), 5);
    // slowFull and fastFull both have 5 echoes, and fastFull's smaller max delay picks index 2.
    EXPECT_EQ(detector.BestIndex(), 2);
    TBestServer best = gValue.mBest.Get();
    EXPECT_EQ(best.mBestIp, "127.0.0.1");
    EXPECT_EQ(best.mBestPort, fastFull.Port());
}

TEST_F(Detection, NobodyAnswersStillPostsTheFirstAndStopIsBounded)
{
    // This socket is bound but never read, so every probe to it goes unanswered.
    int silent = BindLoopback();
    gValue.mSipServers.Set({{"127.0.0.1"}, {PortOf(silent), PortOf(silent)}});
    detector.Start(nullptr);
    ASSERT_TRUE(WaitResult());
    // With no echoes anywhere, the tie rule picks index 0, and a result is still posted.
    EXPECT_EQ(detector.BestIndex(), 0);
    // A second start while nothing runs, then a stop in the middle of it.
    detector.Start(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    // The stop lands while probes are waiting out their 250 ms time-outs, and it must still return
    // within 1 s.
    detector.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    close(silent);
}

TEST_F(Detection, NoPortsEndsWithoutAMessage)
{
    // An empty port list gives no candidates, and no result is posted within 200 ms.
    gValue.mSipServers.Set({{"127.0.0.1"}, {}});
    detector.Start(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    detector.Stop();
    EXPECT_TRUE(results.empty());
}

// The facade's own probe: a stranger's faster echo of another server's probe
// text cannot pick the server the phone registers with.
TEST(PhoneProbe, RegistersWithTheFirstServerThatEchoesItsOwnProbe)
{
    // The stranger replies at once from another socket. The real server echoes from its own port
    // after 80 ms.
    EchoServer stranger(0, 0, true);
    EchoServer real(80);
    gValue.mSipServers.Set({{"127.0.0.1"}, {stranger.Port(), real.Port()}});
    gValue.mBest.Set({});
    zqphone_set_probe_timing({100, 20});
    ASSERT_EQ(zqphone_register("", "1001", "pw", nullptr), 0);
    TBestServer best;
    // Checks every 10 ms for up to 200 rounds, scaled by TimeScale, until some port is stored.
    for (int i = 0; i < 200 * tarvo_test::TimeScale() && best.mBestPort == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        best = gValue.mBest.Get();
    }
    EXPECT_EQ(best.mBestPort, real.Port());
    EXPECT_EQ(best.mBestIp, "127.0.0.1");
    // Shuts down the facade that the register call above started.
    zqphone_uninit();
}

} // namespace
