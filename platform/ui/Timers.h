// Window timers. Stands in for Win32 SetTimer/KillTimer, driven by the UI
// thread's message loop.
//
// A timer belongs to a window and an id. WM_TIMER (wParam the id, lParam 0)
// is delivered after the posts that were waiting when its turn came, at most
// once per loop pass however late the loop is; the next one is due one
// interval after it fired. A window's timers die with it. Timers may be set
// and killed from any thread (unlike on Windows); they fire on the UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/Messages.h"

// Starts the timer, or restarts it with the new interval when the window
// already has one with this id. 0 ms is allowed: the timer fires on every
// loop pass. Returns the id (1 for id 0), or 0 when the window does not exist.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);

// Stops the timer. Non-zero when it existed; calling it again is harmless.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace platform::ui {

// The clock timers run on, in ms; steady and monotonic.
std::int64_t UiNowMs();

// Replaces the clock (tests use a fake one); an empty function restores the
// real one. Wakes the UI thread so that it sees the new time.
void SetUiClockForTesting(std::function<std::int64_t()> nowMs);

}  // namespace platform::ui
