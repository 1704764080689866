// API calls from another thread while the audio thread runs frames: run
// under ThreadSanitizer to check the locking.
#include "VoeTestUtil.h"

#include <gtest/gtest.h>

#include <thread>

using namespace voe_test;

namespace {

TEST(Concurrency, ApiCallsWhileTheAudioThreadRuns)
{
    Side b;
    voe::EngineOptions opt;
    // The null device runs frames in real time on its own thread, so each call below overlaps
    // running frames.
    opt.device = voe::CreateNullAudioDevice(); // real time, on its own thread
    auto a = voe::VoiceEngine::Create(std::move(opt));
    ASSERT_EQ(0, a->Base().Init());
    int ch = a->Base().CreateChannel();
    ASSERT_EQ(0, a->Base().SetLocalReceiver(ch, 0, -1, "127.0.0.1"));
    ASSERT_EQ(0, a->Base().SetSendDestination(ch, b.port, "127.0.0.1"));
    ASSERT_EQ(0, a->Codec().SetSendCodec(ch, Row(107)));
    ASSERT_EQ(0, a->Base().StartReceive(ch));
    ASSERT_EQ(0, a->Base().StartPlayout(ch));
    ASSERT_EQ(0, a->Base().StartSend(ch));
    a->Processing().SetEcStatus(true, voe::kEcAec);
    // Results are ignored because the loop only exercises locking; the 5 ms sleeps spread the 30
    // rounds over at least 150 ms of frames.
    for (int i = 0; i < 30; ++i) {
        // The AMR rate alternates between 6700 and 12200 while frames are being encoded.
        a->Codec().SetCodecBitrate(ch, i % 2 ? 6700 : 12200);
        a->Dtmf().SendTelephoneEvent(ch, i % 10, true, 100, 10);
        voe::CallStatistics s;
        a->RtpRtcp().GetRTCPStatistics(ch, s);
        voe::NetworkStatistics n;
        a->JitterStats().GetNetworkStatistics(ch, n);
        a->Volume().SetSpeakerVolume(unsigned(i * 8));
        a->Volume().SetInputMute(ch, i % 3 == 0);
        a->Processing().SetNsStatus(i % 2 == 0, voe::kNsHighSuppression);
        int sent = 0;
        a->Network().SendUDPPacket(ch, "ping", 4, sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A second channel is created and deleted while the first still sends and plays.
    int second = a->Base().CreateChannel();
    EXPECT_EQ(0, a->Base().DeleteChannel(second));
    EXPECT_EQ(0, a->Base().DeleteChannel(ch));
    EXPECT_EQ(0, a->Base().Terminate());
}

} // namespace
