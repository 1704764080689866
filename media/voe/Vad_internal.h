// The engine's own voice-activity detector, for codecs without a silence
// scheme of their own: frame energy against a tracked noise floor, with a
// hangover so word endings are not clipped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace voe {

class Vad {
public:
    // mode 0 (least aggressive) to 3.
    void SetMode(int mode);
    // True while the samples hold speech (or the hangover runs).
    bool IsSpeech(const int16_t* pcm, size_t samples);

private:
    double m_noise = 100;  // tracked noise floor, RMS
    int m_hangover = 0;    // packets of speech still to report
    int m_mode = 0;
};

} // namespace voe
