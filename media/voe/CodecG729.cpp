// G.729 Annex A with the Annex B silence scheme, over bcg729. A packet is
// the concatenation of its 10 ms frames: 10 bytes of speech, a 2-byte
// silence descriptor, or nothing while the line is silent.
#include "media/voe/AudioCodec.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include <cstring>

namespace voe {
namespace {

constexpr int kStep = 80;      // samples per G.729 frame
constexpr int kSpeechBytes = 10;
constexpr int kSidBytes = 2;
constexpr int kMaxPacket = 960; // samples, 120 ms

class G729Encoder : public AudioEncoder {
public:
    explicit G729Encoder(int packet) : m_packet(packet) { Open(); }
    ~G729Encoder() override { closeBcg729EncoderChannel(m_ctx); }

    int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) override
    {
        size_t len = 0;
        for (int i = 0; i < m_packet; i += kStep) {
            if (capacity - len < kSpeechBytes) return -1;
            uint8_t n = 0;
            bcg729Encoder(m_ctx, pcm + i, out + len, &n);
            len += n;
        }
        return int(len);
    }
    int PacketSamples() const override { return m_packet; }
    int SetBitrate(int bps) override { return bps == 8000 ? 0 : -1; }
    int GetBitrate(int&) const override { return 1; }
    // A size that is not whole frames would cut a frame in two.
    int SetPacketSamples(int samples) override
    {
        if (samples <= 0 || samples % kStep != 0 || samples > kMaxPacket) return -1;
        m_packet = samples;
        return 0;
    }
    int GetPacketSamples(int& samples) const override
    {
        samples = m_packet;
        return 0;
    }
    bool SetInternalDtx(bool on) override
    {
        if (on != m_vad) {
            m_vad = on;
            closeBcg729EncoderChannel(m_ctx);
            Open();
        }
        return true;
    }

private:
    void Open() { m_ctx = initBcg729EncoderChannel(m_vad ? 1 : 0); }

    bcg729EncoderChannelContextStruct* m_ctx = nullptr;
    int m_packet; // samples
    bool m_vad = false;
};

class G729Decoder : public AudioDecoder {
public:
    G729Decoder() : m_ctx(initBcg729DecoderChannel()) {}
    ~G729Decoder() override { closeBcg729DecoderChannel(m_ctx); }

    int Decode(const uint8_t* payload, size_t length, int16_t* out, size_t capacity) override
    {
        // Check the framing first, so a malformed packet decodes nothing.
        size_t speech = length / kSpeechBytes;
        size_t rest = length % kSpeechBytes;
        if (rest != 0 && rest != kSidBytes) return -1;
        if (speech * kStep > capacity) return -1;
        size_t written = 0;
        for (size_t f = 0; f < speech; ++f) {
            bcg729Decoder(m_ctx, payload + f * kSpeechBytes, kSpeechBytes, 0, 0, 0, out + written);
            written += kStep;
        }
        if (rest == kSidBytes) {
            // The descriptor updates the noise model; it yields no samples.
            int16_t scratch[kStep];
            bcg729Decoder(m_ctx, payload + speech * kSpeechBytes, kSidBytes, 0, 1, 0, scratch);
        }
        if (written) Remember(out, written);
        return int(written);
    }

    void Conceal(int16_t* out, size_t samples) override
    {
        for (size_t i = 0; i + kStep <= samples; i += kStep) bcg729Decoder(m_ctx, nullptr, 0, 1, 0, 0, out + i);
        for (size_t i = samples - samples % kStep; i < samples; ++i) out[i] = 0;
    }

private:
    bcg729DecoderChannelContextStruct* m_ctx;
};

CodecDescriptor Make()
{
    CodecDescriptor d{};
    d.inst.pltype = 18;
    std::strcpy(d.inst.plname, "G729");
    d.inst.plfreq = 8000;
    d.inst.pacsize = 160;
    d.inst.channels = 1;
    d.inst.rate = 8000;
    d.create_encoder = [](const CodecInst& inst) -> std::unique_ptr<AudioEncoder> {
        int packet = inst.pacsize > 0 && inst.pacsize % kStep == 0 && inst.pacsize <= kMaxPacket ? inst.pacsize : 160;
        return std::make_unique<G729Encoder>(packet);
    };
    d.create_decoder = [](const CodecInst&) -> std::unique_ptr<AudioDecoder> { return std::make_unique<G729Decoder>(); };
    return d;
}

} // namespace

const CodecDescriptor& G729Descriptor()
{
    static const CodecDescriptor d = Make();
    return d;
}

} // namespace voe
