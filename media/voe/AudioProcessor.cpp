/*
 * Wraps the webrtc AudioProcessing module for 8 kHz mono frames of kFrameSamples samples. The
 * constructor creates and initialises the module. Apply switches echo control, gain control and
 * noise suppression on or off from ProcessingSettings. AnalyzeRender feeds playout frames to the
 * echo canceller, ProcessCapture cleans microphone frames in place, and Metrics reads the echo
 * statistics. When creation or initialisation fails, m_apm is null: Apply answers -1, and the
 * other methods leave frames alone or return default metrics.
 */
#include "media/voe/AudioProcessor_internal.h"

#include "media/voe/VoiceTypes.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>

namespace voe {

AudioProcessor::AudioProcessor()
{
    webrtc::Config config;
    // With the experimental AGC off, gain is handled only by the GainControl set up in Apply.
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    m_apm.reset(webrtc::AudioProcessing::Create(config));
    if (!m_apm) return;
    // The library's plain Initialize assumes 16 kHz; every stream here is 8 kHz mono.
    webrtc::StreamConfig mono(kSampleRateHz, 1);
    // The four streams are capture input and output and render input and output, all 8 kHz mono.
    webrtc::ProcessingConfig pc{{mono, mono, mono, mono}};
    // A failed Initialize leaves m_apm null.
    if (m_apm->Initialize(pc) != 0) m_apm.reset();
}

AudioProcessor::~AudioProcessor() = default;

int AudioProcessor::Apply(const ProcessingSettings& s)
{
    if (!m_apm) return -1;
    // Errors are ORed together; each setting is still applied after an earlier failure, and any
    // failure makes the result -1.
    int err = 0;
    auto* ec = m_apm->echo_cancellation();
    auto* ecm = m_apm->echo_control_mobile();
    // AECM runs only in kEcAecm mode and the full canceller only otherwise, so at most one is on;
    // with ec false both are off.
    bool mobile = s.ec_mode == kEcAecm;
    err |= ecm->Enable(s.ec && mobile);
    err |= ec->Enable(s.ec && !mobile);
    if (s.ec && !mobile) {
        err |= ec->set_suppression_level(s.ec_mode == kEcConference ? webrtc::EchoCancellation::kHighSuppression
                                                                    : webrtc::EchoCancellation::kModerateSuppression);
        err |= ec->enable_metrics(true);
    }
    auto* agc = m_apm->gain_control();
    err |= agc->Enable(s.agc);
    if (s.agc) {
        // The microphone level is ours (software), so the analog modes work digitally.
        webrtc::GainControl::Mode mode = s.agc_mode == kAgcFixedDigital ? webrtc::GainControl::kFixedDigital
                                                                         : webrtc::GainControl::kAdaptiveDigital;
        err |= agc->set_mode(mode);
        // Clamped to the ranges the library accepts: a target of 40 becomes 31, and a compression
        // gain of 120 becomes 90.
        err |= agc->set_target_level_dbfs(std::min<int>(s.agc_config.target_level_dbov, 31));
        err |= agc->set_compression_gain_db(std::min<int>(s.agc_config.digital_compression_gain_db, 90));
        err |= agc->enable_limiter(s.agc_config.limiter_enable);
    }
    auto* ns = m_apm->noise_suppression();
    err |= ns->Enable(s.ns);
    if (s.ns) {
        // kModerate also covers kNsModerateSuppression and any unknown mode.
        webrtc::NoiseSuppression::Level level = webrtc::NoiseSuppression::kModerate;
        switch (s.ns_mode) {
        case kNsLowSuppression: level = webrtc::NoiseSuppression::kLow; break;
        case kNsHighSuppression: level = webrtc::NoiseSuppression::kHigh; break;
        case kNsVeryHighSuppression: level = webrtc::NoiseSuppression::kVeryHigh; break;
        default: break;
        }
        err |= ns->set_level(level);
    }
    m_ec = s.ec;
    // When all three are off, ProcessCapture leaves frames untouched.
    m_active = s.ec || s.agc || s.ns;
    return err == 0 ? 0 : -1;
}

void AudioProcessor::AnalyzeRender(const int16_t* frame)
{
    // Render frames matter only to the echo canceller, so they are skipped when ec is off.
    if (!m_apm || !m_ec) return;
    webrtc::AudioFrame f;
    f.UpdateFrame(0, 0, frame, kFrameSamples, kSampleRateHz, webrtc::AudioFrame::kNormalSpeech,
                  webrtc::AudioFrame::kVadUnknown, 1);
    m_apm->ProcessReverseStream(&f);
}

void AudioProcessor::ProcessCapture(int16_t* frame, int delay_ms)
{
    if (!m_apm || !m_active) return;
    webrtc::AudioFrame f;
    f.UpdateFrame(0, 0, frame, kFrameSamples, kSampleRateHz, webrtc::AudioFrame::kNormalSpeech,
                  webrtc::AudioFrame::kVadUnknown, 1);
    // The canceller needs the playout-to-capture delay with every frame, so it is set before each
    // ProcessStream.
    m_apm->set_stream_delay_ms(delay_ms);
    // The frame is overwritten only on success; on error it keeps the captured samples.
    if (m_apm->ProcessStream(&f) == 0) std::copy(f.data_, f.data_ + kFrameSamples, frame);
}

EchoMetrics AudioProcessor::Metrics() const
{
    EchoMetrics out;
    // Without an enabled canceller, the default EchoMetrics is returned.
    if (!m_apm || !m_ec || !m_apm->echo_cancellation()->is_enabled()) return out;
    webrtc::EchoCancellation::Metrics m;
    if (m_apm->echo_cancellation()->GetMetrics(&m) != 0) return out;
    out.erl_db = m.echo_return_loss.average;
    out.erle_db = m.echo_return_loss_enhancement.average;
    out.valid = true;
    return out;
}

} // namespace voe
