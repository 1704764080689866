// SILK (payload type 106) over the SILK SDK. The encoder starts at 8 kHz,
// 20 ms packets, 16 kbit/s, complexity 0, no FEC and no DTX of its own: the
// engine's VAD and generic DTX handle silence. The decoder hands out 8 kHz
// and decodes every frame a packet holds; a lost packet is concealed by the
// SDK's own loss concealment. The SDK is built from a copy whose decoder keeps
// the pitch lags a packet codes within its buffers (scripts/silk-sdk-bounds).
#include "media/voe/AudioCodec.h"

#include <SKP_Silk_SDK_API.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace voe {
namespace {

constexpr int kMaxPayload = 5120; // bytes per packet
constexpr int kRate = 8000;       // Hz, in and out
constexpr int k20Ms = 160;        // samples: one SILK frame at 8 kHz
constexpr int kMaxPacket = 800;   // samples, 100 ms
constexpr int kMinBitrate = 5000;
constexpr int kMaxBitrate = 100000;

std::vector<uint8_t> EncoderState()
{
    SKP_int32 size = 0;
    SKP_Silk_SDK_Get_Encoder_Size(&size);
    return std::vector<uint8_t>(size_t(size));
}

std::vector<uint8_t> DecoderState()
{
    SKP_int32 size = 0;
    SKP_Silk_SDK_Get_Decoder_Size(&size);
    return std::vector<uint8_t>(size_t(size));
}

class SilkCodecEncoder : public AudioEncoder {
public:
    SilkCodecEncoder() : m_state(EncoderState())
    {
        SKP_SILK_SDK_EncControlStruct status{};
        m_ok = SKP_Silk_SDK_InitEncoder(m_state.data(), &status) == 0;
        m_control.API_sampleRate = kRate;
        m_control.maxInternalSampleRate = kRate;
        m_control.packetSize = k20Ms;
        m_control.bitRate = 16000;
        m_control.packetLossPercentage = 0;
        m_control.complexity = 0;
        m_control.useInBandFEC = 0;
        m_control.useDTX = 0;
    }
    // One packet of the configured size a call; the SDK buffers the samples
    // of a multi-frame packet and codes them when the last frame arrives.
    int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) override
    {
        if (!m_ok) return -1;
        SKP_int16 bytes = SKP_int16(std::min<size_t>(capacity, kMaxPayload));
        if (SKP_Silk_SDK_Encode(m_state.data(), &m_control, pcm, m_control.packetSize, out, &bytes) != 0) return -1;
        return bytes;
    }
    int PacketSamples() const override { return m_control.packetSize; }
    int SetBitrate(int bps) override
    {
        if (bps < kMinBitrate || bps > kMaxBitrate) return -1;
        m_control.bitRate = bps;
        return 0;
    }
    int GetBitrate(int& bps) const override
    {
        bps = m_control.bitRate;
        return 0;
    }
    int SetPacketSamples(int samples) override
    {
        if (samples <= 0 || samples % k20Ms != 0 || samples > kMaxPacket) return -1;
        m_control.packetSize = samples;
        return 0;
    }
    int GetPacketSamples(int& samples) const override
    {
        samples = m_control.packetSize;
        return 0;
    }

private:
    std::vector<uint8_t> m_state;
    SKP_SILK_SDK_EncControlStruct m_control{};
    bool m_ok = false;
};

class SilkCodecDecoder : public AudioDecoder {
public:
    SilkCodecDecoder() : m_state(DecoderState()) { Reset(); }

    // Re-initialises the decoder only when it is not set for 8 kHz out and
    // one frame a packet.
    void Reset(bool force = false)
    {
        if (!force && m_control.API_sampleRate == kRate && m_control.framesPerPacket == 1) return;
        SKP_Silk_SDK_InitDecoder(m_state.data());
        m_control = {};
        m_control.API_sampleRate = kRate;
        m_control.framesPerPacket = 1;
    }

    // Keeps decoding while the decoder reports frames left in the packet
    // (the SDK stops at five). The SDK reads no further than the length
    // given and conceals a frame it cannot decode. It writes a frame at the
    // packet's own internal rate before resampling it to 8 kHz, up to 20 ms
    // at 48 kHz: each frame goes through a scratch buffer of that size, and
    // a frame that would not fit the output ends the packet there.
    int Decode(const uint8_t* payload, size_t length, int16_t* out, size_t capacity) override
    {
        if (length == 0) return 0;
        // A payload longer than any SILK packet is treated as lost by the SDK;
        // the cap also keeps the length within the SDK's int.
        const int bytes = int(std::min<size_t>(length, kMaxPayload));
        // The SDK reads the first four bytes of any payload, however short:
        // a shorter one is read from a zero-padded copy.
        uint8_t padded[4] = {};
        if (length < sizeof padded) payload = static_cast<const uint8_t*>(std::memcpy(padded, payload, length));
        size_t written = 0;
        do {
            int n = DecodeFrame(false, payload, bytes);
            if (n <= 0 || size_t(n) > capacity - written) break;
            std::copy_n(m_scratch, n, out + written);
            written += size_t(n);
        } while (m_control.moreInternalDecoderFrames);
        if (m_control.moreInternalDecoderFrames) Reset(true); // frames left over: start the next packet clean
        if (written == 0) return -1;
        Remember(out, written);
        return int(written);
    }

    // The SDK's concealment, one 20 ms frame a call.
    void Conceal(int16_t* out, size_t samples) override
    {
        size_t written = 0;
        while (written < samples) {
            int n = DecodeFrame(true, nullptr, 0);
            if (n <= 0) break;
            n = int(std::min(size_t(n), samples - written));
            std::copy_n(m_scratch, n, out + written);
            written += size_t(n);
        }
        std::fill(out + written, out + samples, int16_t(0));
    }

private:
    // One frame into m_scratch; the samples, or 0 when the SDK gave none.
    int DecodeFrame(bool lost, const uint8_t* payload, int bytes)
    {
        SKP_int16 n = SKP_int16(std::size(m_scratch));
        SKP_Silk_SDK_Decode(m_state.data(), &m_control, lost ? 1 : 0, payload, bytes, m_scratch, &n);
        // A frame the SDK could not decode comes back concealed, with an error code.
        return std::clamp<int>(n, 0, int(std::size(m_scratch)));
    }

    std::vector<uint8_t> m_state;
    SKP_SILK_SDK_DecControlStruct m_control{};
    int16_t m_scratch[960] = {}; // 20 ms at 48 kHz
};

CodecDescriptor Make()
{
    CodecDescriptor d{};
    d.inst.pltype = 106;
    std::strcpy(d.inst.plname, "SILK");
    d.inst.plfreq = kRate;
    d.inst.pacsize = k20Ms;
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
