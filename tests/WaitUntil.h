// A bounded poll for tests that wait on another thread or process.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tarvo_test {

inline constexpr std::chrono::milliseconds kWaitBound{15000}; // longest wait of any step

// Polls pred every 5 ms until it holds or the bound passes.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = kWaitBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tarvo_test
