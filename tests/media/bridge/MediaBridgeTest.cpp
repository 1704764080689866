// Call control's engine seam over SelkaEngine: each operation reaches the
// engine with call control's values, and engine events reach call control's
// callback until Uninit, never after.
#include "../FakeVoiceEngine.h"
#include "media/Conductor.h"
#include "src/sip/MediaBridge.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct BridgeFixture : ::testing::Test {
    BridgeFixture()
    {
        rt.monitor_thread = false;
        // The factory keeps a raw pointer to the fake before handing ownership on, so tests can
        // inspect the fake while the engine owns it.
        rt.factory = [this] {
            auto f = std::make_unique<media_test::FakeVoiceEngine>();
            fake = f.get();
            return std::unique_ptr<voe::VoiceEngine>(std::move(f));
        };
        bridge = MakeMediaBridgeEngine(&rt);
    }
    // bridge was given &rt, so it is released first.
    ~BridgeFixture() override { bridge.reset(); }

    qo_media_engine::ConductorRuntime rt; // events through the media event queue
    media_test::FakeVoiceEngine* fake = nullptr;
    std::unique_ptr<PhoneMediaEngine> bridge;
};

TEST_F(BridgeFixture, OperationsReachTheEngine)
{
    // This callback ignores events, because the test checks only results.
    ASSERT_EQ(0, bridge->RegisterCallback([](int, int, const std::string&) {}));
    ASSERT_EQ(0, bridge->Init());
    std::string version;
    EXPECT_EQ(0, bridge->GetVersion(&version));
    EXPECT_EQ("z_v2.4.1", version);
    EXPECT_TRUE(bridge->IsCodecSupported("g729"));
    EXPECT_TRUE(bridge->IsCodecSupported("PCMU"));
    EXPECT_FALSE(bridge->IsCodecSupported("ILBC"));

    MediaStreamInfo info;
    info.payloadType = 18;
    info.remoteIp = "127.0.0.1";
    info.remoteRtpPort = 40000;
    info.localRtpPort = 7078;
    EXPECT_EQ(0, bridge->SetPlayoutOnStart(1));
    EXPECT_EQ(0, bridge->StartAudio(info));
    // The bridge reports state 3 after StartAudio, 4 after SetState(4), 2 after StopAudio and 0
    // after Uninit.
    EXPECT_EQ(3, bridge->GetState());
    EXPECT_EQ(7078, fake->boundPorts.back()); // the port the call's SDP advertised
    EXPECT_EQ(0, bridge->SetState(4));
    EXPECT_EQ(4, bridge->GetState());
    EXPECT_TRUE(fake->Called("SetConnectStatus"));
    EXPECT_EQ(0, bridge->SendDtmf('#'));
    EXPECT_EQ(11, fake->dtmfEvent);
    EXPECT_EQ(0, bridge->RestartAudio());
    // StopRecord with no recording running answers -2 through the bridge.
    EXPECT_EQ(-2, bridge->StopRecord());
    EXPECT_EQ(0, bridge->StopAudio());
    EXPECT_EQ(2, bridge->GetState());
    // With audio stopped RestartAudio fails, and payload type 97 cannot start audio.
    EXPECT_EQ(-1, bridge->RestartAudio());
    info.payloadType = 97;
    EXPECT_EQ(-1, bridge->StartAudio(info));
    EXPECT_EQ(0, bridge->Uninit());
    EXPECT_EQ(0, bridge->GetState());
}

TEST_F(BridgeFixture, EventsReachCallControlUntilUninit)
{
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> seen;
    ASSERT_EQ(0, bridge->RegisterCallback([&](int category, int code, const std::string& text) {
        std::lock_guard l(lock);
        seen.push_back(std::to_string(category) + "/" + std::to_string(code) + " " + text);
        cv.notify_all();
    }));
    ASSERT_EQ(0, bridge->Init());
    // A receive-packet code passed to CallbackOnError reaches call control as category 4, code 10,
    // with the text checked below.
    rt.Current()->CallbackOnError(0, voe::kVoeReceivePacketReceived);
    {
        std::unique_lock l(lock);
        // Events arrive on another thread, so the test waits up to a scaled two seconds for the
        // first one.
        ASSERT_TRUE(cv.wait_for(l, tarvo_test::Scaled(2s), [&] { return !seen.empty(); }));
        EXPECT_EQ("4/10 Channel[0]RTP recevied!!!\n", seen[0]);
    }
    for (int i = 0; i < 5; ++i) rt.Current()->CallbackOnError(0, voe::kVoeReceivePacketReceived);
    bridge->Uninit(); // what is still queued goes with the queue
    size_t atUninit;
    {
        std::lock_guard l(lock);
        atUninit = seen.size();
    }
    // Fewer than all six events have arrived by the time Uninit returns.
    EXPECT_LT(atUninit, 6u);
    // The quarter-second wait shows that nothing queued before Uninit is delivered afterwards.
    std::this_thread::sleep_for(250ms);
    std::lock_guard l(lock);
    EXPECT_EQ(atUninit, seen.size());
}

} // namespace
