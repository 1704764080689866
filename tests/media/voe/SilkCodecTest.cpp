// The SILK codec over the SDK, through the codec glue: speech-like audio
// survives a round trip at 20 ms and 60 ms packets, a packet of several
// frames decodes whole, a lost packet is concealed, and payloads that are
// not SILK (random, cut short, oversized) are concealed or dropped without a
// read or write past their ends.
#include "VoeTestUtil.h"

#include "media/voe/CodecRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace voe_test;

namespace {

// A voiced, speech-like signal: a gliding pitch with harmonics under two
// formant bumps, in syllables of rising and falling loudness.
std::vector<int16_t> Speechlike(int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        double t = i / 8000.0;
        double f0 = 140 + 40 * std::sin(2 * M_PI * 1.3 * t);
        phase += 2 * M_PI * f0 / 8000.0;
        double v = 0;
        for (int h = 1; h * f0 < 3600; ++h) {
            double f = h * f0;
            double shape = std::exp(-std::pow((f - 600) / 300, 2)) + 0.6 * std::exp(-std::pow((f - 1700) / 400, 2)) + 0.05;
            v += shape * std::sin(h * phase) / std::sqrt(h);
        }
        double envelope = 0.55 + 0.45 * std::sin(2 * M_PI * 3.0 * t);
        out[size_t(i)] = int16_t(std::lround(5000 * envelope * v));
    }
    return out;
}

// The best normalised correlation of decoded against input over the codec's
// delays up to 40 ms, and the delay that gives it.
std::pair<double, int> BestCorrelation(const std::vector<int16_t>& in, const std::vector<int16_t>& out)
{
    double best = -1;
    int at = 0;
    for (int lag = 0; lag <= 320; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 1600; i + size_t(lag) < out.size() && i < in.size(); ++i) {
            double x = in[i], y = out[i + size_t(lag)];
            xy += x * y, xx += x * x, yy += y * y;
        }
        double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (c > best) best = c, at = lag;
    }
    return {best, at};
}

struct Silk {
    voe::CodecRegistry registry;
    std::unique_ptr<voe::AudioEncoder> enc = registry.CreateEncoder(Row(106));
    std::unique_ptr<voe::AudioDecoder> dec = registry.CreateDecoder(Row(106));

    std::vector<std::vector<uint8_t>> EncodeAll(const std::vector<int16_t>& pcm)
    {
        std::vector<std::vector<uint8_t>> packets;
        const size_t step = size_t(enc->PacketSamples());
        for (size_t at = 0; at + step <= pcm.size(); at += step) {
            uint8_t out[5120];
            int n = enc->Encode(pcm.data() + at, out, sizeof out);
            EXPECT_GT(n, 0) << "packet at sample " << at;
            packets.emplace_back(out, out + std::max(n, 0));
        }
        return packets;
    }
};

TEST(SilkRoundTrip, SpeechlikeAudioComesBackAt20And60MsPackets)
{
    const auto pcm = Speechlike(8000 * 3);
    for (int samples : {160, 480}) {
        SCOPED_TRACE(testing::Message() << samples << " samples a packet");
        Silk s;
        ASSERT_EQ(0, s.enc->SetPacketSamples(samples));
        auto packets = s.EncodeAll(pcm);
        ASSERT_EQ(pcm.size() / size_t(samples), packets.size());
        std::vector<int16_t> decoded;
        size_t bytes = 0;
        for (const auto& p : packets) {
            int16_t out[960];
            int n = s.dec->Decode(p.data(), p.size(), out, std::size(out));
            ASSERT_EQ(samples, n) << "every frame of the packet decodes";
            decoded.insert(decoded.end(), out, out + n);
            bytes += p.size();
        }
        // 16 kbit/s is 2000 bytes a second: the encoder keeps near its target.
        double rate = double(bytes) * 8 / 3.0;
        EXPECT_GT(rate, 8000);
        EXPECT_LT(rate, 24000);
        auto [correlation, delay] = BestCorrelation(pcm, decoded);
        EXPECT_GT(correlation, 0.85) << "delay " << delay;
        EXPECT_LT(delay, 160);
        EXPECT_NEAR(Rms(decoded.data() + 1600, decoded.size() - 1600) / Rms(pcm.data() + 1600, pcm.size() - 1600), 1.0, 0.3);
    }
}

TEST(SilkRoundTrip, BitRateAndPacketSizeReachTheEncoder)
{
    const auto pcm = Speechlike(8000 * 2);
    auto bytes_at = [&](int bps, int samples) {
        Silk s;
        EXPECT_EQ(0, s.enc->SetBitrate(bps));
        EXPECT_EQ(0, s.enc->SetPacketSamples(samples));
        size_t total = 0;
        for (const auto& p : s.EncodeAll(pcm)) total += p.size();
        return total;
    };
    EXPECT_LT(bytes_at(6000, 160) * 2, bytes_at(24000, 160));
    // 100 ms packets: five frames each, one packet header instead of five.
    Silk s;
    ASSERT_EQ(0, s.enc->SetPacketSamples(800));
    auto packets = s.EncodeAll(pcm);
    EXPECT_EQ(20u, packets.size());
    int16_t out[960];
    EXPECT_EQ(800, s.dec->Decode(packets[3].data(), packets[3].size(), out, std::size(out)));
}

TEST(SilkLoss, ALostPacketIsConcealedFromWhatCameBefore)
{
    const auto pcm = Speechlike(8000);
    Silk s;
    ASSERT_EQ(0, s.enc->SetPacketSamples(480));
    auto packets = s.EncodeAll(pcm);
    int16_t out[960];
    for (size_t i = 0; i < 10; ++i) ASSERT_EQ(480, s.dec->Decode(packets[i].data(), packets[i].size(), out, 960));
    int16_t concealed[480];
    std::fill(std::begin(concealed), std::end(concealed), int16_t(12345));
    s.dec->Conceal(concealed, std::size(concealed));
    EXPECT_GT(Rms(concealed, 480), 200.0) << "the voice goes on through the gap";
    EXPECT_EQ(0, std::count(std::begin(concealed), std::end(concealed), int16_t(12345)));
    // The next packet decodes as usual.
    EXPECT_EQ(480, s.dec->Decode(packets[11].data(), packets[11].size(), out, 960));
}

// Decodes into a buffer with guard samples after the capacity given.
int DecodeGuarded(voe::AudioDecoder& dec, const std::vector<uint8_t>& payload, size_t capacity, bool& guard_intact)
{
    std::vector<int16_t> out(capacity + 64, int16_t(0x5A5A));
    // A copy of exactly the payload's size: the sanitizer builds see a read past it.
    auto* bytes = new uint8_t[std::max<size_t>(payload.size(), 1)];
    std::copy(payload.begin(), payload.end(), bytes);
    int n = dec.Decode(bytes, payload.size(), out.data(), capacity);
    delete[] bytes;
    guard_intact = std::all_of(out.begin() + std::ptrdiff_t(capacity), out.end(), [](int16_t v) { return v == 0x5A5A; });
    return n;
}

TEST(SilkBadInput, RandomCutShortAndOversizedPayloadsAreConcealedOrDropped)
{
    const auto pcm = Speechlike(8000);
    Silk s;
    ASSERT_EQ(0, s.enc->SetPacketSamples(800));
    auto packets = s.EncodeAll(pcm);
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> bad;
    for (size_t len : {1u, 2u, 7u, 40u, 200u, 1024u, 1025u, 5120u, 9000u}) {
        std::vector<uint8_t> p(len);
        for (auto& b : p) b = uint8_t(rng());
        bad.push_back(p);
    }
    for (size_t cut : {size_t(1), size_t(5), packets[2].size() / 2, packets[2].size() - 1})
        bad.emplace_back(packets[2].begin(), packets[2].begin() + std::ptrdiff_t(cut));
    std::vector<uint8_t> padded = packets[2];
    padded.resize(6000, 0xFF);
    bad.push_back(padded);

    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "payload " << i << " of " << bad[i].size() << " bytes");
        bool intact = false;
        int n = DecodeGuarded(*s.dec, bad[i], 960, intact);
        EXPECT_TRUE(intact);
        EXPECT_LE(n, 800);
        EXPECT_TRUE(n == -1 || (n > 0 && n % 160 == 0)) << n;
        // The decoder is still of use: a good packet after the bad one decodes whole.
        EXPECT_EQ(800, DecodeGuarded(*s.dec, packets[3], 960, intact));
        EXPECT_TRUE(intact);
    }
}

// A 12 kHz voiced frame whose first subframe codes a pitch lag of 223 samples,
// longer than an encoder ever sends: the decoder's re-whitening of its pitch
// history would start before the buffer it writes (a sanitizer build stops
// there). The frame decodes within its buffers, and the decoder goes on.
TEST(SilkBadInput, APitchLagLongerThanTheHistoryStaysWithinTheDecoder)
{
    std::vector<uint8_t> long_lag = {0x52, 0xFF, 0xFF, 0xFE, 0x75};
    long_lag.resize(57, 0xFF);
    const auto pcm = Speechlike(8000);
    Silk s;
    auto packets = s.EncodeAll(pcm);
    for (int lost_first : {0, 1}) {
        SCOPED_TRACE(lost_first ? "after a loss" : "on a fresh decoder");
        Silk fresh;
        int16_t gap[160];
        if (lost_first) fresh.dec->Conceal(gap, std::size(gap));
        bool intact = false;
        EXPECT_EQ(160, DecodeGuarded(*fresh.dec, long_lag, 960, intact));
        EXPECT_TRUE(intact);
        // The same frame again, its state carried over, then a good packet.
        EXPECT_EQ(160, DecodeGuarded(*fresh.dec, long_lag, 960, intact));
        EXPECT_EQ(160, DecodeGuarded(*fresh.dec, packets[5], 960, intact));
        EXPECT_TRUE(intact);
    }
}

TEST(SilkBadInput, APacketLargerThanTheOutputEndsWhereTheOutputEnds)
{
    const auto pcm = Speechlike(8000);
    Silk s;
    ASSERT_EQ(0, s.enc->SetPacketSamples(800));
    auto packets = s.EncodeAll(pcm);
    for (size_t capacity : {0u, 100u, 160u, 500u}) {
        bool intact = false;
        int n = DecodeGuarded(*s.dec, packets[1], capacity, intact);
        EXPECT_TRUE(intact) << capacity;
        EXPECT_LE(n, int(capacity));
        EXPECT_EQ(int(capacity / 160 * 160) == 0 ? -1 : int(capacity / 160 * 160), n) << capacity;
    }
    // The frames left over are dropped: the next packet starts clean.
    bool intact = false;
    EXPECT_EQ(800, DecodeGuarded(*s.dec, packets[2], 960, intact));
}

} // namespace
