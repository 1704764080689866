// G.711 µ-law and A-law, mono and the two-channel rows, over tables built
// once from the companding rules.
#include "media/voe/AudioCodec.h"

#include <array>
#include <cstring>

namespace voe {
namespace {

// Inverts the byte, rebuilds the magnitude as (mantissa·8 + 0x84) shifted by the exponent, then
// removes the 0x84 bias; a sign bit set after inversion gives a negative sample. Example: 0x00
// inverts to 0xFF, (15·8 + 132) << 7 = 32256, giving -32124.
int16_t UlawToLinear(uint8_t u)
{
    u = uint8_t(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return int16_t((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// Undoes the even-bit toggle, then places the 4-bit mantissa by segment with a half step added; a
// set sign bit means positive. Example: 0xFA becomes 0xAF, mantissa 15, segment 2, so (240 + 264)
// << 1 = 1008.
int16_t AlawToLinear(uint8_t a)
{
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    if (seg == 0) t += 8;
    else if (seg == 1) t += 0x108;
    else t = (t + 0x108) << (seg - 1);
    return int16_t((a & 0x80) ? t : -t);
}

uint8_t LinearToUlaw(int16_t pcm)
{
    // Clipping at 32635 keeps the biased magnitude within 32767.
    constexpr int kBias = 0x84, kClip = 32635;
    int s = pcm;
    uint8_t mask = 0xFF;
    if (s < 0) {
        s = -s;
        mask = 0x7F;
    }
    if (s > kClip) s = kClip;
    s += kBias;
    int seg = 0;
    // The segment counts the halvings that bring the biased value's top part down to 1. Example:
    // 1000 biases to 1132, and 1132 >> 7 = 8 halves three times, so segment 3 and mantissa (1132
    // >> 6) & 15 = 1. The positive mask gives 0xCE, which decodes to 988.
    for (int v = s >> 7; v > 1 && seg < 7; v >>= 1) ++seg;
    uint8_t u = uint8_t((seg << 4) | ((s >> (seg + 3)) & 0x0F));
    return uint8_t(u ^ mask);
}

uint8_t LinearToAlaw(int16_t pcm)
{
    // Negative samples use s = -s - 1, so -32768 maps to magnitude 4095 and stays within 13 bits.
    // Example: 1000 gives s = 125, segment 2, mantissa 15, and 0x2F XOR 0xD5 = 0xFA.
    int s = pcm >> 3; // 13-bit magnitude
    uint8_t mask;
    if (s >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        s = -s - 1;
    }
    int seg = 0;
    for (int v = s >> 5; v > 0 && seg < 8; v >>= 1) ++seg;
    if (seg >= 8) return uint8_t(0x7F ^ mask);
    uint8_t a = uint8_t(seg << 4);
    a |= seg < 2 ? ((s >> 1) & 0x0F) : ((s >> seg) & 0x0F);
    return uint8_t(a ^ mask);
}

struct Tables {
    std::array<int16_t, 256> ulaw_to_linear{};
    std::array<int16_t, 256> alaw_to_linear{};
    // The encode tables are indexed by the sample plus 32768, so every int16 value has its byte
    // ready.
    std::array<uint8_t, 65536> linear_to_ulaw{};
    std::array<uint8_t, 65536> linear_to_alaw{};
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            ulaw_to_linear[size_t(i)] = UlawToLinear(uint8_t(i));
            alaw_to_linear[size_t(i)] = AlawToLinear(uint8_t(i));
        }
        for (int i = 0; i < 65536; ++i) {
            linear_to_ulaw[size_t(i)] = LinearToUlaw(int16_t(i - 32768));
            linear_to_alaw[size_t(i)] = LinearToAlaw(int16_t(i - 32768));
        }
    }
};

const Tables& T()
{
    // Built once on first use; C++ makes this static's initialisation thread-safe.
    static const Tables tables;
    return tables;
}

class G711Encoder : public AudioEncoder {
public:
    G711Encoder(bool alaw, int channels, int packet)
        : m_table(alaw ? T().linear_to_alaw.data() : T().linear_to_ulaw.data()), m_channels(channels), m_packet(packet) {}
    int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) override
    {
        size_t n = size_t(m_packet) * size_t(m_channels);
        if (capacity < n) return -1;
        for (int i = 0; i < m_packet; ++i)
            for (int c = 0; c < m_channels; ++c) out[i * m_channels + c] = m_table[pcm[i] + 32768];
        return int(n);
    }
    int PacketSamples() const override { return m_packet; }
    int SetBitrate(int bps) override { return bps == 64000 ? 0 : -1; }
    int GetBitrate(int&) const override { return 1; }
    int SetPacketSamples(int) override { return -1; }
    int GetPacketSamples(int&) const override { return -1; }

private:
    const uint8_t* m_table;
    int m_channels;
    int m_packet; // samples per channel
};

class G711Decoder : public AudioDecoder {
public:
    G711Decoder(bool alaw, int channels)
        : m_table(alaw ? T().alaw_to_linear.data() : T().ulaw_to_linear.data()), m_channels(channels) {}
    int Decode(const uint8_t* payload, size_t length, int16_t* out, size_t capacity) override
    {
        // Channels are averaged into one mono sample, and a trailing byte that does not fill a
        // frame is dropped. Example: a stereo pair decoding to 1000 and -200 gives 400.
        size_t n = length / size_t(m_channels);
        if (n > capacity) return -1;
        for (size_t i = 0; i < n; ++i) {
            int sum = 0;
            for (int c = 0; c < m_channels; ++c) sum += m_table[payload[i * size_t(m_channels) + size_t(c)]];
            out[i] = int16_t(sum / m_channels);
        }
        // Keeps the decoded tail for the base class's concealment.
        Remember(out, n);
        return int(n);
    }

private:
    const int16_t* m_table;
    int m_channels;
};

template <bool Alaw>
std::unique_ptr<AudioEncoder> MakeEncoder(const CodecInst& inst)
{
    // Any channel count other than 1 is taken as 2; a non-positive pacsize falls back to 160
    // samples, which is 20 ms at 8 kHz.
    return std::make_unique<G711Encoder>(Alaw, inst.channels == 1 ? 1 : 2, inst.pacsize > 0 ? inst.pacsize : 160);
}

template <bool Alaw>
std::unique_ptr<AudioDecoder> MakeDecoder(const CodecInst& inst)
{
    return std::make_unique<G711Decoder>(Alaw, inst.channels == 1 ? 1 : 2);
}

CodecDescriptor Make(int pt, const char* name, int channels, bool alaw)
{
    CodecDescriptor d{};
    d.inst.pltype = pt;
    // The zero-initialised descriptor leaves the last byte of plname as the terminator.
    std::strncpy(d.inst.plname, name, sizeof d.inst.plname - 1);
    d.inst.plfreq = 8000;
    d.inst.pacsize = 160;
    d.inst.channels = channels;
    d.inst.rate = 64000;
    d.create_encoder = alaw ? MakeEncoder<true> : MakeEncoder<false>;
    d.create_decoder = alaw ? MakeDecoder<true> : MakeDecoder<false>;
    return d;
}

} // namespace

const CodecDescriptor& G711uDescriptor()
{
    static const CodecDescriptor d = Make(0, "PCMU", 1, false);
    return d;
}
const CodecDescriptor& G711aDescriptor()
{
    static const CodecDescriptor d = Make(8, "PCMA", 1, true);
    return d;
}
const CodecDescriptor& G711uStereoDescriptor()
{
    static const CodecDescriptor d = Make(110, "PCMU", 2, false);
    return d;
}
const CodecDescriptor& G711aStereoDescriptor()
{
    static const CodecDescriptor d = Make(118, "PCMA", 2, true);
    return d;
}

} // namespace voe
