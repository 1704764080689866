// AMR narrow-band over opencore-amrnb. Each packet carries one 20 ms frame
// in the storage form: a header byte with the frame type in bits 3-6 and
// the quality bit 0x04, then the speech bits, and no other payload header.
// (This is not the RFC 4867 payload format: the far end expects it so.)
#include "media/voe/AudioCodec.h"

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

#include <cstring>

namespace voe {
namespace {

constexpr int kFrame = 160; // samples per AMR frame
constexpr int kRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr int kNoData = 15;  // frame type: nothing transmitted

int ModeOf(int bps)
{
    for (int m = 0; m < 8; ++m)
        if (kRates[m] == bps) return m;
    return -1;
}

class AmrEncoder : public AudioEncoder {
public:
    explicit AmrEncoder(int bps) : m_mode(ModeOf(bps)) { m_state = Encoder_Interface_init(0); }
    ~AmrEncoder() override { Encoder_Interface_exit(m_state); }

    int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) override
    {
        // Until a valid rate is set there is no mode to encode with.
        if (m_mode < 0 || capacity < 32) return -1;
        int n = Encoder_Interface_Encode(m_state, Mode(m_mode), pcm, out, 0);
        if (n <= 0) return -1;
        if (((out[0] >> 3) & 0x0F) == kNoData) return 0;
        return n;
    }
    int PacketSamples() const override { return kFrame; }
    int SetBitrate(int bps) override
    {
        int m = ModeOf(bps);
        if (m < 0) return -1;
        m_mode = m;
        return 0;
    }
    int GetBitrate(int& bps) const override
    {
        if (m_mode < 0) return -1;
        bps = kRates[m_mode];
        return 0;
    }
    int SetPacketSamples(int) override { return -1; }
    int GetPacketSamples(int&) const override { return -1; }
    // The encoder restarts with the DTX switch.
    bool SetInternalDtx(bool on) override
    {
        Encoder_Interface_exit(m_state);
        m_state = Encoder_Interface_init(on ? 1 : 0);
        return true;
    }

private:
    void* m_state;
    int m_mode; // 0-7, -1 until a valid rate is set
};

// Speech bytes after the header byte, by frame type (0-7 speech, 8 SID).
constexpr int kFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};

class AmrDecoder : public AudioDecoder {
public:
    AmrDecoder() : m_state(Decoder_Interface_init()) {}
    ~AmrDecoder() override { Decoder_Interface_exit(m_state); }

    int Decode(const uint8_t* payload, size_t length, int16_t* out, size_t capacity) override
    {
        if (length == 0) return 0;
        if (capacity < kFrame) return -1;
        int type = (payload[0] >> 3) & 0x0F;
        // The library reads as many bytes as the frame type says: refuse a
        // shorter payload rather than let it read past the end.
        if (length < size_t(1 + kFrameBytes[type]) || (type > 8 && type != kNoData)) return -1;
        uint8_t frame[32] = {};
        std::memcpy(frame, payload, std::min(length, sizeof frame));
        Decoder_Interface_Decode(m_state, frame, out, 0);
        Remember(out, kFrame);
        return kFrame;
    }

    void Conceal(int16_t* out, size_t samples) override
    {
        uint8_t nodata = uint8_t(kNoData << 3);
        for (size_t i = 0; i + kFrame <= samples; i += kFrame) Decoder_Interface_Decode(m_state, &nodata, out + i, 1);
        for (size_t i = samples - samples % kFrame; i < samples; ++i) out[i] = 0;
    }

private:
    void* m_state;
};

CodecDescriptor Make()
{
    CodecDescriptor d{};
    d.inst.pltype = 107;
    std::strcpy(d.inst.plname, "AMR");
    d.inst.plfreq = 8000;
    d.inst.pacsize = 160;
    d.inst.channels = 1;
    d.inst.rate = 12200;
    d.create_encoder = [](const CodecInst& inst) -> std::unique_ptr<AudioEncoder> {
        return std::make_unique<AmrEncoder>(inst.rate);
    };
    d.create_decoder = [](const CodecInst&) -> std::unique_ptr<AudioDecoder> { return std::make_unique<AmrDecoder>(); };
    return d;
}

} // namespace

const CodecDescriptor& AmrDescriptor()
{
    static const CodecDescriptor d = Make();
    return d;
}

} // namespace voe
