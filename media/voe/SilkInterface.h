// A SILK-shaped codec interface: the control records and the encode/decode
// calls the SILK glue is written against. No SILK library is packaged here
// (the npm WebAssembly build only codes whole files, from a fresh state each
// time); the stand-in behind it is Opus restricted to its SILK mode
// (SilkStandIn.cpp).
#pragma once

#include <cstdint>
#include <memory>

namespace voe {

struct SilkEncoderControl {
    int32_t api_sample_rate = 8000;          // Hz, of the samples handed in
    int32_t max_internal_sample_rate = 8000; // Hz
    int32_t packet_size = 160;               // samples per packet
    int32_t bit_rate = 16000;                // bit/s
    int32_t packet_loss_percentage = 0;      // expected loss, %
    int32_t complexity = 0;                  // 0-2
    int32_t use_inband_fec = 0;              // 0 or 1
    int32_t use_dtx = 0;                     // 0 or 1
};

struct SilkDecoderControl {
    int32_t api_sample_rate = 8000;         // Hz, of the samples handed out
    int32_t frame_size = 0;                 // samples of the last frame decoded
    int32_t frames_per_packet = 1;
    int32_t more_internal_decoder_frames = 0; // set while the packet has frames left
};

class SilkEncoder {
public:
    virtual ~SilkEncoder() = default;
    // Encodes control.packet_size samples; 0 and *bytes, or a negative code.
    virtual int Encode(const SilkEncoderControl& control, const int16_t* in, int samples, uint8_t* out, int16_t* bytes) = 0;
};

class SilkDecoder {
public:
    virtual ~SilkDecoder() = default;
    virtual int Reset() = 0;
    // Decodes the next frame of a packet (lost: conceal one frame); 0 and
    // *samples, or a negative code. control.more_internal_decoder_frames
    // tells whether to call again for the same packet.
    virtual int Decode(SilkDecoderControl& control, bool lost, const uint8_t* in, int bytes, int16_t* out, int16_t* samples) = 0;
};

// The stand-in implementation.
std::unique_ptr<SilkEncoder> CreateSilkStandInEncoder();
std::unique_ptr<SilkDecoder> CreateSilkStandInDecoder();

} // namespace voe
