// The Conductor over the real voice engine on a file device (the test is the
// clock: one Pump is 10 ms), with the far end on 127.0.0.1: liveness notices,
// packet mode on the wire, a recorded call, and the races the stream lock
// and the tear-down order exist for.
#include "ConductorFixture.h"
#include "tests/TempDir.h"
#include "voe/VoeTestUtil.h"

#include "media/MediaEventQueue.h"
#include "platform/Paths.h"
#include "tests/TimeScale.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace media_test {
namespace {

using namespace qo_media_engine;

class RealEngine : public ConductorFixture {
protected:
    RealEngine()
    {
        rt.factory = [this] {
            auto dev = std::make_unique<voe::FileAudioDevice>("", "");
            device = dev.get();
            voe::EngineOptions opt;
            opt.device = std::move(dev);
            return voe::VoiceEngine::Create(std::move(opt));
        };
    }

    int StartTo(int pt, int farPort, bool noDtx = false)
    {
        if (!rt.Current()) EXPECT_EQ(0, engine->Init());
        MediaStreamInfo info;
        info.payload_type = pt;
        std::strcpy(info.remote_ip, "127.0.0.1");
        info.remote_rtp_port = farPort;
        info.no_dtx = noDtx ? 1 : 0;
        engine->SetPlayoutOnStart(1);
        return engine->StartAudio(&info);
    }

    int LocalPort()
    {
        int port = 0;
        C().Voice().Base().GetLocalReceiver(C().Channel(), port);
        return port;
    }

    voe::FileAudioDevice* device = nullptr; // owned by the Conductor's voice engine
};

TEST_F(RealEngine, SilenceRestartTimeOutAndPacketsAgain)
{
    voe_test::Side far;
    ASSERT_EQ(0, StartTo(0, far.port));
    far.engine->Base().SetSendDestination(far.channel, LocalPort(), "127.0.0.1");
    ASSERT_TRUE(far.engine->Codec().SetSendCodec(far.channel, voe_test::Row(0)) == 0);
    RtpSettings rtp{5, 0};
    engine->SetMediaConfig(nullptr, nullptr, nullptr, &rtp);
    C().MonitorTick(); // applies the 5 s time-out
    engine->SetState(4);
    ClearEvents();

    const Event singlepass{2, 9, "Channel[0]RTP singlepass, try to restart udp port!!!\n"};
    int frames = 0;
    while (EventsOf(2).empty() && frames < 400) {
        device->Pump(1);
        ++frames;
    }
    EXPECT_GE(frames, 300);
    EXPECT_LE(frames, 320);
    EXPECT_EQ(std::vector<Event>{singlepass}, EventsOf(2));

    // The far end talks: the twelfth packet is announced once.
    far.device->SetInputSamples(voe_test::Tone(1000, 8000, 8000 * 2));
    far.engine->Base().StartSend(far.channel);
    for (int i = 0; i < 100; ++i) {
        far.device->Pump(1);
        device->Pump(1);
    }
    EXPECT_EQ((std::vector<Event>{{4, 10, "Channel[0]RTP recevied!!!\n"}}), EventsOf(4));

    // Silence until the time-out: one-way audio again, then (0, 3).
    far.engine->Base().StopSend(far.channel);
    ClearEvents();
    frames = 0;
    while (EventsOf(0).empty() && frames < 700) {
        device->Pump(1);
        ++frames;
    }
    EXPECT_EQ((std::vector<Event>{{0, 3, "Channel[0]RTP timeout!!!\n"}}), EventsOf(0));
    EXPECT_GE(frames, 500);
    EXPECT_LE(frames, 520);
    EXPECT_EQ(std::vector<Event>{singlepass}, EventsOf(2));
}

TEST_F(RealEngine, NoLivenessNoticesBeforeTheCallIsConnected)
{
    voe_test::Side far;
    ASSERT_EQ(0, StartTo(0, far.port));
    RtpSettings rtp{5, 0};
    engine->SetMediaConfig(nullptr, nullptr, nullptr, &rtp);
    C().MonitorTick();
    ClearEvents();
    for (int i = 0; i < 600; ++i) device->Pump(1);
    EXPECT_TRUE(EventsOf(0).empty());
    EXPECT_TRUE(EventsOf(2).empty());
}

// A plain UDP socket on 127.0.0.1 that collects what arrives.
struct Catcher {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int port = 0;
    Catcher()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        timeval tv{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Catcher() { close(fd); }
    std::vector<std::vector<uint8_t>> Drain()
    {
        std::vector<std::vector<uint8_t>> out;
        uint8_t buf[1500];
        for (int i = 0; i < 1000; ++i) {
            ssize_t n = recv(fd, buf, sizeof buf, i ? MSG_DONTWAIT : 0);
            if (n <= 0) break;
            out.emplace_back(buf, buf + n);
        }
        return out;
    }
};

// The far end of a media relay or an echo service: it answers every packet
// it gets to the packet's source, and only those.
struct Echo {
    Catcher socket;
    bool answering = true;
    std::vector<int> arrivals; // frame index of each RTP packet from the phone
    std::vector<size_t> sizes; // bytes of each

    void Serve(int frame)
    {
        uint8_t buf[1500];
        sockaddr_in from{};
        for (;;) {
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(socket.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) return;
            if (n != 21) { // the device check is no media
                arrivals.push_back(frame);
                sizes.push_back(size_t(n));
            }
            if (answering) sendto(socket.fd, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    int LongestGap(int from, int to) const
    {
        int last = from, gap = 0;
        for (int f : arrivals)
            if (f >= from && f <= to) {
                gap = std::max(gap, f - last);
                last = f;
            }
        return std::max(gap, to - last);
    }
};

// A silent call (a quiet room, a muted microphone, the null device's zeros)
// must keep packets flowing: the far end only answers what it gets, and both
// liveness checks live on that. When the far end really goes, the call still
// times out.
TEST_F(RealEngine, SilentCallStaysUpUntilTheFarEndGoes)
{
    struct Case {
        int pt;
        bool muted;
        bool noDtx; // the session refused the codec's silence frames
    };
    for (Case c : {Case{18, false, false}, Case{18, true, false}, Case{18, false, true}, Case{107, false, false},
                   Case{0, true, false}}) {
        SCOPED_TRACE(testing::Message() << "payload type " << c.pt << (c.muted ? " muted" : "")
                                        << (c.noDtx ? " without silence frames" : ""));
        Echo far;
        ASSERT_EQ(0, StartTo(c.pt, far.socket.port, c.noDtx));
        if (c.muted) {
            ASSERT_EQ(0, engine->SetMicMute(1));
        }
        RtpSettings rtp{5, 0};
        engine->SetMediaConfig(nullptr, nullptr, nullptr, &rtp);
        C().MonitorTick();
        engine->SetState(4);
        ClearEvents();
        int frame = 0;
        for (; frame < 1500; ++frame) { // 15 s, three time-outs long
            device->Pump(1);
            far.Serve(frame);
        }
        EXPECT_TRUE(EventsOf(0).empty());
        EXPECT_TRUE(EventsOf(2).empty());
        EXPECT_LE(far.LongestGap(100, 1500), 30); // frames of 10 ms
        if (c.noDtx) { // 20 ms of G.729 speech frames each, never a 2-byte descriptor
            EXPECT_EQ(far.sizes.size(), size_t(std::count(far.sizes.begin(), far.sizes.end(), 12u + 20u)));
        }

        far.answering = false;
        int gone = frame;
        while (EventsOf(0).empty() && frame < gone + 700) {
            device->Pump(1);
            far.Serve(frame++);
        }
        EXPECT_EQ(1u, EventsOf(0).size());
        EXPECT_LE(frame - gone, 520);
        engine->StopAudio();
    }
}

// The one-way restart moves the stream to the fixed port; when another
// program holds that port the stream stays where it was, and the call lives on.
TEST_F(RealEngine, RestartOnATakenPortKeepsTheStream)
{
    Catcher holder; // something else on the machine holds the restart port
    sockaddr_in fixed{};
    fixed.sin_family = AF_INET;
    fixed.sin_port = htons(15004);
    close(holder.fd);
    holder.fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (bind(holder.fd, reinterpret_cast<sockaddr*>(&fixed), sizeof fixed) != 0)
        GTEST_SKIP() << "port 15004 is in use here";
    Echo far;
    ASSERT_EQ(0, engine->Init());
    MediaStreamInfo info;
    info.payload_type = 0;
    std::strcpy(info.remote_ip, "127.0.0.1");
    info.remote_rtp_port = far.socket.port;
    info.local_rtp_port = 0;
    engine->SetPlayoutOnStart(1);
    ASSERT_EQ(0, engine->StartAudio(&info));
    RtpSettings rtp{5, 0};
    engine->SetMediaConfig(nullptr, nullptr, nullptr, &rtp);
    C().MonitorTick();
    engine->SetState(4);
    const int port = LocalPort();
    ClearEvents();
    ASSERT_EQ(0, engine->RestartAudio());
    EXPECT_EQ(port, LocalPort());
    for (int frame = 0; frame < 800; ++frame) {
        device->Pump(1);
        far.Serve(frame);
    }
    EXPECT_TRUE(EventsOf(0).empty());
    EXPECT_LE(far.LongestGap(100, 800), 30);
}

TEST_F(RealEngine, PacketModeSendsCompactG729AndFullPcmu)
{
    Catcher far;
    ASSERT_EQ(0, StartTo(18, far.port));
    NetworkFlags net;
    net.packet_mode = 1;
    engine->SetMediaConfig(&net, nullptr, nullptr, nullptr);
    C().MonitorTick();
    device->SetInputSamples(voe_test::Tone(1000, 8000, 8000 * 2));
    for (int i = 0; i < 40; ++i) device->Pump(1);
    std::vector<std::vector<uint8_t>> packets;
    for (auto& p : far.Drain())
        if (p.size() != 21 && (p[0] & 0xC0) == 0xC0) packets.push_back(p); // leave out RTCP and the device check
    ASSERT_GE(packets.size(), 12u);
    // 20 ms of G.729: a 20-byte payload behind the 4-byte header.
    EXPECT_EQ(24u, packets[0].size());
    EXPECT_EQ(0, (packets[0][0] >> 2) & 0xF);
    auto delta = [](const std::vector<uint8_t>& p) { return ((p[2] & 0x3F) << 8) | p[3]; };
    auto counter = [](const std::vector<uint8_t>& p) { return ((p[0] & 3) << 10) | (p[1] << 2) | (p[2] >> 6); };
    EXPECT_EQ(0, delta(packets[0]));
    EXPECT_EQ(20, delta(packets[10])); // timestamp base + 1600
    EXPECT_EQ(counter(packets[0]) + 1, counter(packets[1]));
    engine->StopAudio();

    Catcher far2;
    ASSERT_EQ(0, StartTo(0, far2.port));
    C().MonitorTick();
    for (int i = 0; i < 10; ++i) device->Pump(1);
    bool sawPcmu = false;
    for (auto& p : far2.Drain())
        if (p.size() == 172) {
            sawPcmu = true;
            EXPECT_EQ(0x80, p[0]);
            EXPECT_EQ(0, p[1] & 0x7F);
        }
    EXPECT_TRUE(sawPcmu);
}

TEST_F(RealEngine, RecordedCallMixesIntoOneWavAndRemovesTheHalves)
{
    tarvo_test::TempDir dir;
    voe_test::Side far;
    ASSERT_EQ(0, StartTo(0, far.port));
    far.engine->Base().SetSendDestination(far.channel, LocalPort(), "127.0.0.1");
    far.engine->Codec().SetSendCodec(far.channel, voe_test::Row(0));
    far.engine->Base().StartReceive(far.channel);
    far.engine->Base().StartSend(far.channel);
    far.device->SetInputSamples(voe_test::Tone(1000, 8000, 8000));
    engine->SetState(4);
    std::string target = dir.File("call.wav");
    ASSERT_EQ(0, engine->StartRecord(target.c_str(), 0));
    for (int i = 0; i < 100; ++i) {
        far.device->Pump(1);
        device->Pump(1);
    }
    ASSERT_EQ(0, engine->StopRecord());
    rt.Current()->WaitForRecordingMix(); // the mix runs after the stop, on a worker
    EXPECT_FALSE(platform::FileExists(dir.File("Mic.pcm")));
    EXPECT_FALSE(platform::FileExists(dir.File("Speaker.pcm")));
    std::string wav;
    ASSERT_TRUE(platform::ReadFile(target, wav));
    ASSERT_GT(wav.size(), 44u + 16000u); // more than half a second of 16 kHz
    const uint8_t fmt[16] = {0x01, 0x00, 0x01, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00};
    EXPECT_EQ(0, std::memcmp(wav.data() + 20, fmt, 16));
    // The far end's tone is in the recording.
    const auto* s = reinterpret_cast<const int16_t*>(wav.data() + 44);
    size_t n = (wav.size() - 44) / 2;
    double tone = voe_test::PowerAt(s + n / 2, 4096, 1000, 16000);
    double beside = voe_test::PowerAt(s + n / 2, 4096, 1300, 16000) + voe_test::PowerAt(s + n / 2, 4096, 700, 16000);
    EXPECT_GT(tone, 10 * beside);
}

// ---- races ----------------------------------------------------------------

TEST_F(RealEngine, RestartRacingStopKeepsTheChannelWhole)
{
    ASSERT_EQ(0, engine->Init());
    std::atomic<bool> done{false};
    std::thread restarter([&] {
        while (!done) engine->RestartAudio();
    });
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(0, StartTo(0, 40000));
        device->Pump(2);
        engine->StopAudio();
    }
    done = true;
    restarter.join();
    EXPECT_FALSE(engine->HasChannel());
}

std::atomic<SelkaEngine*> g_engine{nullptr};
std::atomic<int> g_delivered{0};

void RestartOnSinglePass(int category, int code, const char*)
{
    if (category == 2 && code == 9)
        if (SelkaEngine* e = g_engine.load()) e->RestartAudio();
    ++g_delivered;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ConductorTeardown, ReleaseDuringDeliveryWaitsForTheCallback)
{
    ConductorRuntime rt; // events through the process's media event queue
    rt.monitor_thread = true;
    rt.monitor_period_ms = 20;
    rt.factory = [] {
        voe::EngineOptions opt;
        opt.device = std::make_unique<voe::FileAudioDevice>("", "");
        return voe::VoiceEngine::Create(std::move(opt));
    };
    auto engine = std::make_unique<SelkaEngine>(&rt);
    MediaEventCallback cb;
    cb.fn = RestartOnSinglePass;
    ASSERT_EQ(0, engine->RegisterCallback(&cb));
    ASSERT_EQ(0, engine->Init());
    g_engine = engine.get();
    g_delivered = 0;
    MediaStreamInfo info;
    info.payload_type = 0;
    std::strcpy(info.remote_ip, "127.0.0.1");
    info.remote_rtp_port = 40000;
    ASSERT_EQ(0, engine->StartAudio(&info));
    engine->SetState(4);
    for (int i = 0; i < 5; ++i) rt.Current()->CallbackOnError(0, voe::kVoeReceivePacketSinglepass);
    for (int i = 0; i < 300 * tarvo_test::TimeScale() && g_delivered == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(g_delivered.load(), 0);
    engine.reset(); // the release joins the delivery thread before the Conductor goes
    g_engine = nullptr;
    EXPECT_EQ(nullptr, rt.Current());
    int after = g_delivered;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(after, g_delivered.load());
}

} // namespace
} // namespace media_test
