// Stand-in for the SILK SDK: Opus in its SILK mode (voice application,
// narrow band, so the encoder never leaves the SILK layer). Its packets are
// Opus packets, not SILK ones: a peer with a real SILK decoder cannot play
// them, so only tests and benchmarks switch the codec on
// (EngineOptions::silk_stand_in).
#include "media/voe/SilkInterface.h"

#include <opus/opus.h>

namespace voe {
namespace {

class OpusSilkEncoder : public SilkEncoder {
public:
    OpusSilkEncoder()
    {
        int err = 0;
        m_enc = opus_encoder_create(8000, 1, OPUS_APPLICATION_VOIP, &err);
        if (m_enc) {
            opus_encoder_ctl(m_enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
            opus_encoder_ctl(m_enc, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_NARROWBAND));
            opus_encoder_ctl(m_enc, OPUS_SET_VBR(1));
        }
    }
    ~OpusSilkEncoder() override
    {
        if (m_enc) opus_encoder_destroy(m_enc);
    }
    int Encode(const SilkEncoderControl& c, const int16_t* in, int samples, uint8_t* out, int16_t* bytes) override
    {
        if (!m_enc || samples != c.packet_size) return -1;
        opus_encoder_ctl(m_enc, OPUS_SET_BITRATE(c.bit_rate));
        opus_encoder_ctl(m_enc, OPUS_SET_COMPLEXITY(c.complexity * 5));
        opus_encoder_ctl(m_enc, OPUS_SET_INBAND_FEC(c.use_inband_fec));
        opus_encoder_ctl(m_enc, OPUS_SET_PACKET_LOSS_PERC(c.packet_loss_percentage));
        opus_encoder_ctl(m_enc, OPUS_SET_DTX(c.use_dtx));
        int n = opus_encode(m_enc, in, samples, out, *bytes);
        if (n < 0) return n;
        *bytes = int16_t(n);
        return 0;
    }

private:
    OpusEncoder* m_enc = nullptr;
};

class OpusSilkDecoder : public SilkDecoder {
public:
    OpusSilkDecoder() { Reset(); }
    ~OpusSilkDecoder() override
    {
        if (m_dec) opus_decoder_destroy(m_dec);
    }
    int Reset() override
    {
        if (m_dec) opus_decoder_destroy(m_dec);
        int err = 0;
        m_dec = opus_decoder_create(8000, 1, &err);
        return m_dec ? 0 : -1;
    }
    // Opus decodes a whole packet at once: one call, no frames left.
    int Decode(SilkDecoderControl& c, bool lost, const uint8_t* in, int bytes, int16_t* out, int16_t* samples) override
    {
        if (!m_dec) return -1;
        int n = lost ? opus_decode(m_dec, nullptr, 0, out, *samples, 0) : opus_decode(m_dec, in, bytes, out, *samples, 0);
        c.more_internal_decoder_frames = 0;
        if (n < 0) return n;
        c.frame_size = n;
        *samples = int16_t(n);
        return 0;
    }

private:
    OpusDecoder* m_dec = nullptr;
};

} // namespace

std::unique_ptr<SilkEncoder> CreateSilkStandInEncoder() { return std::make_unique<OpusSilkEncoder>(); }
std::unique_ptr<SilkDecoder> CreateSilkStandInDecoder() { return std::make_unique<OpusSilkDecoder>(); }

} // namespace voe
