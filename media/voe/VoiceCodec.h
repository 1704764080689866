// The codec table and the channel's send codec.
#pragma once

#include "media/voe/VoiceTypes.h"

namespace voe {

class VoiceCodec {
public:
    virtual ~VoiceCodec() = default;
    // Rows of the codec table in table order; codecs switched off are absent.
    virtual int NumOfCodecs() = 0;
    virtual int GetCodec(int index, CodecInst& codec) = 0;
    virtual int SetSendCodec(int channel, const CodecInst& codec) = 0;
    virtual int GetSendCodec(int channel, CodecInst& codec) = 0;
    // Voice-activity detection and silence suppression: codecs with a silence
    // scheme of their own (G.729 Annex B, AMR) use it; the others send
    // comfort noise from the engine's detector. DTX is on unless disable_dtx,
    // and DTX on turns VAD on: the answer is then 1 when VAD was asked off.
    // -1 (8090, "SetVADSafe: error in enable DTX") when DTX cannot be had.
    virtual int SetVADStatus(int channel, bool enable, int mode = 0, bool disable_dtx = false) = 0;
    virtual int GetVADStatus(int channel, bool& enabled, int& mode, bool& dtx_disabled) = 0;

    // Bit rate and packet size of the send codec. Engine not initialised:
    // 8026; no such channel: 8002; no send codec: 8085; refused value: 8090.
    virtual int SetCodecBitrate(int channel, int bitrate) = 0;
    // G.711 and G.729 answer 0 and leave bitrate unchanged.
    virtual int GetCodecBitrate(int channel, int& bitrate) = 0;
    virtual int setPayloadLen(int channel, int samples) = 0;
    virtual int getPayloadLen(int channel, int& samples) = 0;
};

} // namespace voe
