// Call-quality estimator: a simplified E-model (ITU-T G.107) in Q14 fixed
// point. From the jitter-buffer size, the round-trip time and the packet loss
// it rates the call (transmission rating R, mean opinion score MOS) and keeps
// running statistics of MOS, round-trip time, loss, burst ratio and codec
// impairment. The media engine's monitor thread feeds it about every 3 s; the
// statistics are read from other threads, so the object locks itself.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace media {

constexpr int32_t kQ14One = 16384;

// Running statistics of one quantity.
struct QualitySeries {
    uint16_t count = 0;  // samples taken; wraps like the 16-bit counter it is
    int32_t sum = 0;     // saturating sum of the samples
    int32_t average = 0; // sum / count
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t last = 0;
};

struct CallQualityStats {
    QualitySeries mos;   // Q8
    QualitySeries rtt;   // ms; samples of 0 are not recorded
    QualitySeries loss;  // percent, Q8
    QualitySeries burst; // burst ratio, Q8
    QualitySeries ie;    // codec impairment, Q8
};

struct CallQualityRating {
    int32_t r;   // transmission rating R, Q14
    int32_t mos; // mean opinion score, Q14
};

class CallQualityEstimator {
public:
    // Codec classes and their equipment impairment Ie (Q14).
    static constexpr int kClassWideband = 0;  // Ie 0
    static constexpr int kClassSilkHigh = 1;  // Ie 0.972
    static constexpr int kClassSilkLow = 2;   // Ie 4.441
    static constexpr int kClassNarrowLbr = 5; // Ie 22.779: G.729, AMR

    // Diagnostics (an invalid division) go to this sink; none by default (the
    // Conductor installs its trace).
    using TraceSink = std::function<void(const char* text)>;
    void SetTrace(TraceSink sink);

    // One rating and one statistics update. lossQ14 is the loss in percent,
    // Q14 (the fraction lost 0-255 times 6400).
    CallQualityRating UpdateCallQuality(int32_t jitterBufferMs, int32_t rttMs, int32_t lossQ14);

    // Stream start: statistics cleared; class 5 for payload type 18, else 0.
    void Reset(int payloadType);
    // Engine creation: statistics cleared, class 5.
    void ResetForCreation();
    // Engine release: class 0.
    void Release();
    // 1, 2 or 5; any other value means 0.
    void SetCodecClass(int codecClass);
    int CodecClass() const;

    CallQualityStats CopyStatistics() const;

private:
    int32_t Divide(int64_t num, int64_t den);

    mutable std::mutex m_lock;
    int m_class = kClassWideband;
    int32_t m_ie = 0; // Q14
    CallQualityStats m_stats;
    TraceSink m_trace;
};

} // namespace media
