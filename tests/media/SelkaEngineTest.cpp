// The engine's operations: fixed answers without a Conductor, the version,
// codec questions, DTMF keys, statistics snapshots and configuration records.
#include "ConductorFixture.h"

namespace media_test {
namespace {

using namespace qo_media_engine;

TEST_F(ConductorFixture, WithoutConductorEveryOperationGivesItsFixedAnswer)
{
    MediaStreamInfo info;
    CodecList list;
    CallStatistics stats;
    // Twelve bytes is exactly what GetVersion writes (see the next test), so this buffer is just
    // large enough.
    char version[12];
    MediaEngineInterface& e = *engine;
    // No Init has run. Uninit, the audio and video starts and stops, GetVersion, GetState and
    // NoOperation answer 0, and every other operation answers -1.
    EXPECT_EQ(0, e.Uninit());
    EXPECT_EQ(0, e.StartAudio(&info));
    EXPECT_EQ(0, e.StopAudio());
    EXPECT_EQ(0, e.StartVideo(&info));
    EXPECT_EQ(0, e.StopVideo());
    EXPECT_EQ(-1, e.StartRecord("/tmp/x.wav", 0));
    EXPECT_EQ(-1, e.StopRecord());
    EXPECT_FALSE(e.HasChannel());
    EXPECT_EQ(-1, e.SendDtmf('1'));
    EXPECT_EQ(-1, e.SetMicMute(1));
    EXPECT_EQ(-1, e.SetLoudspeaker(1));
    EXPECT_EQ(-1, e.SetTraceFilter(1));
    EXPECT_EQ(0, e.GetVersion(version));
    EXPECT_EQ(0, e.GetState());
    // SetState comes after GetState, so nothing reads the 4 back; the call only has to return
    // without a Conductor.
    e.SetState(4);
    EXPECT_EQ(-1, e.IsCodecSupported("PCMU", 0));
    EXPECT_EQ(-1, e.GetCodecList(&list));
    EXPECT_EQ(-1, e.SetTraceFile("t.txt"));
    EXPECT_EQ(-1, e.GetNetworkStatistics(&stats));
    EXPECT_EQ(-1, e.GetRtt());
    EXPECT_EQ(-1, e.SelectRttSlot(0));
    EXPECT_EQ(-1, e.SetPlayoutOnStart(1));
    EXPECT_EQ(-1, e.RestartAudio());
    EXPECT_EQ(-1, e.GetMediaConfig(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, e.SetMediaConfig(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, e.SetAudioDevice(0, 0));
    EXPECT_EQ(-1, e.SetSpeakerVolume(100));
    EXPECT_EQ(-1, e.SetMicVolume(100));
    EXPECT_EQ(-1, e.PlayFile("a.pcm", 7));
    EXPECT_EQ(-1, e.StopPlayFile(1));
    EXPECT_EQ(-1, e.NotSupported(1, 2, 3, 4));
    EXPECT_EQ(0, e.NoOperation());
    EXPECT_EQ(-1, e.RegisterCallback(nullptr));
    EXPECT_EQ(nullptr, fake); // nothing created the voice engine
}

TEST_F(ConductorFixture, VersionFillsExactlyTwelveBytes)
{
    char buf[16];
    // Filling with 'x' makes any write past the twelfth byte show up at buf[12].
    std::memset(buf, 'x', sizeof buf);
    ASSERT_EQ(0, engine->GetVersion(buf));
    // The version text is padded with NUL bytes to exactly 12 bytes.
    EXPECT_EQ(0, std::memcmp(buf, "z_v2.4.1\0\0\0\0", 12));
    EXPECT_EQ('x', buf[12]);
}

TEST_F(ConductorFixture, CodecQuestionsByNameAndByNumber)
{
    ASSERT_EQ(0, engine->Init());
    // With mode 0 the first argument is a codec name, matched without regard to case, so "AMR" and
    // "amr" both answer 1.
    EXPECT_EQ(1, engine->IsCodecSupported("AMR", 0));
    EXPECT_EQ(1, engine->IsCodecSupported("amr", 0));
    EXPECT_EQ(0, engine->IsCodecSupported("ILBC", 0));
    // With mode 1 the same argument is a payload type written as decimal text: 107 answers 1 and
    // 97 answers 0.
    EXPECT_EQ(1, engine->IsCodecSupported("107", 1));
    EXPECT_EQ(0, engine->IsCodecSupported("97", 1));
    CodecList list;
    int n = engine->GetCodecList(&list);
    // The row count comes back both as the result and in list.count, and the first row is PCMU at
    // payload type 0.
    ASSERT_GT(n, 5);
    EXPECT_EQ(n, list.count);
    EXPECT_EQ(0, list.rows[0].codec.payload_type);
    EXPECT_STREQ("PCMU", list.rows[0].codec.name);
    EXPECT_EQ(1, list.rows[n - 1].enabled);
    EXPECT_EQ(-1, engine->GetCodecList(nullptr));
}

TEST_F(ConductorFixture, DtmfKeysMapToEvents)
{
    ASSERT_EQ(0, Start());
    // Digits map to 0–9, '*' to 10, '#' to 11, the letters A–D in either case to 12–15, and '!' to
    // 16.
    const std::pair<char, int> keys[] = {{'0', 0}, {'9', 9}, {'*', 10}, {'#', 11}, {'a', 12}, {'B', 13},
                                         {'c', 14}, {'D', 15}, {'!', 16}};
    for (auto [key, event] : keys) {
        EXPECT_EQ(0, engine->SendDtmf(key)) << key;
        EXPECT_EQ(event, fake->dtmfEvent) << key;
    }
    // 'e' is refused before the voice engine is reached, so the count of SendTelephoneEvent calls
    // does not change.
    int before = fake->Count("SendTelephoneEvent");
    EXPECT_EQ(-1, engine->SendDtmf('e'));
    EXPECT_EQ(before, fake->Count("SendTelephoneEvent"));
    // Once audio has stopped, DTMF answers -1.
    engine->StopAudio();
    EXPECT_EQ(-1, engine->SendDtmf('1'));
}

TEST_F(ConductorFixture, SecondStatisticsQueryWithoutNewSampleIsAllInvalid)
{
    // configure sets the fake's starting statistics: a round trip of 120 ms and one packet sent.
    configure = [](FakeVoiceEngine& f) { f.stats.rtt_ms = 120; f.stats.packets_sent = 1; };
    ASSERT_EQ(0, Start(18));
    // Each tick in this test follows a higher packets_sent: 2 here and 3 later.
    fake->stats.packets_sent = 2;
    C().MonitorTick(); // round trip non-zero: fed at once
    CallStatistics first, second;
    ASSERT_EQ(0, engine->GetNetworkStatistics(&first));
    EXPECT_EQ(1, first.mos.valid);
    EXPECT_EQ(1, first.mos.count);
    EXPECT_EQ(1, first.rtt.valid);
    EXPECT_DOUBLE_EQ(120, first.rtt.last); // unscaled
    // The MOS estimate must lie strictly between 1.0 and 4.5.
    EXPECT_GT(first.mos.last, 1.0);
    EXPECT_LT(first.mos.last, 4.5);
    // A second query with no tick in between reports all five statistics as not valid.
    ASSERT_EQ(0, engine->GetNetworkStatistics(&second));
    EXPECT_EQ(0, second.mos.valid + second.rtt.valid + second.loss.valid + second.burst.valid + second.ie.valid);
    fake->stats.packets_sent = 3;
    C().MonitorTick();
    ASSERT_EQ(0, engine->GetNetworkStatistics(&second));
    // The new tick adds a second sample, so the MOS count reaches 2 and the values are valid
    // again.
    EXPECT_EQ(2, second.mos.count);
    EXPECT_EQ(1, second.mos.valid);
}

TEST_F(ConductorFixture, MediaConfigMarksOnlyTheRecordsGiven)
{
    ASSERT_EQ(0, Start());
    EXPECT_EQ(0, C().PendingConfig()); // applied at start
    AudioSwitches audio;
    audio.echo_cancellation = 0;
    // Only the records passed as non-null are marked pending.
    ASSERT_EQ(0, engine->SetMediaConfig(nullptr, nullptr, &audio, nullptr));
    EXPECT_EQ(kPendingAudio, C().PendingConfig());
    RtpSettings rtp{7, 0};
    NetworkFlags net;
    net.packet_mode = 1;
    ASSERT_EQ(0, engine->SetMediaConfig(&net, nullptr, nullptr, &rtp));
    // The bits accumulate. The audio bit from the earlier call stays set alongside the RTP and
    // network bits, and the second argument is never marked because it was null both times.
    EXPECT_EQ(kPendingAudio | kPendingRtp | kPendingNetwork, C().PendingConfig());

    // Clearing the call record first means the checks below see only what the tick did.
    fake->ClearCalls();
    fake->stats.packets_sent = 5;
    C().MonitorTick();
    EXPECT_EQ(0, C().PendingConfig());
    EXPECT_TRUE(fake->Called("SetEcStatus:0"));
    EXPECT_TRUE(fake->Called("SetPacketTimeoutNotification:7"));
    EXPECT_TRUE(fake->Called("SetPacketMode:1"));
    EXPECT_TRUE(Traced("update RTP cfg uiRTPTimeout=7 uiFixLowPayload=0"));

    NetworkFlags readNet;
    RtpSettings readRtp;
    AudioSwitches readAudio;
    // Reading back returns the values set earlier, and a null pointer skips that record.
    ASSERT_EQ(0, engine->GetMediaConfig(&readNet, nullptr, &readAudio, &readRtp));
    EXPECT_EQ(1, readNet.packet_mode);
    EXPECT_EQ(7, readRtp.rtp_timeout_s);
    EXPECT_EQ(0, readAudio.echo_cancellation);
}

TEST_F(ConductorFixture, ReceiveSideProcessingFollowsG729)
{
    ASSERT_EQ(0, Start(18));
    // Payload type 18 turns receive-side AGC and noise suppression on, and payload type 0 below
    // turns both off.
    EXPECT_TRUE(fake->Called("SetRxAgcStatus:1"));
    EXPECT_TRUE(fake->Called("SetRxNsStatus:1"));
    engine->StopAudio();
    // ClearCalls makes the second check see only the calls from the second start.
    fake->ClearCalls();
    ASSERT_EQ(0, Start(0));
    EXPECT_TRUE(fake->Called("SetRxAgcStatus:0"));
    EXPECT_TRUE(fake->Called("SetRxNsStatus:0"));
}

TEST_F(ConductorFixture, ReferenceCountedLifetime)
{
    ASSERT_EQ(0, engine->Init());
    // A second Init also returns 0 and leaves the state at 1.
    ASSERT_EQ(0, engine->Init());
    EXPECT_EQ(1, engine->GetState());
    engine->Uninit();
    // The first Uninit only drops the count. The second one brings the state to 0 and rt.Current()
    // to null.
    EXPECT_EQ(1, engine->GetState());
    engine->Uninit();
    EXPECT_EQ(0, engine->GetState());
    EXPECT_EQ(nullptr, rt.Current());
}

TEST_F(ConductorFixture, FailedEngineInitLeavesNoConductor)
{
    configure = [](FakeVoiceEngine& f) { f.initResult = -1; };
    // If the voice engine's Init fails, Init returns -1 and rt.Current() stays null.
    EXPECT_EQ(-1, engine->Init());
    EXPECT_EQ(nullptr, rt.Current());
    EXPECT_TRUE(Traced("InitEngine error\n"));
    // A factory that gives an empty pointer also fails Init, with its own trace line.
    rt.factory = [] { return std::unique_ptr<voe::VoiceEngine>(); };
    EXPECT_EQ(-1, engine->Init());
    EXPECT_TRUE(Traced("Web RTC! InitEngine handle null \n"));
}

} // namespace
} // namespace media_test
