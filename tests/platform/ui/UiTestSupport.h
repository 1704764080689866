// Helpers for the window-layer tests: the test's thread is the UI thread,
// the queue is pumped directly (no display), and every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/CWnd.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Timers.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"
#include "tests/TimeScale.h"

namespace uitest {

using Clock = std::chrono::steady_clock;

// Upper bound of any wait in these tests; a hang fails the test instead of CI.
// Scaled with the build, as the test's time-out is.
inline const std::chrono::milliseconds kBound = tarvo_test::Scaled(std::chrono::milliseconds(5000));

class UiThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(platform::ui::UiThreadStart(), 0); }
  void TearDown() override {
    platform::ui::UiThreadStop();
    platform::ui::SetUiClockForTesting({});
  }
};

// Pumps until pred holds or the bound passes; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred) {
  const auto deadline = Clock::now() + kBound;
  while (!pred()) {
    if (Clock::now() > deadline) return false;
    if (platform::ui::PumpMessages() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Waits, without pumping, until n sends or UI-thread calls are queued.
inline bool WaitForQueuedSends(std::size_t n) {
  const auto deadline = Clock::now() + kBound;
  while (platform::ui::PendingSendCount() != n) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// True once the future is ready, pumping meanwhile.
template <class T>
bool PumpUntilReady(std::future<T>& f) {
  return PumpUntil([&] { return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
}

// A fake clock for timers, moved by hand.
class FakeClock {
 public:
  FakeClock() {
    platform::ui::SetUiClockForTesting([this] { return m_now.load(); });
  }
  void Advance(std::int64_t ms) { m_now += ms; }

 private:
  std::atomic<std::int64_t> m_now{1000000};  // ms
};

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window that records every message and answers lParam + 1 to WM_USER.
class RecordingWindow : public CWnd {
 public:
  std::vector<Received> received;
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;  // runs inside the handler

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({message, wParam, lParam});
    if (onMessage) onMessage(message, wParam, lParam);
    if (message == WM_USER) return lParam + 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }

  std::size_t Count(UINT message) const {
    std::size_t n = 0;
    for (const auto& r : received) n += r.message == message;
    return n;
  }
};

// Counts the payloads alive; Bind puts a fixed value into wParam.
class CountedPayload : public platform::ui::MessagePayload {
 public:
  explicit CountedPayload(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
  ~CountedPayload() override { --m_alive; }
  void Bind(WPARAM& wParam, LPARAM&) override { wParam = 4242; }

 private:
  std::atomic<int>& m_alive;
};

// A one-shot latch for handing a step from one thread to another.
class Latch {
 public:
  void Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_cv.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, kBound, [&] { return m_set; });
  }
  bool IsSet() {
    std::lock_guard lock(m_mutex);
    return m_set;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_set = false;
};

}  // namespace uitest
