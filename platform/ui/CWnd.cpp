// The window object: registration, message-map dispatch and the member
// forms of the handle functions.

#include "platform/ui/CWnd.h"

#include "platform/ui/MessageQueue.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Timers.h"
#include "platform/ui/UiState_internal.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"

using namespace platform::ui;
using namespace platform::ui::detail;

// On the UI thread the handle is destroyed through ::DestroyWindow; on any other thread only the
// registry record and timers are removed, under the state mutex.
CWnd::~CWnd() {
  if (m_hWnd == nullptr) return;
  if (IsUiThread()) {
    ::DestroyWindow(m_hWnd);
    return;
  }
  // Destroyed on another thread (a fault of the caller): no handler can run
  // here, but the handle must not keep pointing at a dead object.
  UiState& s = State();
  // Declared outside the lock scope, so what it collects is destroyed only after the mutex is
  // unlocked.
  std::deque<std::shared_ptr<PendingCall>> released;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(Id(m_hWnd));
    // Removes the record only if it still belongs to this object.
    if (it != s.windows.end() && it->second.wnd == this) {
      s.windows.erase(it);
      // Timers are keyed by a pair whose first part is the window id; every timer of this window
      // goes.
      for (auto t = s.timers.begin(); t != s.timers.end();) {
        t = t->first.first == Id(m_hWnd) ? s.timers.erase(t) : std::next(t);
      }
      ReleaseSendsToLocked(s, m_hWnd, released);
    }
  }
  m_hWnd = nullptr;
}

BOOL CWnd::Create(HWND owner) {
  // Only on the UI thread and only once per object; fails after the UI has stopped running.
  if (m_hWnd != nullptr || !IsUiThread()) return 0;
  UiState& s = State();
  HWND hwnd;
  {
    std::lock_guard lock(s.mutex);
    if (!s.running) return 0;
    // The handle comes from a counter and the record is registered before WM_CREATE, so the
    // handler can already use the handle.
    hwnd = Handle(s.nextId++);
    WindowRecord rec;
    rec.wnd = this;
    rec.owner = owner;
    rec.serial = s.nextSerial++;
    s.windows.emplace(Id(hwnd), rec);
  }
  m_hWnd = hwnd;
  // A WM_CREATE handler returning -1 cancels creation: the window is destroyed and Create answers
  // 0.
  if (Dispatch(this, hwnd, WM_CREATE, 0, 0) == -1) {
    ::DestroyWindow(hwnd);
    return 0;
  }
  return 1;
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) { return ::SetTimer(m_hWnd, id, elapseMs); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

int CWnd::RunModalLoop() { return platform::ui::RunModalLoop(m_hWnd); }

void CWnd::EndModalLoop(int result) { platform::ui::EndModalLoop(m_hWnd, result); }

CWnd* CWnd::FromHandle(HWND hwnd) {
  // Off the UI thread no object is returned.
  if (!IsUiThread()) return nullptr;
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  return LookupLocked(s, hwnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A map entry found for the message and wParam handles it; otherwise the message gets default
  // processing.
  if (const MessageMapEntry* entry = GetMessageMap()->Find(message, wParam)) {
    return entry->thunk(this, message, wParam, lParam);
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

const MessageMap* CWnd::ClassMessageMap() {
  static const MessageMap kMap(nullptr);
  return &kMap;
}
