// Codec known answers, the codec table, and the send-codec operations'
// acceptance table.
#include "VoeTestUtil.h"

#include "media/voe/CodecRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace voe_test;

namespace {

// Builds an encoder from the table row Row gives for pltype and rate, using a fresh registry each
// time.
std::unique_ptr<voe::AudioEncoder> Encoder(int pltype, int rate = 0)
{
    voe::CodecRegistry registry;
    return registry.CreateEncoder(Row(pltype, rate));
}

TEST(CodecKnownAnswer, Amr122FrameIs32BytesStartingWith0x3C)
{
    // At 12.2 kbit/s, 160 samples encode to one header byte and 31 bytes of speech. Read through
    // the next test's masks, 0x3C gives (0x3C >> 3) & 0x0F = 7 with the 0x04 bit set.
    auto enc = Encoder(107, 12200);
    ASSERT_TRUE(enc);
    auto pcm = Tone(440, 6000, 160);
    uint8_t out[64];
    int n = enc->Encode(pcm.data(), out, sizeof out);
    EXPECT_EQ(32, n);
    EXPECT_EQ(0x3C, out[0]);
}

TEST(CodecKnownAnswer, AmrFrameSizesFollowTheMode)
{
    // Each AMR rate gives its own frame length; for example, 4750 bit/s gives 13 bytes and 10200
    // gives 27.
    const std::pair<int, int> cases[] = {{4750, 13}, {5150, 14}, {5900, 16}, {6700, 18},
                                         {7400, 20}, {7950, 21}, {10200, 27}, {12200, 32}};
    for (auto [rate, bytes] : cases) {
        auto enc = Encoder(107, rate);
        auto pcm = Tone(440, 6000, 160);
        uint8_t out[64];
        EXPECT_EQ(bytes, enc->Encode(pcm.data(), out, sizeof out)) << rate;
        // The first byte carries the mode in bits 3–6 and the 0x04 bit, which every rate here must
        // set.
        int mode = (out[0] >> 3) & 0x0F;
        EXPECT_EQ(0x04, out[0] & 0x04) << "quality bit";
        int got = 0;
        // GetBitrate reports back the rate the encoder was made with.
        enc->GetBitrate(got);
        EXPECT_EQ(rate, got);
        EXPECT_GE(mode, 0);
    }
}

TEST(CodecKnownAnswer, AmrDecoderRefusesATruncatedFrame)
{
    voe::CodecRegistry registry;
    auto dec = registry.CreateDecoder(Row(107));
    uint8_t frame[5] = {0x3C, 1, 2, 3, 4}; // 12.2 kbit/s needs 31 bytes of speech
    int16_t out[160];
    // A zero length answers 0, not the -1 that a frame too short for its mode gets.
    EXPECT_EQ(-1, dec->Decode(frame, sizeof frame, out, 160));
    EXPECT_EQ(0, dec->Decode(frame, 0, out, 160));
}

TEST(CodecKnownAnswer, G729Gives20BytesFor160SamplesOfSpeech)
{
    auto enc = Encoder(18);
    auto pcm = Tone(700, 8000, 160);
    uint8_t out[64];
    // 160 samples of speech come out as 20 bytes.
    EXPECT_EQ(20, enc->Encode(pcm.data(), out, sizeof out));

    // With Annex B on, silence leaves a 2-byte descriptor or nothing.
    enc->SetInternalDtx(true);
    std::vector<int16_t> silence(160, 0);
    for (int i = 0; i < 20; ++i) {
        int n = enc->Encode(silence.data(), out, sizeof out);
        // The allowed lengths are sums of 10-byte speech frames and 2-byte descriptors; for
        // example, 12 is one of each.
        EXPECT_TRUE(n == 0 || n == 2 || n == 10 || n == 12 || n == 20) << n;
    }
    // Whatever the encoder emits next, its length is even.
    EXPECT_EQ(0, enc->Encode(silence.data(), out, sizeof out) % 2);
}

TEST(CodecKnownAnswer, G729DecoderTakesSpeechFramesAndDescriptors)
{
    voe::CodecRegistry registry;
    auto dec = registry.CreateDecoder(Row(18));
    uint8_t payload[22] = {};
    int16_t out[400];
    // 20 bytes decode to 160 samples, a lone 2-byte descriptor gives 0 samples, and 7 bytes are
    // refused.
    EXPECT_EQ(160, dec->Decode(payload, 20, out, 400));
    EXPECT_EQ(80, dec->Decode(payload, 12, out, 400)); // speech, then a descriptor
    EXPECT_EQ(0, dec->Decode(payload, 2, out, 400));
    EXPECT_EQ(-1, dec->Decode(payload, 7, out, 400));
}

TEST(CodecKnownAnswer, G711CompandsKnownValues)
{
    voe::CodecRegistry registry;
    // Each case gives a payload type, a constant input sample and the expected first code byte;
    // payload 0 is μ-law and 8 is A-law.
    const std::tuple<int, int16_t, uint8_t> cases[] = {
        {0, 0, 0xFF}, {0, -1, 0x7F}, {0, 32767, 0x80}, {0, -32768, 0x00},
        {8, 0, 0xD5}, {8, 32767, 0xAA}, {8, -32768, 0x2A},
    };
    for (auto [pt, sample, code] : cases) {
        auto enc = registry.CreateEncoder(Row(pt));
        std::vector<int16_t> pcm(160, sample);
        uint8_t out[160];
        ASSERT_EQ(160, enc->Encode(pcm.data(), out, sizeof out));
        EXPECT_EQ(code, out[0]) << pt << " " << sample;
    }
    // Round trip error stays within the companding step.
    for (int pt : {0, 8}) {
        auto enc = registry.CreateEncoder(Row(pt));
        auto dec = registry.CreateDecoder(Row(pt));
        auto pcm = Tone(1000, 12000, 160);
        uint8_t bytes[160];
        int16_t back[160];
        enc->Encode(pcm.data(), bytes, sizeof bytes);
        ASSERT_EQ(160, dec->Decode(bytes, 160, back, 160));
        // The tolerance grows with the sample's size: at 12000 it is 12000/16 + 16 = 766, and at 0
        // it is 16.
        for (int i = 0; i < 160; ++i) EXPECT_NEAR(pcm[size_t(i)], back[i], std::abs(pcm[size_t(i)]) / 16 + 16);
    }
}

TEST(CodecTable, ElevenRowsInTableOrder)
{
    voe::CodecRegistry on;
    // The registry holds 11 rows, and At answers null outside indices 0–10.
    ASSERT_EQ(11, on.Count());
    const int order[] = {0, 8, 110, 118, 106, 107, 18, 13, 98, 99, 101};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(order[i], on.At(i)->inst.pltype) << i;
    // ByPayloadType finds a row by its payload type, not by its index.
    const auto& silk = on.ByPayloadType(106)->inst;
    EXPECT_STREQ("SILK", silk.plname);
    EXPECT_EQ(16000, silk.rate);
    EXPECT_EQ(160, silk.pacsize);
    EXPECT_EQ(nullptr, on.At(11));
    EXPECT_EQ(nullptr, on.At(-1));
    const auto& amr = on.ByPayloadType(107)->inst;
    EXPECT_STREQ("AMR", amr.plname);
    EXPECT_EQ(12200, amr.rate);
    EXPECT_EQ(160, amr.pacsize);
    EXPECT_EQ(240, on.ByPayloadType(101)->inst.pacsize);
    EXPECT_EQ(32000, on.ByPayloadType(99)->inst.plfreq);
}

TEST(CodecTable, CreatesCodecsByNameAndRateOnly)
{
    voe::CodecRegistry registry;
    // Builds a decoder from name, sampling rate and channel count only; rate is 0, so the bitrate
    // plays no part.
    auto make = [&](const char* name, int rate, int channels) {
        voe::CodecInst inst;
        std::strncpy(inst.plname, name, sizeof inst.plname - 1);
        inst.plfreq = rate;
        inst.channels = channels;
        inst.pacsize = 160;
        inst.rate = 0;
        return registry.CreateDecoder(inst) != nullptr;
    };
    EXPECT_TRUE(make("pcmu", 8000, 1));
    // Names match without regard to case, and a PCMA request with 2 channels is accepted too.
    EXPECT_TRUE(make("PCMA", 8000, 2));
    EXPECT_TRUE(make("g729", 8000, 1));
    EXPECT_TRUE(make("CN", 16000, 1));
    // Comfort noise is made at 16000 Hz but not at 11025 Hz, and SILK only at 8000 Hz, although
    // its table row's rate field reads 16000.
    EXPECT_FALSE(make("CN", 11025, 1));
    EXPECT_TRUE(make("silk", 8000, 1));
    EXPECT_FALSE(make("SILK", 16000, 1));
    for (const char* other : {"iSAC", "ILBC", "AMR-WB", "CELT", "G722", "speex", "L16", "red"})
        EXPECT_FALSE(make(other, 8000, 1)) << other;
}

// The send-codec operations through the engine, as the media engine calls them.
class CodecOperations : public ::testing::Test {
protected:
    Side side;
    voe::VoiceCodec& codec() { return side.engine->Codec(); }
    // LastError is read right after each refused call, so it shows that call's error code.
    int LastError() { return side.engine->Base().LastError(); }
    void Use(int pltype) { ASSERT_EQ(0, codec().SetSendCodec(side.channel, Row(pltype))); }
};

TEST_F(CodecOperations, AcceptanceTable)
{
    // Each row holds a payload type, whether value is a bitrate or a payload length, the value
    // itself, and the expected result.
    struct Case {
        int pltype;
        bool bitrate; // else payload length
        int value;
        int result;
    };
    // AMR takes only its mode rates and no payload length. SILK takes bitrates from 5000 to 100000
    // inclusive and lengths 480 and 800, but not 400 or 960. G.729 takes 8000 bit/s and lengths
    // 160 and 240. G.711 takes 64000 bit/s and no payload length.
    const Case cases[] = {
        {107, true, 7950, 0},   {107, true, 4750, 0},   {107, true, 8000, -1},  {107, true, 12200, 0},
        {107, false, 160, -1},  {107, false, 480, -1},
        {106, true, 5000, 0},   {106, true, 100000, 0}, {106, true, 4999, -1},  {106, true, 100001, -1},
        {106, false, 480, 0},   {106, false, 800, 0},   {106, false, 400, -1},  {106, false, 960, -1},
        {18, true, 8000, 0},    {18, true, 6400, -1},   {18, false, 240, 0},    {18, false, 160, 0},
        {0, true, 64000, 0},    {0, true, 56000, -1},   {0, false, 160, -1},
        {8, true, 64000, 0},    {8, false, 320, -1},
    };
    for (const Case& c : cases) {
        // The send codec is set again from its table row before each case is probed.
        Use(c.pltype);
        int r = c.bitrate ? codec().SetCodecBitrate(side.channel, c.value) : codec().setPayloadLen(side.channel, c.value);
        EXPECT_EQ(c.result, r) << c.pltype << (c.bitrate ? " rate " : " length ") << c.value;
        if (r == 0) {
            // got starts as -7, so if it still reads -7 afterwards, the getter did not write it.
            int got = -7;
            int gr = c.bitrate ? codec().GetCodecBitrate(side.channel, got) : codec().getPayloadLen(side.channel, got);
            EXPECT_EQ(0, gr);
            // AMR and SILK report back the bitrate just set, and every accepted length reads back
            // as set. G.711 and G.729 accept a bitrate, but GetCodecBitrate writes nothing for
            // them.
            if (c.pltype == 107 || c.pltype == 106 || !c.bitrate) EXPECT_EQ(c.value, got);
            else EXPECT_EQ(-7, got) << "G.711 and G.729 leave the rate alone";
        } else {
            // Every refusal in the table sets kVoeCodecRefused.
            EXPECT_EQ(voe::kVoeCodecRefused, LastError());
        }
    }
}

TEST_F(CodecOperations, AmrRateSelectsTheModeOfLaterPackets)
{
    Use(107);
    ASSERT_EQ(0, codec().SetCodecBitrate(side.channel, 7950));
    voe::CodecInst now;
    ASSERT_EQ(0, codec().GetSendCodec(side.channel, now));
    // The send codec now carries the new rate, yet a payload length still cannot be read for AMR.
    EXPECT_EQ(7950, now.rate);
    int len = 0;
    EXPECT_EQ(-1, codec().getPayloadLen(side.channel, len));
}

TEST_F(CodecOperations, ErrorCodesForMissingEngineChannelAndCodec)
{
    int v = 0;
    // A channel number five past this one gives kVoeChannelNotFound.
    EXPECT_EQ(-1, codec().SetCodecBitrate(side.channel + 5, 12200));
    EXPECT_EQ(voe::kVoeChannelNotFound, LastError());
    EXPECT_EQ(-1, codec().getPayloadLen(side.channel + 5, v));
    EXPECT_EQ(voe::kVoeChannelNotFound, LastError());
    // A channel that exists but has no send codec gives a different error from a missing channel.
    EXPECT_EQ(-1, codec().GetCodecBitrate(side.channel, v)); // no send codec yet
    EXPECT_EQ(voe::kVoeCannotRetrieveSendCodec, LastError());
    // After Terminate even channel 0 answers kVoeNotInitialized.
    side.engine->Base().Terminate();
    EXPECT_EQ(-1, codec().SetCodecBitrate(0, 12200));
    EXPECT_EQ(voe::kVoeNotInitialized, LastError());
}

// Silence suppression as a stream is asked for it: DTX on turns VAD on whatever
// was asked (the answer is 1 when VAD was asked off), and silence then leaves as
// comfort noise; with DTX off, as ordinary packets of the send codec.
TEST(SilenceSuppression, DtxOnTurnsVadOn)
{
    struct Case {
        bool vad, noDtx;
        int answer;
        bool vadAfter;
        bool comfortNoise;  // silence leaves as payload type 13
    } cases[] = {
        {false, false, 1, true, true},
        {true, false, 0, true, true},
        {false, true, 0, false, false},
        {true, true, 0, true, false},
    };
    struct Seen : voe::SendHook {
        std::vector<int> types;
        // A packet of 12 bytes or more holds a full RTP fixed header, and the low 7 bits of its
        // second byte are the payload type.
        int BeforeSend(int, uint8_t* packet, size_t length, size_t) override
        {
            if (length >= 12) types.push_back(packet[1] & 0x7F);
            return int(length);
        }
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << "vad " << row.vad << " no dtx " << row.noDtx);
        Loopback loop;
        ASSERT_TRUE(loop.Start(Row(0)));  // PCMU: no silence scheme of its own
        auto& a = *loop.a.engine;
        EXPECT_EQ(row.answer, a.Codec().SetVADStatus(loop.a.channel, row.vad, 0, row.noDtx));
        bool enabled = false, dtxDisabled = false;
        int mode = -1;
        ASSERT_EQ(0, a.Codec().GetVADStatus(loop.a.channel, enabled, mode, dtxDisabled));
        EXPECT_EQ(row.vadAfter, enabled);
        EXPECT_EQ(row.noDtx, dtxDisabled);
        Seen seen;
        ASSERT_EQ(0, a.Network().RegisterSendHook(loop.a.channel, seen));
        loop.Pump(100);  // 1 s of the file device's silence
        a.Network().DeRegisterSendHook(loop.a.channel);
        ASSERT_FALSE(seen.types.empty());
        // Payload type 13 is one of the codec table's rows.
        bool cn = std::count(seen.types.begin(), seen.types.end(), 13) > 0;
        EXPECT_EQ(row.comfortNoise, cn);
        // PCMU at 160 samples per packet gives about 50 packets in the second, and without comfort
        // noise at least 40 of them must carry payload type 0.
        EXPECT_EQ(!row.comfortNoise, std::count(seen.types.begin(), seen.types.end(), 0) >= 40);  // of about 50
    }
}

TEST_F(CodecOperations, SendCodecMustBeARowOfTheTable)
{
    voe::CodecInst bad = Row(0);
    // A PCMU row with its payload type changed to 97 is refused as unsupported.
    bad.pltype = 97;
    EXPECT_EQ(-1, codec().SetSendCodec(side.channel, bad));
    EXPECT_EQ(voe::kVoeCodecNotSupported, LastError());
    voe::CodecInst tev = Row(101);
    // Row 101 comes from the table yet is still refused as a send codec, and NumOfCodecs stays at
    // 11.
    EXPECT_EQ(-1, codec().SetSendCodec(side.channel, tev));
    EXPECT_EQ(11, codec().NumOfCodecs());
}

} // namespace
