// SILK glue, written against the SILK-shaped interface. The encoder starts
// at 8 kHz, 20 ms packets, 16 kbit/s, complexity 0, no FEC and no DTX of its
// own: the engine's VAD and generic DTX handle silence.
#include "media/voe/AudioCodec.h"
#include "media/voe/SilkInterface.h"

#include <cstring>

namespace voe {
namespace {

constexpr int kMaxPayload = 5120; // bytes per packet
constexpr int k20Ms = 160;        // samples
constexpr int kMaxPacket = 800;   // samples, 100 ms

class SilkCodecEncoder : public AudioEncoder {
public:
    SilkCodecEncoder() : m_enc(CreateSilkStandInEncoder()) {}
    int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) override
    {
        int16_t bytes = int16_t(std::min<size_t>(capacity, kMaxPayload));
        if (m_enc->Encode(m_control, pcm, m_control.packet_size, out, &bytes) != 0) return -1;
        return bytes;
    }
    int PacketSamples() const override { return m_control.packet_size; }
    int SetBitrate(int bps) override
    {
        if (bps < 5000 || bps > 100000) return -1;
        m_control.bit_rate = bps;
        return 0;
    }
    int GetBitrate(int& bps) const override
    {
        bps = m_control.bit_rate;
        return 0;
    }
    int SetPacketSamples(int samples) override
    {
        if (samples <= 0 || samples % k20Ms != 0 || samples > kMaxPacket) return -1;
        m_control.packet_size = samples;
        return 0;
    }
    int GetPacketSamples(int& samples) const override
    {
        samples = m_control.packet_size;
        return 0;
    }

private:
    std::unique_ptr<SilkEncoder> m_enc;
    SilkEncoderControl m_control;
};

class SilkCodecDecoder : public AudioDecoder {
public:
    SilkCodecDecoder() : m_dec(CreateSilkStandInDecoder()) {}
    // Keeps decoding while the decoder reports frames left in the packet.
    int Decode(const uint8_t* payload, size_t length, int16_t* out, size_t capacity) override
    {
        if (length == 0) return 0;
        size_t written = 0;
        do {
            int16_t n = int16_t(std::min<size_t>(capacity - written, 32767));
            if (n <= 0 || m_dec->Decode(m_control, false, payload, int(length), out + written, &n) != 0) return -1;
            written += size_t(n);
        } while (m_control.more_internal_decoder_frames);
        Remember(out, written);
        return int(written);
    }
    void Conceal(int16_t* out, size_t samples) override
    {
        int16_t n = int16_t(samples);
        if (m_dec->Decode(m_control, true, nullptr, 0, out, &n) != 0) n = 0;
        for (size_t i = size_t(n); i < samples; ++i) out[i] = 0;
    }

private:
    std::unique_ptr<SilkDecoder> m_dec;
    SilkDecoderControl m_control;
};

CodecDescriptor Make()
{
    CodecDescriptor d{};
    d.inst.pltype = 106;
    std::strcpy(d.inst.plname, "SILK");
    d.inst.plfreq = 8000;
    d.inst.pacsize = 160;
    d.inst.channels = 1;
    d.inst.rate = 16000;
    d.create_encoder = [](const CodecInst& inst) -> std::unique_ptr<AudioEncoder> {
        auto e = std::make_unique<SilkCodecEncoder>();
        e->SetBitrate(inst.rate);
        e->SetPacketSamples(inst.pacsize);
        return e;
    };
    d.create_decoder = [](const CodecInst&) -> std::unique_ptr<AudioDecoder> { return std::make_unique<SilkCodecDecoder>(); };
    return d;
}

} // namespace

const CodecDescriptor& SilkDescriptor()
{
    static const CodecDescriptor d = Make();
    return d;
}

} // namespace voe
