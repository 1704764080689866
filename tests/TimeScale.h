// How much longer a wait may take in this build: CTest hands every test
// TARVO_TEST_TIME_SCALE (4 under ThreadSanitizer, 2 under AddressSanitizer,
// else 1), the factor its time-out was scaled by. Every bound of a wait for
// something that must happen is scaled; a pause that only lets time pass is
// not.
#pragma once

#include <chrono>
#include <cstdlib>

namespace tarvo_test {

inline int TimeScale()
{
    static const int scale = [] {
        const char* text = std::getenv("TARVO_TEST_TIME_SCALE");
        const int n = text ? std::atoi(text) : 1;
        return n > 1 ? n : 1;
    }();
    return scale;
}

inline std::chrono::milliseconds Scaled(std::chrono::milliseconds bound) { return bound * TimeScale(); }
inline int ScaledMs(int boundMs) { return boundMs * TimeScale(); }

} // namespace tarvo_test
