// The voice engine: one object per process (tests make two), integer channel
// ids, and one interface per concern, each living as long as the engine.
//
//   auto engine = voe::VoiceEngine::Create({});
//   engine->Base().Init();
//   int ch = engine->Base().CreateChannel();
//   engine->Codec().SetSendCodec(ch, row);  ... engine->Base().StartSend(ch);
//
// The audio device is the clock: every 10 ms it drives capture, processing,
// encoding and sending, and receiving, decoding, mixing and playout. No
// other thread of the engine touches the audio.
#pragma once

#include "media/voe/AudioDevice.h"
#include "media/voe/VoiceBase.h"
#include "media/voe/VoiceCodec.h"
#include "media/voe/VoiceDtmf.h"
#include "media/voe/VoiceFile.h"
#include "media/voe/VoiceHardware.h"
#include "media/voe/VoiceJitterStats.h"
#include "media/voe/VoiceNetwork.h"
#include "media/voe/VoiceProcessing.h"
#include "media/voe/VoiceRtpRtcp.h"
#include "media/voe/VoiceTypes.h"
#include "media/voe/VoiceVolume.h"

#include <memory>

namespace voe {

struct EngineOptions {
    // The device to run on; null: the PulseAudio server, or the Null device
    // when there is none.
    std::unique_ptr<AudioDevice> device;
    int rtcp_interval_ms = 5000;    // between RTCP reports
    int jitter_target_ms = 40;      // initial jitter-buffer delay
    int jitter_max_ms = 500;        // jitter-buffer capacity
};

class VoiceEngine {
public:
    static std::unique_ptr<VoiceEngine> Create(EngineOptions options);
    virtual ~VoiceEngine() = default;

    // Trace lines whose level is in the mask are written to the file and
    // the callback.
    virtual int SetTraceFilter(unsigned mask) = 0;
    // GBK path; null closes the file.
    virtual int SetTraceFile(const char* file) = 0;
    virtual int SetTraceCallback(TraceCallback* callback) = 0;
    // Writes a line of another module (kTraceMedia, kTraceSip) into the trace.
    virtual void Trace(int level, int module, const char* text) = 0;

    virtual VoiceBase& Base() = 0;
    virtual VoiceCodec& Codec() = 0;
    virtual VoiceDtmf& Dtmf() = 0;
    virtual VoiceHardware& Hardware() = 0;
    virtual VoiceVolume& Volume() = 0;
    virtual VoiceRtpRtcp& RtpRtcp() = 0;
    virtual VoiceNetwork& Network() = 0;
    virtual VoiceFile& File() = 0;
    virtual VoiceProcessing& Processing() = 0;
    virtual VoiceJitterStats& JitterStats() = 0;
};

} // namespace voe
