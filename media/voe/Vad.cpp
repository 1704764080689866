#include "media/voe/Vad_internal.h"

#include <algorithm>
#include <cmath>

namespace voe {

void Vad::SetMode(int mode) { m_mode = std::clamp(mode, 0, 3); }

bool Vad::IsSpeech(const int16_t* pcm, size_t samples)
{
    double sum = 0;
    for (size_t i = 0; i < samples; ++i) sum += double(pcm[i]) * pcm[i];
    double rms = samples ? std::sqrt(sum / double(samples)) : 0;
    // Speech must stand this far above the floor; more aggressive modes ask more.
    double factor = 2.0 + m_mode;
    bool speech = rms > 30 && rms > m_noise * factor;
    // The floor follows quiet frames quickly and loud ones slowly.
    if (!speech) m_noise = 0.9 * m_noise + 0.1 * std::max(rms, 10.0);
    else m_noise = std::min(m_noise * 1.001, 5000.0);
    if (speech) {
        m_hangover = 10 - 2 * m_mode;
        return true;
    }
    if (m_hangover > 0) {
        --m_hangover;
        return true;
    }
    return false;
}

} // namespace voe
