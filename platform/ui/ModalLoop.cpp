// Modal loops on the GLib main loop.
//
// The loop iterates GLib's default main context, blocking until something is
// ready, and checks after each iteration whether its window's loop was ended,
// the window is gone, or a quit was posted. EndModalLoop only records the
// result in the window's record: a loop nested deeper keeps running, and the
// outer one notices when control returns to it.

#include "platform/ui/ModalLoop.h"

#include <glib.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/UiState_internal.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace {

// UI thread only: the modal loops running and what waits for their end.
int g_depth = 0;
std::vector<std::function<void()>> g_afterLoops;

// Counts one loop for as long as it runs; the outermost one's end runs what
// waited for it.
struct LoopDepth {
  LoopDepth() { ++g_depth; }
  ~LoopDepth() {
    if (--g_depth > 0) return;
    std::vector<std::function<void()>> due;
    due.swap(g_afterLoops);
    for (auto& fn : due) fn();
  }
};

}  // namespace

namespace platform::ui {

int ModalLoopDepth() { return g_depth; }

void AfterModalLoops(std::function<void()> fn) {
  if (!fn) return;
  if (g_depth == 0) {
    fn();
    return;
  }
  g_afterLoops.push_back(std::move(fn));
}

int RunModalLoop(HWND hwnd) {
  if (!IsUiThread() || !IsWindow(hwnd)) return -1;
  const LoopDepth counted;
  UiState& s = State();
  const HWND owner = GetWindow(hwnd, GW_OWNER);
  // Only an owner that is enabled now is disabled, and only that one is
  // enabled again: an owner disabled by an outer loop stays disabled.
  const bool disabledOwner = owner != nullptr && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, 0);
  // The window its owner waits for stays above the owner (NativeWindow.cpp).
  if (NativeWindow* nw = Native(hwnd)) {
    nw->modal = true;
    if (nw->top != nullptr && nw->visible) RaiseTopLevel(*nw);
  }
  int result = -1;
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      auto it = s.windows.find(Id(hwnd));
      if (it == s.windows.end() || s.quit || !s.running) break;
      if (it->second.modalEnded) {
        it->second.modalEnded = false;
        result = it->second.modalResult;
        break;
      }
    }
    g_main_context_iteration(g_main_context_default(), TRUE);
  }
  if (NativeWindow* nw = Native(hwnd)) nw->modal = false;
  if (disabledOwner) EnableWindow(owner, 1);
  return result;
}

BOOL EndModalLoop(HWND hwnd, int result) {
  UiState& s = State();
  {
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(Id(hwnd));
    if (it == s.windows.end()) return 0;
    it->second.modalEnded = true;
    it->second.modalResult = result;
  }
  Wake();
  return 1;
}

int RunMessageLoop() {
  if (!IsUiThread()) return -1;
  UiState& s = State();
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      if (s.quit || !s.running) {
        s.quit = false;
        return s.quitCode;
      }
    }
    g_main_context_iteration(g_main_context_default(), TRUE);
  }
}

}  // namespace platform::ui

void PostQuitMessage(int exitCode) {
  UiState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.quit = true;
    s.quitCode = exitCode;
  }
  Wake();
}
