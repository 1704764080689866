// Two engines in one process on 127.0.0.1, each on a file device that the
// test pumps: what one captures must come out of the other.
#include "VoeTestUtil.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

using namespace voe_test;

namespace {

// Peak of the test tone in sample units; dividing it by the square root of two gives the RMS level
// of that sine, the reference the level checks below compare against.
constexpr double kAmplitude = 8000;

// One codec to run a tone through; pltype picks the row passed to Row() and names the test
// instance.
struct ToneCase {
    const char* name;
    int pltype;
    int rate; // 0: the table's rate
};

// Parameterised by ToneCase, so each codec in the list below runs the same loopback check on its
// own.
class ToneThroughCodec : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneThroughCodec, ArrivesAsTheSameToneAndEveryPacketArrives)
{
    const ToneCase& c = GetParam();
    Loopback link;
    // Input is set before Start so the first captured frame is already the tone.
    link.a.device->SetInputSamples(Tone(1000, kAmplitude, 8000 * 3));
    ASSERT_TRUE(link.Start(Row(c.pltype, c.rate)));
    link.Pump(200); // 2 s
    link.a.engine->Base().StopSend(link.a.channel);
    link.Pump(10); // what is still on its way

    std::vector<int16_t> played = link.b.device->PlayedSamples();
    // At least 16000 played samples are needed so the one-second block that starts 6000 samples in
    // (8000 samples at 8 kHz) lies wholly inside the output.
    ASSERT_GE(played.size(), 16000u);
    // One second of steady state, well after the jitter buffer filled.
    const int16_t* block = played.data() + 6000;
    ToneReport r = Analyse(block, 8000, 1000, kAmplitude / std::sqrt(2.0));
    // A peak 20 dB over its neighbouring bins means the codec kept a clean 1 kHz line rather than
    // noise or distortion.
    EXPECT_GE(r.peak_over_neighbours_db, 20.0) << c.name;
    EXPECT_NEAR(r.level_db, 0.0, 3.0) << c.name;

    voe::CallStatistics sent, received;
    ASSERT_EQ(0, link.a.engine->RtpRtcp().GetRTCPStatistics(link.a.channel, sent));
    ASSERT_EQ(0, link.b.engine->RtpRtcp().GetRTCPStatistics(link.b.channel, received));
    // Two seconds of sending must give more than 90 packets.
    EXPECT_GT(sent.packets_sent, 90u);
    // Equal counts hold only because sending stopped and the link was drained before the
    // statistics were read.
    EXPECT_EQ(sent.packets_sent, received.packets_received) << c.name;
    EXPECT_EQ(0u, received.cumulative_lost);
}

// gtest builds each instance name from ToneCase::name, so every name must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Codecs, ToneThroughCodec,
    ::testing::Values(ToneCase{"PCMU", 0, 0}, ToneCase{"PCMA", 8, 0}, ToneCase{"PCMU_stereo", 110, 0},
                      ToneCase{"PCMA_stereo", 118, 0}, ToneCase{"G729", 18, 0},
                      ToneCase{"AMR_4750", 107, 4750}, ToneCase{"AMR_5150", 107, 5150},
                      ToneCase{"AMR_5900", 107, 5900}, ToneCase{"AMR_6700", 107, 6700},
                      ToneCase{"AMR_7400", 107, 7400}, ToneCase{"AMR_7950", 107, 7950},
                      ToneCase{"AMR_10200", 107, 10200}, ToneCase{"AMR_12200", 107, 12200},
                      ToneCase{"SILK", 106, 0},
                      ToneCase{"SILK_100000", 106, 100000}),
    [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

// Records every packet a channel sends.
struct PacketTap : voe::SendHook {
    std::vector<std::vector<uint8_t>> packets;
    // Copies each outgoing packet and returns its full length, so the packet goes out unchanged.
    int BeforeSend(int, uint8_t* packet, size_t length, size_t) override
    {
        packets.emplace_back(packet, packet + length);
        return int(length);
    }
};

TEST(Dtmf, KeyFiveLeavesAsTelephoneEventsWithMarkerFirstAndEndBitOnTheLastThree)
{
    Loopback link;
    PacketTap tap;
    link.a.engine->Network().RegisterSendHook(link.a.channel, tap);
    ASSERT_TRUE(link.Start(Row(18)));
    link.a.device->SetInputSamples(Tone(500, kAmplitude, 8000 * 2));
    link.Pump(20);
    // Key 5 lasting 160 ms, with 10 as the volume field checked in byte 13 below.
    ASSERT_EQ(0, link.a.engine->Dtmf().SendTelephoneEvent(link.a.channel, 5, true, 160, 10));
    link.Pump(40);

    std::vector<std::vector<uint8_t>> events;
    // In an RTP header the low seven bits of byte 1 are the payload type and the top bit is the
    // marker; only packets with payload type 101 are kept as events.
    for (auto& p : tap.packets)
        if ((p[1] & 0x7F) == 101) events.push_back(p);
    ASSERT_GE(events.size(), 5u);
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& p = events[i];
        // Each event packet is a 12-byte RTP header plus a 4-byte event: key, end bit with volume,
        // and a 16-bit duration.
        ASSERT_EQ(16u, p.size());
        EXPECT_EQ(5, p[12]) << i;
        EXPECT_EQ(i == 0, (p[1] & 0x80) != 0) << "marker on packet " << i;
        bool end = p[13] & 0x80;
        // The end bit is set on the last three packets only; for example, with 7 events, packets
        // 4, 5 and 6 carry it.
        EXPECT_EQ(i + 3 >= events.size(), end) << "end bit on packet " << i;
        EXPECT_EQ(10, p[13] & 0x3F);
        // Every packet of the event carries the event's start time.
        EXPECT_EQ(0, std::memcmp(&events[0][4], &p[4], 4));
    }
    // The final duration is the whole 160 ms.
    const auto& last = events.back();
    // Duration counts 8 kHz timestamp units, so 160 ms is 160 × 8 = 1280.
    EXPECT_EQ(1280, (last[14] << 8) | last[15]);

    int event = -1, count = 0;
    link.b.engine->Dtmf().GetLastReceivedTelephoneEvent(link.b.channel, event, count);
    EXPECT_EQ(5, event);
    EXPECT_EQ(1, count);
}

TEST(Dtmf, RefusesEventsOutsideTheTableAndWhileNotSending)
{
    Loopback link;
    auto& dtmf = link.a.engine->Dtmf();
    // Before Start the channel is not sending, so the event is refused and the engine records why.
    EXPECT_EQ(-1, dtmf.SendTelephoneEvent(link.a.channel, 5));
    EXPECT_EQ(voe::kVoeNotSending, link.a.engine->Base().LastError());
    ASSERT_TRUE(link.Start(Row(0)));
    // Key 17 is refused and key 16 accepted, so 16 is the highest key the table takes.
    EXPECT_EQ(-1, dtmf.SendTelephoneEvent(link.a.channel, 17));
    EXPECT_EQ(0, dtmf.SendTelephoneEvent(link.a.channel, 16));
    // A 50 ms duration is refused, while the 160 ms used by the test above is accepted.
    EXPECT_EQ(-1, dtmf.SendTelephoneEvent(link.a.channel, 5, true, 50));
}

TEST(Rtcp, ReportsARoundTripTime)
{
    Loopback link(100);
    ASSERT_TRUE(link.Start(Row(0)));
    voe::CallStatistics a;
    // RTCP runs on the wall clock: pump at about real time, for at most 5 s.
    for (int i = 0; i < 500 * tarvo_test::TimeScale() && !a.rtt_valid; ++i) {
        link.Pump(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        link.a.engine->RtpRtcp().GetRTCPStatistics(link.a.channel, a);
    }
    EXPECT_TRUE(a.rtt_valid);
    EXPECT_GE(a.rtt_ms, 0);
    EXPECT_LT(a.rtt_ms, 100);
    EXPECT_GT(a.rtcp_received, 0u);
    // It starts at 255 so a returned 0 shows the call really wrote the loss fraction.
    unsigned short fraction = 255;
    EXPECT_EQ(0, link.a.engine->RtpRtcp().GetRemoteRTCPData(link.a.channel, fraction));
    EXPECT_EQ(0, fraction);
}

TEST(Network, RawDatagramLeavesFromTheRtpSocket)
{
    Loopback link;
    ASSERT_TRUE(link.Start(Row(0)));
    // The device-check packet: an RTP header with comfort-noise payload type.
    const uint8_t probe[21] = {0x80, 0x0D, 0x02, 0x38, 0xED, 0xC0, 0xB8, 0x09, 0x70, 0x3C, 0x46,
                               0x50, 0x45, 0x86, 0x67, 0xA5, 0x8A, 0x7A, 0x76, 0x7B, 0x9C};
    int sent = 0;
    EXPECT_EQ(0, link.a.engine->Network().SendUDPPacket(link.a.channel, probe, sizeof probe, sent));
    // The reported byte count must equal the whole 21-byte probe.
    EXPECT_EQ(21, sent);
    link.Pump(1);
    voe::CallStatistics b;
    link.b.engine->RtpRtcp().GetRTCPStatistics(link.b.channel, b);
    // The probe reaches the other engine through its RTP socket and is counted as a received
    // packet.
    EXPECT_GE(b.packets_received, 1u);
}

struct Recorder : voe::VoiceEngineObserver {
    std::vector<int> codes;
    void CallbackOnError(int, int code) override { codes.push_back(code); }
};

struct TraceLines : voe::TraceCallback {
    std::vector<std::string> lines;
    void Print(int, const char* text, int length) override { lines.emplace_back(text, size_t(length)); }
};

TEST(Liveness, SilenceGivesOneWayThenTimeOutAndPacketsAreAnnounced)
{
    Loopback link;
    Recorder seen;
    link.b.engine->Base().RegisterVoiceEngineObserver(seen);
    TraceLines trace;
    link.b.engine->SetTraceCallback(&trace);
    link.b.engine->SetTraceFilter(voe::kTraceAll);
    ASSERT_TRUE(link.Start(Row(0)));
    auto& net = link.b.engine->Network();
    // Timeout notification on, with 5 as the limit: after 3.1 s of silence only the one-way event
    // is expected, and after 5.1 s the hang-up time-out too.
    ASSERT_EQ(0, net.SetPacketTimeoutNotification(link.b.channel, true, 5));
    link.a.engine->Base().StopSend(link.a.channel);
    net.SetConnectStatus(link.b.channel, true);
    // Only b's device is pumped, so a sends nothing during these 3.1 s.
    for (int i = 0; i < 310; ++i) link.b.device->Pump(1); // 3.1 s
    ASSERT_EQ(std::vector<int>{voe::kVoeReceivePacketSinglepass}, seen.codes);
    // Packets again: the 12th one is announced, once.
    link.a.device->SetInputSamples(Tone(500, kAmplitude, 8000 * 2));
    link.a.engine->Base().StartSend(link.a.channel);
    link.Pump(100);
    EXPECT_EQ((std::vector<int>{voe::kVoeReceivePacketSinglepass, voe::kVoeReceivePacketReceived}), seen.codes);
    link.a.engine->Base().StopSend(link.a.channel);
    // 5.1 s of silence again: a second one-way event, then the time-out.
    for (int i = 0; i < 510; ++i) link.b.device->Pump(1);
    ASSERT_GE(seen.codes.size(), 4u);
    EXPECT_EQ(voe::kVoeReceivePacketSinglepass, seen.codes[2]);
    EXPECT_EQ(voe::kVoeReceivePacketTimeout, seen.codes[3]);
    // seen and trace are declared after link and so are destroyed before it; they are unregistered
    // first so the engine cannot call into destroyed objects.
    link.b.engine->Base().DeRegisterVoiceEngineObserver();
    link.b.engine->SetTraceCallback(nullptr);
    // The trace tells the same story, in the words a reader of it looks for.
    const std::string id = std::to_string(link.b.channel);
    const std::vector<std::string> story = {
        "webrtc::RTPReceiver::PacketTimeout receiver is failed, try to restart UDP port;",
        "Channel::OnPacketSinglePass(id=" + id + ")",
        "Channel::OnPacketSinglePass() => CallbackOnError(VE_RECEIVE_PACKET_SINGLEPASS)",
        "webrtc::RTPReceiver::IncomingRTPPacket restart UDP port successfully;",
        "Channel::OnReceivedPacket(id=" + id + ", packetType=0)",
        "webrtc::RTPReceiver::PacketTimeout receiver is failed, try to restart UDP port;",
        "webrtc::RTPReceiver::PacketTimeout timeout, will be hung up;",
    };
    auto at = trace.lines.begin();
    for (const std::string& line : story) {
        // The search resumes from the previous match, so the story lines must appear in the trace
        // in the listed order, with anything else allowed between them.
        at = std::find(at, trace.lines.end(), line);
        ASSERT_NE(at, trace.lines.end()) << "missing, or out of order: " << line;
    }
}

// Packets back after the hang-up time-out (which the Conductor passes on only
// in a connected call): the receipt is told as restarted (8082) instead of
// received, once; after the next one-way silence the receipt is an ordinary
// one (8182) again.
TEST(Liveness, PacketsBackAfterATimeOutAreToldAsAReceiptRestarted)
{
    Loopback link;
    Recorder seen;
    link.b.engine->Base().RegisterVoiceEngineObserver(seen);
    TraceLines trace;
    link.b.engine->SetTraceCallback(&trace);
    link.b.engine->SetTraceFilter(voe::kTraceAll);
    ASSERT_TRUE(link.Start(Row(0)));
    auto& net = link.b.engine->Network();
    ASSERT_EQ(0, net.SetPacketTimeoutNotification(link.b.channel, true, 5));
    link.a.engine->Base().StopSend(link.a.channel);
    net.SetConnectStatus(link.b.channel, true);
    // 5.1 s with a sending nothing passes the 5 s limit, so both the one-way event and the
    // time-out are raised.
    for (int i = 0; i < 510; ++i) link.b.device->Pump(1); // 5.1 s
    ASSERT_EQ((std::vector<int>{voe::kVoeReceivePacketSinglepass, voe::kVoeReceivePacketTimeout}), seen.codes);

    link.a.device->SetInputSamples(Tone(500, kAmplitude, 8000 * 4));
    link.a.engine->Base().StartSend(link.a.channel);
    // The first packets after the time-out come back as a restarted receipt, not as an ordinary
    // received one.
    link.Pump(100);
    ASSERT_EQ((std::vector<int>{voe::kVoeReceivePacketSinglepass, voe::kVoeReceivePacketTimeout,
                                voe::kVoePacketReceiptRestarted}),
              seen.codes);
    EXPECT_NE(std::find(trace.lines.begin(), trace.lines.end(),
                        "Channel::OnPacketTimeout() => CallbackOnError(VE_PACKET_RECEIPT_RESTARTED)"),
              trace.lines.end());

    link.a.engine->Base().StopSend(link.a.channel);
    // 3.1 s of silence raises the one-way event again but stays under the time-out, so the next
    // packets are reported as received.
    for (int i = 0; i < 310; ++i) link.b.device->Pump(1);
    link.a.engine->Base().StartSend(link.a.channel);
    link.Pump(100);
    ASSERT_EQ(5u, seen.codes.size());
    EXPECT_EQ(voe::kVoeReceivePacketSinglepass, seen.codes[3]);
    EXPECT_EQ(voe::kVoeReceivePacketReceived, seen.codes[4]);
    // Unregistered before the locals go out of scope, for the same reason as in the test above.
    link.b.engine->Base().DeRegisterVoiceEngineObserver();
    link.b.engine->SetTraceCallback(nullptr);
}

} // namespace

namespace {

// Drops every tenth packet on its way out.
struct LossyLink : voe::SendHook {
    int seen = 0;
    int dropped = 0;
    int BeforeSend(int, uint8_t*, size_t length, size_t) override
    {
        // Drops the 10th, 20th, 30th… packet; returning 0 means that packet is not sent.
        if (++seen % 10 == 0) {
            ++dropped;
            return 0;
        }
        return int(length);
    }
};

TEST(JitterStatistics, ReportBufferSizeAndConcealLostPackets)
{
    Loopback link;
    LossyLink lossy;
    link.a.engine->Network().RegisterSendHook(link.a.channel, lossy);
    link.a.device->SetInputSamples(Tone(1000, kAmplitude, 8000 * 3));
    ASSERT_TRUE(link.Start(Row(0)));
    link.Pump(200);
    voe::NetworkStatistics n;
    ASSERT_EQ(0, link.b.engine->JitterStats().GetNetworkStatistics(link.b.channel, n));
    EXPECT_GE(n.current_buffer_size_ms, 10);
    EXPECT_LE(n.current_buffer_size_ms, 80);
    EXPECT_GE(n.preferred_buffer_size_ms, 40);
    // Two fewer than dropped are allowed: a dropped packet can be seen as lost only once a later
    // packet shows the gap.
    EXPECT_GE(int(n.lost_packets), lossy.dropped - 2);
    EXPECT_GT(n.concealed_frames, 0u);
    // Q14 loss rate, where 16384 is 100 %: 10 % is about 1638, so the bound of 1000 asks for
    // roughly 6 % or more.
    EXPECT_GT(n.packet_loss_rate, 1000); // about 10 % in Q14
    voe::CallStatistics b;
    link.b.engine->RtpRtcp().GetRTCPStatistics(link.b.channel, b);
    EXPECT_GE(int(b.cumulative_lost), lossy.dropped - 1);
    // 15 out of 255 is about 6 %, below the roughly 25 that 10 % loss would give.
    EXPECT_GT(b.fraction_lost, 15); // of 255
    // Concealment keeps the tone: the 1 kHz line still stands out.
    auto played = link.b.device->PlayedSamples();
    ToneReport r = Analyse(played.data() + 6000, 8000, 1000, kAmplitude / std::sqrt(2.0));
    // The bound is 10 dB, against 20 dB without loss, since concealed frames blur the tone.
    EXPECT_GE(r.peak_over_neighbours_db, 10.0);
}

} // namespace
