// Echo cancellation, gain control and noise suppression over the
// webrtc-audio-processing library, on 10 ms frames at 8 kHz mono.
#pragma once

#include "media/voe/VoiceProcessing.h"

#include <cstdint>
#include <memory>

namespace webrtc {
class AudioProcessing;
}

namespace voe {

struct ProcessingSettings {
    bool ec = false;
    EcMode ec_mode = kEcAec;
    bool agc = false;
    AgcMode agc_mode = kAgcAdaptiveDigital;
    AgcConfig agc_config;
    bool ns = false;
    NsMode ns_mode = kNsModerateSuppression;
};

class AudioProcessor {
public:
    AudioProcessor();
    ~AudioProcessor();
    bool Valid() const { return m_apm != nullptr; }
    int Apply(const ProcessingSettings& settings);
    bool Active() const { return m_active; }
    // The far end's audio as played, before its echo comes back.
    void AnalyzeRender(const int16_t* frame);
    // The microphone frame, processed in place. delay_ms: render to capture.
    void ProcessCapture(int16_t* frame, int delay_ms);
    EchoMetrics Metrics() const;

private:
    std::unique_ptr<webrtc::AudioProcessing> m_apm;
    bool m_active = false;
    bool m_ec = false;
};

} // namespace voe
