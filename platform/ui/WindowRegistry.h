// Window handles. Stands in for the Win32 window manager's handle table:
// IsWindow, DestroyWindow, EnableWindow, IsWindowEnabled, GetWindow(GW_OWNER)
// and DefWindowProc.
//
// A handle is an id in a registry shared by all threads; ids only grow, so a
// handle kept after its window died never reaches a newer window. IsWindow
// may be asked from any thread; windows are made and destroyed on the UI
// thread only.
#pragma once

#include "platform/ui/Messages.h"

// Non-zero while the window exists (also while it handles WM_DESTROY). Any thread.
BOOL IsWindow(HWND hwnd);

// Destroys the window and the windows it owns (those first). UI thread only;
// 0 when the handle is not a live window, is already being destroyed, or the
// caller is not the UI thread.
BOOL DestroyWindow(HWND hwnd);

// Enables or disables the window (a disabled window takes no mouse or key
// input; posted messages still arrive) and sends WM_ENABLE when the state
// changes. Returns non-zero when the window was disabled before, as Windows does.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// GW_OWNER: the owner given at creation, or nullptr.
HWND GetWindow(HWND hwnd, UINT relation);

// The default handling: WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
