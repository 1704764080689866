// A bounded poll for tests that wait on another thread or process.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "tests/TimeScale.h"

namespace tarvo_test {

// Longest wait of any step, scaled with the build.
inline const std::chrono::milliseconds kWaitBound = Scaled(std::chrono::milliseconds(15000));

// Polls pred every 5 ms until it holds or the bound passes (a bound given
// here is scaled with the build too).
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = std::chrono::milliseconds(15000))
{
    const auto deadline = std::chrono::steady_clock::now() + Scaled(bound);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tarvo_test
