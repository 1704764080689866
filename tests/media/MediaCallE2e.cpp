// A call with voice end to end: the phone (call control over the media
// bridge and the real engine) calls the operator double's far end through its
// relay and kamailio; the far end answers 183 with SDP, then 200, and echoes
// RTP. The engine starts on the early media, the microphone's 1 kHz tone
// comes back, is recorded from the playout, and the hang-up stops the stream.
#include "media/Conductor.h"
#include "media/SelkaEngine.h"
#include "media/voe/FileAudioDevice.h"
#include "src/sip/MediaBridge.h"
#include "src/sip/Zuv.h"
#include "src/sip/zqphone.h"
#include "voe/VoeTestUtil.h"

#include "app/ZQValue.h"
#include "platform/Paths.h"
#include "tests/OperatorDouble.h"
#include "tests/TempDir.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct UiLog {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<int> codes;
    bool Wait(int code, int ms = 15000)
    {
        std::unique_lock l(lock);
        return cv.wait_for(l, tarvo_test::Scaled(std::chrono::milliseconds(ms)),
                           [&] { return std::find(codes.begin(), codes.end(), code) != codes.end(); });
    }
    std::string Dump()
    {
        std::lock_guard l(lock);
        std::string s;
        for (int c : codes) s += std::to_string(c) + " ";
        return s;
    }
};

UiLog g_ui;

int OnUi(int, int code, const char*)
{
    {
        std::lock_guard l(g_ui.lock);
        g_ui.codes.push_back(code);
    }
    g_ui.cv.notify_all();
    return 0;
}

using tarvo_test::OperatorDouble;

TEST(MediaCallEndToEnd, EarlyMediaEchoIsHeardAndHangUpStopsTheStream)
{
    OperatorDouble d({.ttlSeconds = 120, .sipPeers = true});
    ASSERT_TRUE(d.Start()) << d.Log();
    int relay = d.State()["ports"]["sip_relay"].asInt();
    std::string uid = d.State()["account"]["uid"].asString();
    std::string password = d.State()["account"]["password"].asString();

    // The engine on a file device: a 1 kHz tone into the microphone, and this
    // thread as the device's 10 ms clock.
    qo_media_engine::ConductorRuntime rt;
    std::atomic<voe::FileAudioDevice*> device{nullptr};
    rt.factory = [&] {
        auto dev = std::make_unique<voe::FileAudioDevice>("", "");
        dev->SetInputSamples(voe_test::Tone(1000, 8000, 8000 * 60));
        device = dev.get();
        voe::EngineOptions opt;
        opt.device = std::move(dev);
        return voe::VoiceEngine::Create(std::move(opt));
    };
    std::atomic<bool> clockRuns{true};
    std::thread clock([&] {
        auto next = std::chrono::steady_clock::now();
        while (clockRuns) {
            next += 10ms;
            if (voe::FileAudioDevice* dev = device.load()) dev->Pump(1);
            std::this_thread::sleep_until(next);
        }
    });
    zqphone_set_engine_factory([&rt] { return MakeMediaBridgeEngine(&rt); });

    ZuvNetwork net;
    net.localIp = "127.0.0.1";
    net.sipPort = 0;
    net.loopbackOnly = true;
    Zuv_set_network(net);
    char version[64] = {};
    ASSERT_EQ(0, zqphone_init("tarvo", "1.0.0", version));
    qo_media_engine::MediaEngineInterface* engine = MediaBridgeEngineOf(zqphone_engine());
    ASSERT_NE(nullptr, engine);

    gValue.mBest.Set(TBestServer{"127.0.0.1", relay});
    ASSERT_EQ(0, zqphone_register("127.0.0.1", uid.c_str(), password.c_str(), OnUi));
    ASSERT_TRUE(g_ui.Wait(PHONE_REG_OK)) << g_ui.Dump();

    ASSERT_EQ(0, zqphone_call("13800000009"));
    ASSERT_TRUE(g_ui.Wait(PHONE_CALL_PROGRESS)) << g_ui.Dump();
    // Early media: the stream runs before the answer.
    for (int i = 0; i < 300 * tarvo_test::TimeScale() && engine->GetState() != 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(engine->HasChannel());
    EXPECT_EQ(3, engine->GetState());
    ASSERT_TRUE(g_ui.Wait(PHONE_CALL_ANSWERED)) << g_ui.Dump();
    // The answer restarts the stream with the answer's description.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(engine->HasChannel());
    // ...and leaves it connected, where its one-way-audio and RTP time-out checks run.
    EXPECT_EQ(4, engine->GetState());
    tarvo_test::TempDir dir;
    std::string wav = dir.File("playout.wav");
    EXPECT_EQ(0, engine->StartRecord(wav.c_str(), 2));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(0, engine->StopRecord());

    EXPECT_EQ(0, Zuv_hangup_call());
    ASSERT_TRUE(g_ui.Wait(PHONE_HANGUP_LOCAL)) << g_ui.Dump();
    for (int i = 0; i < 100 * tarvo_test::TimeScale() && engine->HasChannel(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(engine->HasChannel());
    EXPECT_EQ(2, engine->GetState());

    // The device belongs to the engine, which zqphone_uninit frees: the clock stops first.
    clockRuns = false;
    clock.join();
    EXPECT_EQ(0, zqphone_uninit());

    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(wav, bytes));
    ASSERT_GT(bytes.size(), 44u + 2 * 8192u);
    const auto* s = reinterpret_cast<const int16_t*>(bytes.data() + 44);
    size_t n = (bytes.size() - 44) / 2;
    const int16_t* block = s + n - 4096 - 800; // the last half second before the stop
    double tone = voe_test::PowerAt(block, 4096, 1000);
    double beside = voe_test::PowerAt(block, 4096, 700) + voe_test::PowerAt(block, 4096, 1300);
    // Heard: far above silence. On a loaded machine some frames of the echo
    // arrive late and are concealed, so the level is not held to the tone's.
    EXPECT_GT(voe_test::Rms(block, 4096), 200.0);
    EXPECT_GT(tone, 30 * beside);
}

} // namespace
