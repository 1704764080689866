// Window timers on the UI thread's loop, against a replaceable clock.
//
// A timer is due at dueMs; the pump fires each due timer at most once per
// pass and schedules the next one an interval after it fired, so a loop
// that was held up fires one WM_TIMER, not a burst. Firing takes one timer
// at a time under the lock and re-reads the table afterwards, because a
// handler may kill, replace or add timers, or destroy windows.

#include "platform/ui/Timers.h"

// steady_clock comes with <condition_variable>: <chrono> itself holds a "\u00b5s"
// literal that the GBK execution character set cannot encode.
#include <condition_variable>

#include "platform/ui/UiState_internal.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace platform::ui::detail {

std::int64_t NowLocked(UiState& s) {
  if (s.clock) return s.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t NextTimerDelayLocked(UiState& s) {
  if (s.timers.empty()) return -1;
  const std::int64_t now = NowLocked(s);
  std::int64_t best = -1;
  for (const auto& [key, timer] : s.timers) {
    // No hold here: a timer held within the pass that fired it is due for
    // the next pass, which only the loop can start. Holding it here too would
    // leave the loop polling for a pass that nothing starts.
    const std::int64_t delay = std::max<std::int64_t>(timer.dueMs - now, 0);
    if (best < 0 || delay < best) best = delay;
  }
  return best;
}

int FireDueTimers() {
  UiState& s = State();
  int fired = 0;
  for (;;) {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    CWnd* wnd = nullptr;
    {
      std::lock_guard lock(s.mutex);
      const std::int64_t now = NowLocked(s);
      TimerRecord* due = nullptr;
      for (auto& [key, timer] : s.timers) {
        // A timer that fired (or was set) in this pass waits for the next
        // one: a 0 ms timer must not fire in a loop inside one pass.
        if (timer.lastPass == s.currentPass || timer.dueMs > now) continue;
        if (due == nullptr || timer.dueMs < due->dueMs) {
          due = &timer;
          hwnd = Handle(key.first);
          id = key.second;
        }
      }
      if (due == nullptr) break;
      due->lastPass = s.currentPass;
      due->dueMs = now + due->intervalMs;
      wnd = LookupLocked(s, hwnd);
    }
    if (wnd != nullptr) {
      Dispatch(wnd, hwnd, WM_TIMER, id, 0);
      ++fired;
    }
  }
  return fired;
}

}  // namespace platform::ui::detail

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  UiState& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (LookupLocked(s, hwnd) == nullptr) return 0;
    TimerRecord& timer = s.timers[{Id(hwnd), id}];
    timer.intervalMs = elapseMs;
    timer.dueMs = NowLocked(s) + elapseMs;
    // Set during a pass, it waits for the next one: a 0 ms timer set again
    // from its own WM_TIMER handler must not fire in a loop inside one pass.
    // Set outside any pass (a toolkit callback, start-up), nothing holds it.
    timer.lastPass = s.currentPass;
  }
  Wake();
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  return s.timers.erase({Id(hwnd), id}) != 0 ? 1 : 0;
}

namespace platform::ui {

std::int64_t UiNowMs() {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  return NowLocked(s);
}

void SetUiClockForTesting(std::function<std::int64_t()> nowMs) {
  {
    UiState& s = State();
    std::lock_guard lock(s.mutex);
    s.clock = std::move(nowMs);
  }
  Wake();
}

}  // namespace platform::ui
