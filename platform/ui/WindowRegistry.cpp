// The registry of window handles, and window destruction.
//
// Destruction order, as on Windows: the owned windows first (newest first),
// then WM_DESTROY and WM_NCDESTROY to the window itself; only then is the
// handle unregistered, so the window can still send itself messages while it
// tears down. Queued posts to the handle are dropped when their turn comes.

#include "platform/ui/WindowRegistry.h"

#include <algorithm>
#include <vector>

#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/UiState_internal.h"
#include "platform/ui/UiThread.h"

using namespace platform::ui;
using namespace platform::ui::detail;

BOOL IsWindow(HWND hwnd) {
  if (hwnd == nullptr) return 0;
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  return s.windows.count(Id(hwnd)) != 0;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!IsUiThread() || hwnd == nullptr) return 0;
  UiState& s = State();
  CWnd* wnd;
  std::vector<std::pair<std::uint64_t, HWND>> owned;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(Id(hwnd));
    if (it == s.windows.end() || it->second.destroying) return 0;
    it->second.destroying = true;
    wnd = it->second.wnd;
    for (const auto& [id, rec] : s.windows) {
      if (rec.owner == hwnd && !rec.destroying) owned.emplace_back(rec.serial, Handle(id));
    }
  }
  std::sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& entry : owned) DestroyWindow(entry.second);

  Dispatch(wnd, hwnd, WM_DESTROY, 0, 0);
  Dispatch(wnd, hwnd, WM_NCDESTROY, 0, 0);

  std::deque<std::shared_ptr<PendingCall>> released;
  {
    std::lock_guard lock(s.mutex);
    s.windows.erase(Id(hwnd));
    for (auto it = s.timers.begin(); it != s.timers.end();) {
      it = it->first.first == Id(hwnd) ? s.timers.erase(it) : std::next(it);
    }
    ReleaseSendsToLocked(s, hwnd, released);
  }
  released.clear();  // their payloads are freed outside the lock
  NativeDetach(hwnd);
  if (wnd->m_hWnd == hwnd) WindowAccess::Detach(wnd);
  // The object may delete itself here; nothing touches it afterwards.
  WindowAccess::PostNcDestroy(wnd);
  return 1;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  UiState& s = State();
  bool wasDisabled;
  bool changed;
  CWnd* wnd;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(Id(hwnd));
    if (it == s.windows.end()) return 0;
    wasDisabled = !it->second.enabled;
    changed = it->second.enabled != (enable != 0);
    it->second.enabled = enable != 0;
    wnd = it->second.wnd;
  }
  if (changed && IsUiThread()) Dispatch(wnd, hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd) {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.windows.find(Id(hwnd));
  return it != s.windows.end() && it->second.enabled ? 1 : 0;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  if (relation != GW_OWNER) return nullptr;
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.windows.find(Id(hwnd));
  return it == s.windows.end() ? nullptr : it->second.owner;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  LRESULT result = 0;
  if (NativeDefWindowProc(hwnd, message, wParam, lParam, &result)) return result;
  return 0;
}
