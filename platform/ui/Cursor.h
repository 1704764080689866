// Cursors. Stands in for LoadCursor with the system cursor ids, SetCursor
// and a window's class cursor, over GDK's named cursors.
//
// A window asks for its cursor in WM_SETCURSOR, as on Windows: a handler that
// calls SetCursor and answers non-zero keeps its cursor; otherwise the
// window's own cursor (SetWindowCursor) is shown, the arrow by default.
#pragma once

#include "platform/ui/WinTypes.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// System cursor ids (Windows values, as LoadCursor(nullptr, IDC_...) takes them).
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_HAND = 32649;

// A shared cursor (never freed); the arrow for an unknown id. The first
// argument (a module) is ignored.
HCURSOR LoadCursor(void* module, int id);
// Shows the cursor over the window that the pointer is over; returns the
// previous one.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor shown over the window when WM_SETCURSOR is not answered.
void SetWindowCursor(HWND hwnd, HCURSOR cursor);
