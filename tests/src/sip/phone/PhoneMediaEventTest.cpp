// The media engine's events through the phone API: each category becomes its
// phone event (or only a log line), in order; an RTP single pass with code 9
// restarts the call's audio before its event is queued, any other code only
// queues it; a failure text reaches the log callback split at its colon.
#include "src/sip/RecordingMediaEngine.h"
#include "src/sip/Zuv.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Seen {
    std::string what;          // "state 9/5" or "log summary|detail|level"
    bool restartedBefore;      // the engine had restarted the audio when it arrived
};

std::mutex g_lock;
std::condition_variable g_cv;
std::vector<Seen> g_seen;
RecordingMediaEngine* g_engine = nullptr;

bool RestartedYet()
{
    auto calls = g_engine->Calls();
    return std::find(calls.begin(), calls.end(), "RestartAudio") != calls.end();
}

void Note(std::string what)
{
    bool restarted = RestartedYet();
    {
        std::lock_guard<std::mutex> l(g_lock);
        g_seen.push_back({std::move(what), restarted});
    }
    g_cv.notify_all();
}

int OnState(int event, int, const char*, int code)
{
    Note("state " + std::to_string(event) + "/" + std::to_string(code));
    return 0;
}

void OnLog(const char* summary, char* detail, int level)
{
    Note(std::string("log ") + summary + "|" + detail + "|" + std::to_string(level));
}

class PhoneMediaEvents : public ::testing::Test {
protected:
    RecordingMediaEngine engine;

    void SetUp() override
    {
        g_engine = &engine;
        g_seen.clear();
        ZuvNetwork net;
        net.localIp = "127.0.0.1";
        net.sipPort = 0;
        net.loopbackOnly = true;
        Zuv_set_network(net);
        ASSERT_EQ(Zuv_load_media_engine(&engine), 0);
        ASSERT_EQ(Zuv_callback_register(OnState), 0);
        ASSERT_EQ(Zuv_log_callback_register(OnLog), 0);
        ASSERT_EQ(Zuv_init(0, "windows", "tarvo", "1.0.0"), 0);
        // The core's own "Ready" comes first; the cases start after it.
        ASSERT_TRUE(WaitFor(1));
        g_seen.clear();
    }

    void TearDown() override
    {
        Zuv_uninit();
        Zuv_unload_media_engine();
        g_engine = nullptr;
    }

    static bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> l(g_lock);
        return g_cv.wait_for(l, tarvo_test::Scaled(std::chrono::seconds(10)), [&] { return g_seen.size() >= count; });
    }
    static std::vector<Seen> Taken()
    {
        std::lock_guard<std::mutex> l(g_lock);
        return g_seen;
    }
};

TEST_F(PhoneMediaEvents, EachCategoryBecomesItsEventAndCodeNineRestartsTheAudioFirst)
{
    struct Case {
        int category, code;
        const char* text;
        const char* delivered; // what reaches the application; "" for nothing
        bool restarts;
    };
    const Case cases[] = {
        {2, 5, "Channel[0]RTP singlepass", "state 9/5", false},
        {1, 6, "uplink singlepass:maybe network problem\n", "state 8/6", false},
        {3, 2, "uplink_Lostrate=9 dnlink_Lostrate=20 rttMs=80", "state 7/2", false},
        // First packets with no call up (none is placed here) are no call's
        // progress: they reach nobody (the sink's own test has them in a call).
        {4, 10, "Channel[0]RTP recevied!!!\n", "", false},
        {6, 13, "start play out fail:failed to start playout", "log start play out fail|failed to start playout|4", false},
        {6, 13, "audio device fail:audio device initialization fail",
         "log audio device fail|audio device initialization fail|4", false},
        {5, 1, "an unknown category", "", false},
        {2, 9, "Channel[0]RTP singlepass, try to restart udp port!!!\n", "state 9/9", true},
    };
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.code));
        engine.Emit(c.category, c.code, c.text);
        // The restart runs on the engine's event thread, before the event is queued.
        EXPECT_EQ(c.restarts, RestartedYet());
        if (!*c.delivered)
            continue;
        ++expected;
        ASSERT_TRUE(WaitFor(expected));
        const Seen got = Taken()[expected - 1];
        EXPECT_EQ(c.delivered, got.what);
        EXPECT_EQ(c.restarts, got.restartedBefore) << "the restart comes before the event reaches the application";
    }
    auto calls = engine.Calls();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "RestartAudio"));
    // Nothing else was delivered (the unknown category only logs).
    EXPECT_EQ(expected, Taken().size());
}

} // namespace
