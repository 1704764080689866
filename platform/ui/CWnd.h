// The window object. Stands in for MFC's CWnd: a C++ object registered under
// a window handle, receiving messages through its message map.
//
// This layer knows no native widget: a window here is an id, an owner, an
// enabled flag, timers and a message map. The GTK layer derives its dialogs
// from CWnd and adds the native window.
//
// Lifetime: Create registers the object and sends WM_CREATE; DestroyWindow
// (or WM_CLOSE reaching DefWindowProc) destroys the windows it owns, sends
// WM_DESTROY and WM_NCDESTROY, unregisters the handle, kills its timers,
// releases senders waiting on it, clears m_hWnd and calls PostNcDestroy,
// where a self-owned window may `delete this`. The handle is never handed
// out again. Everything here runs on the UI thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/DCTypes.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/Messages.h"

namespace platform::ui::detail {
struct WindowAccess;
}

class CWnd {
 public:
  CWnd() = default;
  // Destroys the window if it still exists. Handlers of a derived class no
  // longer run by then: a derived class that cares destroys in its own destructor.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;  // this object's handle; nullptr when it has no window

  HWND GetSafeHwnd() const { return m_hWnd; }

  // Registers this object as a window owned by `owner` (may be nullptr) and
  // sends WM_CREATE; a WM_CREATE answer of -1 destroys it again. UI thread
  // only. Returns non-zero on success.
  BOOL Create(HWND owner = nullptr);
  // Registers this object as a native window (NativeWindow.h): a child of
  // parent with WS_CHILD (rc in the parent's client coordinates), else a
  // top-level window owned by parent (rc in screen coordinates). Sends
  // WM_CREATE, then shows the window when the style has WS_VISIBLE. The
  // text is GBK. Returns non-zero on success.
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rc, CWnd* parent, UINT id, std::string_view text = {});
  BOOL DestroyWindow();

  // Member forms of the native window functions (NativeWindow.h).
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = 1);
  BOOL MoveWindow(const RECT& rc, BOOL repaint = 1);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(RECT* rc) const;
  void GetClientRect(RECT* rc) const;
  void ClientToScreen(POINT* pt) const;
  void ScreenToClient(POINT* pt) const;
  void SetWindowText(std::string_view gbk);
  void GetWindowText(std::string& gbk) const;
  std::string GetWindowText() const;
  void Invalidate(BOOL erase = 1);
  void InvalidateRect(const RECT* rc, BOOL erase = 1);
  void UpdateWindow();
  CWnd* SetFocus();
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Removes and adds style bits; SWP_FRAMECHANGED-like effects are immediate.
  BOOL ModifyStyle(DWORD remove, DWORD add);
  BOOL ModifyStyleEx(DWORD remove, DWORD add);

  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);
  BOOL EnableWindow(BOOL enable = 1);
  BOOL IsWindowEnabled() const;

  // Runs this window modally: its owner is disabled until the loop ends;
  // posts, sends and timers keep flowing. Returns EndModalLoop's result, or
  // -1 when the window was destroyed first or a quit was posted.
  int RunModalLoop();
  void EndModalLoop(int result);

  // The object of a live handle, or nullptr. UI thread only.
  static CWnd* FromHandle(HWND hwnd);

  // Looks the message up in the map chain, else DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  static const platform::ui::MessageMap* ClassMessageMap();

 protected:
  virtual const platform::ui::MessageMap* GetMessageMap() const { return ClassMessageMap(); }
  // Called after the handle is gone; the object is no longer a window.
  virtual void PostNcDestroy() {}

 private:
  friend struct platform::ui::detail::WindowAccess;
};
