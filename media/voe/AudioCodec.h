// The codec module interface: each codec is one file holding an encoder,
// a decoder and a descriptor; the registry lists the descriptors of the
// codecs switched on, in table order.
#pragma once

#include "media/voe/VoiceTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace voe {

class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // Encodes one packet of PacketSamples() samples (8 kHz mono). Answers the
    // payload length, 0 when nothing is to be sent (silence), -1 on failure.
    virtual int Encode(const int16_t* pcm, uint8_t* out, size_t capacity) = 0;
    virtual int PacketSamples() const = 0;
    // 0 or -1 when the codec refuses the value.
    virtual int SetBitrate(int bps) = 0;
    // 0 and the rate; 1 when the codec has no variable rate (value left alone).
    virtual int GetBitrate(int& bps) const = 0;
    virtual int SetPacketSamples(int samples) = 0;
    virtual int GetPacketSamples(int& samples) const = 0;
    // Codecs with a silence scheme of their own take the DTX switch here and
    // answer true; the others get the engine's generic DTX.
    virtual bool SetInternalDtx(bool) { return false; }
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Decodes a payload into out (8 kHz mono); answers the samples written,
    // 0 for a silence descriptor or an empty payload, -1 when malformed.
    virtual int Decode(const uint8_t* payload, size_t length, int16_t* out, size_t capacity) = 0;
    // Fills samples of concealment for a lost packet; the codec's own loss
    // concealment where it has one.
    virtual void Conceal(int16_t* out, size_t samples);
    // True for comfort-noise decoders, whose output counts as silence.
    virtual bool IsComfortNoise() const { return false; }

protected:
    void Remember(const int16_t* pcm, size_t samples);

private:
    int16_t m_last[kFrameSamples * 2] = {}; // last 20 ms decoded
    size_t m_lastLen = 0;                   // samples
    int m_concealed = 0;                    // consecutive concealed calls
};

struct CodecDescriptor {
    CodecInst inst;
    // Null for descriptors that have no codec object (telephone events).
    std::unique_ptr<AudioEncoder> (*create_encoder)(const CodecInst&);
    std::unique_ptr<AudioDecoder> (*create_decoder)(const CodecInst&);
};

// Codec descriptors, one per codec file.
const CodecDescriptor& G711uDescriptor();
const CodecDescriptor& G711aDescriptor();
const CodecDescriptor& G711uStereoDescriptor();
const CodecDescriptor& G711aStereoDescriptor();
const CodecDescriptor& SilkDescriptor();
const CodecDescriptor& AmrDescriptor();
const CodecDescriptor& G729Descriptor();
const CodecDescriptor& ComfortNoise8kDescriptor();
const CodecDescriptor& ComfortNoise16kDescriptor();
const CodecDescriptor& ComfortNoise32kDescriptor();
const CodecDescriptor& TelephoneEventDescriptor();

} // namespace voe
