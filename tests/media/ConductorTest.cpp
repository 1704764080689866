// The Conductor over the scripted voice engine: what each set-up failure
// leaves behind, the port probe, notices by state, the monitor's quality
// reports and bit-rate steps, and call recording.
#include "ConductorFixture.h"
#include "tests/TempDir.h"

#include "platform/Paths.h"

#include "tests/WaitUntil.h"
#include "tests/TimeScale.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace media_test {
namespace {

using namespace qo_media_engine;

struct SetupCase {
    const char* name;
    const char* failing;    // operation scripted to answer -1, or ""
    int initResult;         // the voice engine's Init
    int payloadType;
    int startResult;
    int uplinkFlags;
    int downlinkFlags;
    const char* trace;      // a line the start must trace
    const char* uplinkText; // the first uplink one-way report after a silent tick
    int uplinkCode;
    const char* downlinkText;
};

const SetupCase kSetupCases[] = {
    {"clean", "", 0, 0, 0, 0, 0, "StartSound:pt=0, RemoteAddr[127.0.0.1:40000]",
     "uplink singlepass:maybe network problem\n", 6, "dnlink singlepass:maybe network problem\n"},
    {"send fails", "StartSend", 0, 0, 0, kUplinkSendFailure, 0, "webrtc StartSend Failed!",
     "uplink singlepass:maybe voice start send fail\n", 6, "dnlink singlepass:maybe network problem\n"},
    {"receive fails", "StartReceive", 0, 0, 0, 0, kDownlinkReceiveFailure, "webrtc StartReceive Failed!",
     "uplink singlepass:maybe network problem\n", 6, "dnlink singlepass:maybe voice start receive fail\n"},
    {"no port", "SetLocalReceiver", 0, 0, 0, 0, kDownlinkLocalReceiverFailure, "webrtc SetLocalReceiver Failed!",
     "uplink singlepass:maybe network problem\n", 6, "dnlink singlepass:maybe voice set local receiver fail\n"},
    {"microphone failed", "", 2, 0, 0, kUplinkDeviceFailure, 0, "StartSound:pt=0, RemoteAddr[127.0.0.1:40000]",
     "uplink singlepass:maybe voice mic initialization fail\n", 5, "dnlink singlepass:maybe network problem\n"},
    {"device and send", "StartSend", 2, 0, 0, kUplinkDeviceFailure | kUplinkSendFailure, 0, "webrtc StartSend Failed!",
     "uplink singlepass:maybe voice mic initialization fail\n", 5, "dnlink singlepass:maybe network problem\n"},
    {"playout fails", "StartPlayout", 0, 0, 0, 0, 0, "webrtc StartPlayout Failed!",
     "uplink singlepass:maybe network problem\n", 6, "dnlink singlepass:maybe network problem\n"},
    {"send codec fails", "SetSendCodec", 0, 18, 0, 0, 0, "webrtc SetSendCodec Failed!",
     "uplink singlepass:maybe network problem\n", 6, "dnlink singlepass:maybe network problem\n"},
    {"no channel", "CreateChannel", 0, 0, -1, 0, 0, "CreateChannel failure", nullptr, 0, nullptr},
    {"unknown codec", "", 0, 97, -1, 0, 0, "codec not support", nullptr, 0, nullptr},
};

TEST_F(ConductorFixture, SetupFailuresSetFlagsAndChooseOneWayTexts)
{
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(c.name);
        rt.Reset();
        ClearEvents();
        traces.clear();
        configure = [&c](FakeVoiceEngine& f) {
            if (*c.failing) f.results[c.failing] = -1;
            f.initResult = c.initResult;
        };
        EXPECT_EQ(c.startResult, Start(c.payloadType));
        EXPECT_TRUE(Traced(c.trace));
        if (c.startResult != 0) {
            EXPECT_FALSE(engine->HasChannel());
            EXPECT_EQ(0, fake->channelsAlive);
            continue;
        }
        EXPECT_TRUE(engine->HasChannel());
        EXPECT_EQ(3, engine->GetState());
        EXPECT_EQ(c.uplinkFlags, C().UplinkFailures());
        EXPECT_EQ(c.downlinkFlags, C().DownlinkFailures());
        bool deviceFailed = c.initResult == 2;
        EXPECT_EQ(deviceFailed ? 10u : 0u, fake->udpPackets.size());
        std::vector<Event> failures = EventsOf(6);
        EXPECT_EQ(deviceFailed, !failures.empty() && failures[0].text == "audio device fail:audio device initialization fail");

        // Counters still: three silent ticks give one report each way.
        ClearEvents();
        for (int i = 0; i < 3; ++i) C().MonitorTick();
        std::vector<Event> uplink = EventsOf(1);
        ASSERT_EQ(1u, uplink.size());
        EXPECT_EQ((Event{1, c.uplinkCode, c.uplinkText}), uplink[0]);
        std::vector<Event> texts = EventsOf(6);
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ(c.uplinkText, texts[0].text);
        EXPECT_EQ(c.downlinkText, texts[1].text);
        // Each monitor tick sends the device-check packet once more.
        EXPECT_EQ(deviceFailed ? 13u : 0u, fake->udpPackets.size());
    }
}

// The engine has a sound device, but it cannot start for this call (the
// sound server went away): the stream runs on the null device. It is told as
// a device failure (the event, the one-way text, the device-check packets),
// and the engine no longer claims a sound device until a call's device starts.
TEST_F(ConductorFixture, ADeviceThatCannotStartForTheCallIsADeviceFailure)
{
    configure = [](FakeVoiceEngine& f) { f.kind = "pulse"; };
    ASSERT_EQ(0, engine->Init());
    EXPECT_TRUE(engine->HasSoundDevice());
    fake->kind = "null"; // the device's start fails when the channel opens it
    ASSERT_EQ(0, Start());
    EXPECT_FALSE(engine->HasSoundDevice());
    EXPECT_EQ(std::vector<Event>{(Event{6, 13, "audio device fail:audio device initialization fail"})}, EventsOf(6));
    EXPECT_EQ(10u, fake->udpPackets.size());
    EXPECT_TRUE(C().UplinkFailures() & kUplinkDeviceFailure);
    engine->SetState(4);
    for (int i = 0; i < 3; ++i) C().MonitorTick();
    EXPECT_EQ(13u, fake->udpPackets.size());
    ASSERT_FALSE(EventsOf(1).empty());
    EXPECT_EQ((Event{1, 5, "uplink singlepass:maybe voice mic initialization fail\n"}), EventsOf(1)[0]);

    engine->StopAudio();
    fake->kind = "pulse";
    ASSERT_EQ(0, Start());
    EXPECT_TRUE(engine->HasSoundDevice());
    EXPECT_FALSE(C().UplinkFailures() & kUplinkDeviceFailure);
    int deviceFailures = 0;
    for (const Event& e : EventsOf(6)) deviceFailures += e.text == "audio device fail:audio device initialization fail";
    EXPECT_EQ(1, deviceFailures);
}

// The monitor's work is all about a running stream: between calls its thread
// sleeps (the program at rest wakes for nothing), and a stream wakes it.
TEST_F(ConductorFixture, MonitorSleepsBetweenCallsAndWakesForAStream)
{
    rt.monitor_thread = true;
    rt.monitor_period_ms = 20;
    ASSERT_EQ(0, engine->Init());
    const int atRest = fake->deviceCountReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // fifteen periods
    EXPECT_EQ(atRest, fake->deviceCountReads.load()) << "the monitor ticked without a stream";
    ASSERT_EQ(0, Start());
    const int started = fake->deviceCountReads;
    EXPECT_TRUE(tarvo_test::WaitUntil([&] { return fake->deviceCountReads > started; })) << "no tick in the call";
    engine->StopAudio();
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // a tick under way ends
    const int after = fake->deviceCountReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(after, fake->deviceCountReads.load()) << "the monitor ticked after the call";
}

// The engine has no device list before its Init, so the counts taken at its
// start differ from the ones a later check reads. Selecting the devices for
// that difference in a call restarts the open device and holds the call's
// audio: it is done before the channel opens the device, and the monitor's
// checks in the call find nothing to change. A device added in the call is
// still followed.
TEST_F(ConductorFixture, DevicesAreSelectedBeforeTheCallOpensThemNotDuringIt)
{
    rt.monitor_thread = true;
    rt.monitor_period_ms = 20;
    ASSERT_EQ(0, engine->Init());
    ASSERT_EQ(0, Start());
    const int started = fake->deviceCountReads;
    ASSERT_TRUE(tarvo_test::WaitUntil([&] { return fake->deviceCountReads >= started + 3; })); // three ticks
    const std::vector<std::string> calls = fake->Calls();
    const auto at = [&](const char* name) { return std::find(calls.begin(), calls.end(), name) - calls.begin(); };
    EXPECT_EQ(1, fake->Count("SetRecordingDevice"));
    EXPECT_EQ(1, fake->Count("SetPlayoutDevice"));
    EXPECT_LT(at("SetRecordingDevice"), at("CreateChannel"));
    EXPECT_LT(at("SetPlayoutDevice"), at("CreateChannel"));

    fake->recordingDevices = 2; // a headset plugged in during the call
    EXPECT_TRUE(tarvo_test::WaitUntil([&] { return fake->Count("SetRecordingDevice") == 2; }));
    engine->StopAudio();
}

TEST_F(ConductorFixture, DeviceCheckPacketBytes)
{
    configure = [](FakeVoiceEngine& f) { f.initResult = 2; };
    ASSERT_EQ(0, Start());
    ASSERT_FALSE(fake->udpPackets.empty());
    const std::vector<uint8_t> want = {0x80, 0x0D, 0x02, 0x38, 0xED, 0xC0, 0xB8, 0x09, 0x70, 0x3C, 0x46,
                                       0x50, 0x45, 0x86, 0x67, 0xA5, 0x8A, 0x7A, 0x76, 0x7B, 0x9C};
    EXPECT_EQ(want, fake->udpPackets[0]);
}

TEST_F(ConductorFixture, StartWhileRunningLeavesTheStream)
{
    ASSERT_EQ(0, Start());
    EXPECT_EQ(0, Start(18));
    EXPECT_TRUE(Traced("m_iAudioChannelId >= 0"));
    EXPECT_EQ(1, fake->Count("CreateChannel"));
    EXPECT_EQ(-1, engine->StartAudio(nullptr));
    EXPECT_TRUE(Traced("paudioinfo is NULL!!"));
}

TEST_F(ConductorFixture, PortProbeWalksTheTableThenRaisesTheOffset)
{
    std::vector<int> ports;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(0, Start());
        ports.push_back(fake->boundPorts.back());
        engine->StopAudio();
    }
    EXPECT_EQ((std::vector<int>{15004, 20004, 25004, 30004, 35004, 40004, 45004, 50004, 55004, 60004, 65004, 15006}), ports);
    // A busy port is skipped; the next start goes on from there.
    fake->busyPorts = {20006, 25006};
    ASSERT_EQ(0, Start());
    EXPECT_EQ(30006, fake->boundPorts.back());
    engine->StopAudio();
    // A given port is bound as it is, without moving the probe.
    ASSERT_EQ(0, Start(0, 17000));
    EXPECT_EQ(17000, fake->boundPorts.back());
    engine->StopAudio();
    ASSERT_EQ(0, Start());
    EXPECT_EQ(35006, fake->boundPorts.back());
}

TEST_F(ConductorFixture, PortProbeGivesUpOnceTheOffsetPasses200)
{
    configure = [](FakeVoiceEngine& f) { f.results["SetLocalReceiver"] = -1; };
    ASSERT_EQ(0, Start()); // the start goes on without a receiver
    EXPECT_EQ(kDownlinkLocalReceiverFailure, C().DownlinkFailures());
    // 11 table ports, then offsets 2 .. 200 over the 11 rows.
    EXPECT_EQ(11 + 100 * 11, fake->Count("SetLocalReceiver"));
    engine->StopAudio();
    fake->ClearCalls();
    ASSERT_EQ(0, Start());
    EXPECT_EQ(0, fake->Count("SetLocalReceiver")); // given up for good
    EXPECT_TRUE(Traced("webrtc SetLocalReceiver Failed!"));
}

TEST_F(ConductorFixture, RestartBindsTheFixedPortAndNeedsAChannel)
{
    ASSERT_EQ(0, engine->Init());
    EXPECT_EQ(-1, engine->RestartAudio());
    EXPECT_TRUE(Traced("webrtc m_iAudioChannelId Failed!"));
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, Start()); // no-op
    fake->ClearCalls();
    ASSERT_EQ(0, engine->RestartAudio());
    EXPECT_EQ(15004, fake->boundPorts.back());
    EXPECT_EQ((std::vector<std::string>{"StopSend", "StopPlayout", "StopListen", "SetLocalReceiver", "StartReceive",
                                        "StartPlayout", "StartSend", "SetSendTelephoneEventPayloadType"}),
              fake->calls);
}

TEST_F(ConductorFixture, NoticesByState)
{
    ASSERT_EQ(0, Start());
    struct Row {
        int state;
        int code;
        std::vector<Event> want;
    };
    const Row rows[] = {
        {3, 8035, {}},
        {3, 8041, {}},
        {4, 8035, {{0, 3, "Channel[0]RTP timeout!!!\n"}}},
        {4, 8041, {{2, 9, "Channel[0]RTP singlepass, try to restart udp port!!!\n"}}},
        {3, 8182, {{4, 10, "Channel[0]RTP recevied!!!\n"}}},
        {4, 8182, {{4, 10, "Channel[0]RTP recevied!!!\n"}}},
        {4, 8082, {}},
        {2, 8035, {}},
    };
    for (const Row& r : rows) {
        ClearEvents();
        engine->SetState(r.state);
        fake->observer->CallbackOnError(0, r.code);
        EXPECT_EQ(r.want, Events()) << "state " << r.state << " code " << r.code;
    }
    ClearEvents();
    fake->traceCallback->Print(voe::kTraceFailure, "start play out fail:failed to start playout", 43);
    fake->traceCallback->Print(voe::kTraceError, "ignored", 7);
    EXPECT_EQ((std::vector<Event>{{6, 13, "start play out fail:failed to start playout"}}), Events());
}

TEST_F(ConductorFixture, ConnectedStateSetsConnectStatusAndPlayout)
{
    ASSERT_EQ(0, Start());
    fake->ClearCalls();
    engine->SetState(4);
    EXPECT_EQ(4, engine->GetState());
    EXPECT_EQ((std::vector<std::string>{"SetConnectStatus", "StartPlayout"}), fake->calls);
    engine->StopAudio();
    EXPECT_EQ(2, engine->GetState());
    EXPECT_FALSE(engine->HasChannel());
}

TEST_F(ConductorFixture, LossClassesAndReportsOnlyOnChange)
{
    ASSERT_EQ(0, Start());
    // (own fraction lost, peer fraction lost) -> the quality event, if any.
    struct Row {
        unsigned short own, peer;
        int cls;         // -1: no quality report
        int down, up;    // percent
    };
    const Row rows[] = {
        {0, 0, -1, 0, 0},    // the pair at start is (0, 0): nothing new
        {15, 0, 1, 5, 0},    // 5 %: still good
        {15, 0, -1, 5, 0},   // same pair again: silent
        {16, 0, 0, 6, 0},    // 6 %: fair
        {40, 0, 0, 15, 0},   // 15 %: fair
        {41, 0, 2, 16, 0},   // 16 %: poor
        {41, 13, 2, 16, 5},  // the uplink moves the pair too
    };
    uint64_t counter = 1;
    for (const Row& r : rows) {
        ClearEvents();
        fake->stats.fraction_lost = r.own;
        fake->remoteFraction = r.peer;
        fake->stats.packets_sent = fake->stats.packets_received = ++counter;
        C().MonitorTick();
        std::vector<Event> q = EventsOf(3);
        if (r.cls < 0) {
            EXPECT_TRUE(q.empty()) << r.own << "/" << r.peer;
            continue;
        }
        ASSERT_EQ(1u, q.size()) << r.own << "/" << r.peer;
        EXPECT_EQ(r.cls, q[0].code);
        char text[100];
        std::snprintf(text, sizeof text, "uplink_Lostrate=%d dnlink_Lostrate=%d rttMs=0", r.up, r.down);
        EXPECT_EQ(text, q[0].text);
        std::vector<Event> t = EventsOf(6);
        bool downText = false, upText = false;
        for (auto& e : t) {
            downText |= e.text == "dnlink lostrate:dnlink lostrate = " + std::to_string(r.down) + "\n";
            upText |= e.text == "uplink lostrate:uplink lostrate = " + std::to_string(r.up) + "\n";
        }
        EXPECT_EQ(r.down >= 5, downText);
        EXPECT_EQ(r.up >= 5, upText);
    }
}

TEST_F(ConductorFixture, EstimatorIsFedOnTheFifthSilentRoundTripTick)
{
    ASSERT_EQ(0, Start());
    CallStatistics s;
    for (int i = 1; i <= 4; ++i) {
        fake->stats.packets_sent = fake->stats.packets_received = uint64_t(i);
        C().MonitorTick();
    }
    EXPECT_EQ(0, fake->Count("GetNetworkStatistics"));
    fake->stats.packets_sent = fake->stats.packets_received = 5;
    C().MonitorTick();
    EXPECT_EQ(1, fake->Count("GetNetworkStatistics"));
    C().MonitorTick(); // fed once: every tick from now on
    EXPECT_EQ(2, fake->Count("GetNetworkStatistics"));
    ASSERT_EQ(0, engine->GetNetworkStatistics(&s));
    EXPECT_EQ(2, s.mos.count);
}

// The estimator's complaint about an invalid division (here a jitter buffer reported
// below zero) is one of the engine's trace lines, not lost and not on a console.
TEST_F(ConductorFixture, EstimatorComplaintIsTraced)
{
    ASSERT_EQ(0, Start());
    fake->jitterMs = -60;
    fake->stats.fraction_lost = 40;
    fake->stats.rtt_ms = 100;
    C().MonitorTick();
    EXPECT_TRUE(Traced("ERROR: Invalid input into L_divide!\n"));
}

TEST_F(ConductorFixture, RoundTripSmoothingIntoTheSelectedSlot)
{
    ASSERT_EQ(0, Start());
    fake->stats.rtt_ms = 100;
    C().MonitorTick();
    EXPECT_EQ(100, engine->GetRtt());
    fake->stats.rtt_ms = 200;
    C().MonitorTick();
    EXPECT_EQ((200 + 3 * 100) / 4, engine->GetRtt());
    engine->SelectRttSlot(0);
    EXPECT_EQ(0, engine->GetRtt());
}

struct BitrateCase {
    const char* name;
    int payloadType;
    int startRate;               // bit rate before the decision
    unsigned short peerFraction; // 0-255, the same every tick
    std::vector<int> sets;       // rates set by the first decision
    int codecClass;              // the estimator's class after it
};

TEST_F(ConductorFixture, BitrateStepsOnTheThirdTick)
{
    // s after the smoothing on tick 2: (307 * f) >> 10; above 26 goes down, 8 or less up.
    const BitrateCase cases[] = {
        {"AMR 12200 lossy", 107, 12200, 255, {6700}, 5},
        {"AMR 7950 lossy", 107, 7950, 255, {6700}, 5},
        {"AMR 6700 clean", 107, 6700, 0, {7950}, 5},
        {"AMR 7950 clean", 107, 7950, 0, {12200}, 5},
        {"AMR 12200 clean", 107, 12200, 0, {}, 5},
        {"SILK 16000 lossy", 106, 16000, 255, {12000}, 2},
        {"SILK 14000 lossy", 106, 14000, 255, {12000}, 2},
        {"SILK 12000 lossy", 106, 12000, 255, {}, 2},
        {"SILK 12000 clean", 106, 12000, 0, {14000}, 1},
        {"SILK 14000 clean", 106, 14000, 0, {16000}, 0},
        {"SILK middle", 106, 14000, 60, {}, 0}, // s = 17: nothing
        {"SILK edge 26", 106, 14000, 90, {}, 0},  // s = 26: nothing
        {"SILK edge 27", 106, 14000, 91, {12000}, 2},
        {"SILK edge 8", 106, 14000, 29, {16000}, 0},
        {"SILK edge 9", 106, 14000, 31, {}, 0},
        {"G729 lossy", 18, 8000, 255, {}, 5},
        {"PCMU clean", 0, 64000, 0, {}, 0},
    };
    for (const BitrateCase& c : cases) {
        SCOPED_TRACE(c.name);
        rt.Reset();
        ASSERT_EQ(0, Start(c.payloadType));
        fake->bitrate = c.startRate;
        fake->remoteFraction = c.peerFraction;
        for (int tick = 1; tick <= 3; ++tick) {
            fake->stats.packets_sent = fake->stats.packets_received = uint64_t(tick);
            C().MonitorTick();
        }
        EXPECT_EQ(c.sets, fake->bitrateSets);
        EXPECT_EQ(c.codecClass, rt.estimator.CodecClass());
    }
}

TEST_F(ConductorFixture, FixLowPayloadAppliesOnceInPacketMode)
{
    ASSERT_EQ(0, Start(107));
    NetworkFlags net;
    net.packet_mode = 1;
    RtpSettings rtp{20, 1};
    engine->SetMediaConfig(&net, nullptr, nullptr, &rtp);
    fake->ClearCalls();
    for (int tick = 1; tick <= 4; ++tick) {
        fake->stats.packets_sent = uint64_t(tick);
        C().MonitorTick();
    }
    EXPECT_EQ(std::vector<int>{6700}, fake->bitrateSets);
    EXPECT_EQ(1, fake->Count("setPayloadLen:480"));
}

TEST_F(ConductorFixture, DeviceChangeSelectsTheDefaultsAgain)
{
    ASSERT_EQ(0, engine->Init());
    // The counts were unknown at the engine's start (no list before Init):
    // the first check selects once, the next finds nothing changed.
    C().MonitorTick();
    C().MonitorTick();
    EXPECT_EQ(1, fake->Count("SetRecordingDevice"));
    EXPECT_EQ(1, fake->Count("SetPlayoutDevice"));
    fake->playoutDevices = 2;
    C().MonitorTick();
    EXPECT_EQ(2, fake->Count("SetRecordingDevice"));
    EXPECT_EQ(2, fake->Count("SetPlayoutDevice"));
    C().MonitorTick();
    EXPECT_EQ(2, fake->Count("SetPlayoutDevice"));
}

// ---- recording ------------------------------------------------------------

class RecordingTest : public ConductorFixture {};

TEST_F(RecordingTest, StopWithoutStartAndBadArguments)
{
    ASSERT_EQ(0, Start());
    EXPECT_EQ(-2, engine->StopRecord());
    EXPECT_EQ(-1, engine->StartRecord(nullptr, 0));
    EXPECT_EQ(-2, engine->StartRecord("/tmp/a.wav", 3));
    EXPECT_EQ(-2, engine->StopRecord());
}

TEST_F(RecordingTest, BothDirectionsBesideTheTargetDeletedAfterAGoodMix)
{
    tarvo_test::TempDir dir;
    std::string target = dir.Path() + "/call.wav";
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, engine->StartRecord(target.c_str(), 0));
    EXPECT_EQ(dir.Path() + "/Mic.pcm", fake->mixArgs[0]);
    EXPECT_EQ(dir.Path() + "/Speaker.pcm", fake->mixArgs[1]);
    std::ofstream(dir.Path() + "/Mic.pcm") << "m";
    std::ofstream(dir.Path() + "/Speaker.pcm") << "s";
    ASSERT_EQ(0, engine->StopRecord());
    C().WaitForRecordingMix();
    // Mixed under the names they took at the stop, after the target's.
    EXPECT_EQ(dir.Path() + "/call-Mic.pcm", fake->mixArgs[0]);
    EXPECT_EQ(dir.Path() + "/call-Speaker.pcm", fake->mixArgs[1]);
    EXPECT_EQ(target, fake->mixArgs[2]);
    for (const char* name : {"/Mic.pcm", "/Speaker.pcm", "/call-Mic.pcm", "/call-Speaker.pcm"})
        EXPECT_FALSE(platform::FileExists(dir.Path() + name)) << name;
    EXPECT_EQ(-2, engine->StopRecord());
}

TEST_F(RecordingTest, FailedMixKeepsBothHalves)
{
    tarvo_test::TempDir dir;
    std::string target = dir.Path() + "/call.wav";
    ASSERT_EQ(0, Start());
    fake->results["MixPCMToWAV"] = -1;
    ASSERT_EQ(0, engine->StartRecord(target.c_str(), 0));
    std::ofstream(dir.Path() + "/Mic.pcm") << "m";
    std::ofstream(dir.Path() + "/Speaker.pcm") << "s";
    // The halves were stopped whole; the mix that fails comes after.
    EXPECT_EQ(0, engine->StopRecord());
    C().WaitForRecordingMix();
    EXPECT_TRUE(Traced("webrtc StopRecordingCall"));
    EXPECT_TRUE(Traced("MixPCMToWAV failed: the call's halves are kept as " + dir.Path() + "/call-Mic.pcm and " +
                       dir.Path() + "/call-Speaker.pcm"));
    // The next two-way recording in the folder, whose mix fails too, leaves
    // the first call's halves as they were.
    const std::string second = dir.Path() + "/call2.wav";
    ASSERT_EQ(0, engine->StartRecord(second.c_str(), 0));
    std::ofstream(dir.Path() + "/Mic.pcm") << "m2";
    std::ofstream(dir.Path() + "/Speaker.pcm") << "s2";
    EXPECT_EQ(0, engine->StopRecord());
    C().WaitForRecordingMix();
    auto text = [&](const char* name) {
        std::string out;
        platform::ReadFile(dir.Path() + name, out);
        return out;
    };
    EXPECT_EQ(text("/call-Mic.pcm"), "m");
    EXPECT_EQ(text("/call-Speaker.pcm"), "s");
    EXPECT_EQ(text("/call2-Mic.pcm"), "m2");
    EXPECT_EQ(text("/call2-Speaker.pcm"), "s2");
    // A failed stop of a half is told at once.
    fake->results["StopRecordingPlayout"] = -1;
    ASSERT_EQ(0, engine->StartRecord(target.c_str(), 0));
    EXPECT_EQ(-1, engine->StopRecord());
}

// The mix of an hour's call takes a while. It runs on a worker of its own:
// ending the call (the stream's stop on call control's thread) does not wait
// for it, and the stream lock is free meanwhile (the next call starts).
TEST_F(RecordingTest, TheMixHoldsUpNeitherTheCallsEndNorTheNextCall)
{
    tarvo_test::TempDir dir;
    std::string target = dir.Path() + "/call.wav";
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, engine->StartRecord(target.c_str(), 0));
    std::ofstream(dir.Path() + "/Mic.pcm") << "m";
    std::ofstream(dir.Path() + "/Speaker.pcm") << "s";
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    fake->onMix = [&, released] {
        entered.set_value();
        released.wait();
    };
    auto ended = std::async(std::launch::async, [&] { engine->StopAudio(); });
    const bool endReturned = ended.wait_for(tarvo_test::Scaled(std::chrono::seconds(5))) == std::future_status::ready;
    EXPECT_TRUE(endReturned) << "ending the call waited for the mix";
    auto entry = entered.get_future();
    ASSERT_EQ(entry.wait_for(tarvo_test::kWaitBound), std::future_status::ready);
    if (endReturned) {
        auto next = std::async(std::launch::async, [&] { return Start(); });
        EXPECT_EQ(next.wait_for(tarvo_test::Scaled(std::chrono::seconds(5))), std::future_status::ready) << "the stream lock is held by the mix";
        release.set_value();
        EXPECT_EQ(0, next.get());
    } else {
        release.set_value();
    }
    ended.get();
    C().WaitForRecordingMix();
    EXPECT_FALSE(platform::FileExists(dir.Path() + "/Mic.pcm"));
    EXPECT_FALSE(platform::FileExists(dir.Path() + "/Speaker.pcm"));
    fake->onMix = nullptr;
}

// A recording started while the last call's mix still runs starts at once:
// the caller (the UI thread, under the phone API's lock) never waits for a
// mix. Only when the last halves could not take names of their own (they
// are mixed as "Mic.pcm" and "Speaker.pcm") is a two-way recording refused
// until that mix is done, rather than writing over them.
TEST_F(RecordingTest, ARecordingNeverWaitsForTheLastMix)
{
    tarvo_test::TempDir dir;
    const std::string first = dir.Path() + "/call.wav", second = dir.Path() + "/call2.wav";
    for (const bool halvesRenamed : {true, false}) {
        SCOPED_TRACE(halvesRenamed ? "halves renamed" : "halves left under the common names");
        ASSERT_EQ(0, Start());
        ASSERT_EQ(0, engine->StartRecord(first.c_str(), 0));
        if (halvesRenamed) {
            std::ofstream(dir.Path() + "/Mic.pcm") << "m";
            std::ofstream(dir.Path() + "/Speaker.pcm") << "s";
        }
        std::promise<void> entered, release;
        std::shared_future<void> released = release.get_future().share();
        fake->onMix = [&, released] {
            entered.set_value();
            released.wait();
        };
        ASSERT_EQ(0, engine->StopRecord());
        ASSERT_EQ(entered.get_future().wait_for(tarvo_test::kWaitBound), std::future_status::ready);
        auto next = std::async(std::launch::async, [&] { return engine->StartRecord(second.c_str(), 0); });
        const bool returned = next.wait_for(tarvo_test::Scaled(std::chrono::seconds(5))) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the recording's start waited for the last mix";
        release.set_value();
        const int started = next.get();
        C().WaitForRecordingMix();
        fake->onMix = nullptr;
        if (halvesRenamed) {
            EXPECT_EQ(0, started);
        } else {
            EXPECT_EQ(-1, started);
            EXPECT_TRUE(Traced("StartRecordingCall: the last recording is still being mixed"));
            // One way needs no halves; two ways again once the mix is done.
            EXPECT_EQ(0, engine->StartRecord(second.c_str(), 1));
            EXPECT_EQ(0, engine->StopRecord());
            EXPECT_EQ(0, engine->StartRecord(second.c_str(), 0));
        }
        EXPECT_EQ(0, engine->StopRecord());
        C().WaitForRecordingMix();
        engine->StopAudio();
    }
}

TEST_F(RecordingTest, OneDirectionGoesStraightToTheTarget)
{
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, engine->StartRecord("out.wav", 1));
    EXPECT_TRUE(fake->Called("StartRecordingMicrophone:L16"));
    EXPECT_EQ("out.wav", fake->mixArgs[0]);
    ASSERT_EQ(0, engine->StopRecord());
    EXPECT_TRUE(fake->Called("StopRecordingMicrophone"));
    EXPECT_FALSE(fake->Called("MixPCMToWAV"));

    fake->results["StartRecordingPlayout:L16"] = -1;
    EXPECT_EQ(-1, engine->StartRecord("out.wav", 2));
    EXPECT_TRUE(Traced("StartRecordingPlayout false!"));
    EXPECT_TRUE(C().RecordingActive()); // set whatever the result
    ASSERT_EQ(0, engine->StopRecord());
    EXPECT_TRUE(fake->Called("StopRecordingPlayout"));
}

TEST_F(RecordingTest, TargetWithoutFolderRecordsInTheCurrentFolder)
{
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, engine->StartRecord("call.wav", 0));
    EXPECT_EQ("./Mic.pcm", fake->mixArgs[0]);
    EXPECT_EQ("./Speaker.pcm", fake->mixArgs[1]);
}

TEST_F(RecordingTest, StopSoundStopsAnActiveRecording)
{
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, engine->StartRecord("out.wav", 1));
    engine->StopAudio();
    EXPECT_TRUE(fake->Called("StopRecordingMicrophone"));
    EXPECT_FALSE(C().RecordingActive());
}

} // namespace
} // namespace media_test
