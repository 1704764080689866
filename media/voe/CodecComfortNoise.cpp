// Comfort noise (RFC 3389): a one-byte noise level in -dBov; the decoder
// plays white noise at that level until the next speech packet.
#include "media/voe/AudioCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voe {
namespace {

class CnEncoder : public AudioEncoder {
public:
    explicit CnEncoder(int packet) : m_packet(packet) {}
    // The payload is the level of the frame handed in.
    int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) override
    {
        if (capacity < 1) return -1;
        double sum = 0;
        for (int i = 0; i < m_packet; ++i) sum += double(pcm[i]) * pcm[i];
        double rms = std::sqrt(sum / m_packet);
        // The level is the frame's RMS in dB below full scale, rounded. An RMS of 3277 gives
        // -20·log10(0.1) = 20; an RMS under 1 counts as the quietest level, 127.
        int level = rms < 1 ? 127 : int(std::lround(-20 * std::log10(rms / 32768.0)));
        out[0] = uint8_t(std::clamp(level, 0, 127));
        return 1;
    }
    int PacketSamples() const override { return m_packet; }
    int SetBitrate(int) override { return -1; }
    // Returns 1 and leaves bps untouched.
    int GetBitrate(int&) const override { return 1; }
    int SetPacketSamples(int) override { return -1; }
    int GetPacketSamples(int&) const override { return -1; }

private:
    int m_packet;
};

class CnDecoder : public AudioDecoder {
public:
    // Decoding only updates the noise amplitude and yields no samples; the noise itself comes from
    // Conceal.
    int Decode(const uint8_t* payload, size_t length, int16_t*, size_t) override
    {
        if (length < 1) return -1;
        // Only the low seven bits are the level. A uniform noise of peak A has an RMS of A/√3, so
        // the level's RMS is scaled by √3: level 20 gives an RMS near 3277 and a peak near 5676.
        m_amplitude = 32768.0 * std::pow(10.0, -double(payload[0] & 0x7F) / 20.0) * std::sqrt(3.0);
        return 0;
    }
    void Conceal(int16_t* out, size_t samples) override
    {
        for (size_t i = 0; i < samples; ++i) {
            // This is a linear congruential step. Bits 8-23 of the state map to u in [-1, 1), so
            // the noise stays within ±amplitude before clamping.
            m_seed = m_seed * 1103515245u + 12345u;
            double u = double((m_seed >> 8) & 0xFFFF) / 32768.0 - 1.0;
            out[i] = int16_t(std::clamp(u * m_amplitude, -32768.0, 32767.0));
        }
    }
    bool IsComfortNoise() const override { return true; }

private:
    double m_amplitude = 0; // peak of the uniform noise
    uint32_t m_seed = 1;
};

CodecDescriptor Make(int pt, int rate, int packet)
{
    CodecDescriptor d{};
    d.inst.pltype = pt;
    std::strcpy(d.inst.plname, "CN");
    d.inst.plfreq = rate;
    d.inst.pacsize = packet;
    d.inst.channels = 1;
    d.inst.rate = 0;
    d.create_encoder = [](const CodecInst&) -> std::unique_ptr<AudioEncoder> { return std::make_unique<CnEncoder>(kFrameSamples); };
    d.create_decoder = [](const CodecInst&) -> std::unique_ptr<AudioDecoder> { return std::make_unique<CnDecoder>(); };
    return d;
}

} // namespace

const CodecDescriptor& ComfortNoise8kDescriptor()
{
    // Payload type 13 at 8 kHz uses 240-sample packets, which is 30 ms; the 16 and 32 kHz rows
    // below keep 30 ms at their rates.
    static const CodecDescriptor d = Make(13, 8000, 240);
    return d;
}
const CodecDescriptor& ComfortNoise16kDescriptor()
{
    static const CodecDescriptor d = Make(98, 16000, 480);
    return d;
}
const CodecDescriptor& ComfortNoise32kDescriptor()
{
    static const CodecDescriptor d = Make(99, 32000, 960);
    return d;
}

const CodecDescriptor& TelephoneEventDescriptor()
{
    // This row has no encoder or decoder factory, so the registry's CreateEncoder and
    // CreateDecoder return null for it.
    static const CodecDescriptor d = [] {
        CodecDescriptor t{};
        t.inst.pltype = 101;
        std::strcpy(t.inst.plname, "telephone-event");
        t.inst.plfreq = 8000;
        t.inst.pacsize = 240;
        t.inst.channels = 1;
        t.inst.rate = 0;
        return t;
    }();
    return d;
}

} // namespace voe
