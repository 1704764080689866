// Input. Stands in for the part of the Win32 window manager that turns the
// pointer and the keyboard into window messages: WM_MOUSEMOVE, button
// down/up/double-click, WM_MOUSEWHEEL, WM_MOUSEHOVER/WM_MOUSELEAVE after
// TrackMouseEvent, capture, WM_SETCURSOR, WM_KEYDOWN/WM_KEYUP/WM_CHAR, and
// the moving and sizing that WM_NCHITTEST's answers ask for (HTCAPTION
// drags the window, HTBOTTOMRIGHT sizes it).
//
// The toolkit's events become MouseInput/KeyInput records and go through
// DeliverMouseInput/DeliverKeyInput; tests feed those directly to drive a
// window the way the pointer would.
//
// Windows that differ: a double click arrives as down, up, down, double
// click, up (the toolkit cannot tell the second press apart in time).
// Enter and Escape go to the top-level window as WM_COMMAND IDOK/IDCANCEL
// (the dialog manager's keys), except Enter in a multi-line edit.
#pragma once

#include <cstdint>

#include "platform/ui/WinStyles.h"

namespace platform::ui {

struct MouseInput {
  enum Kind { kMove, kPress, kDoublePress, kRelease, kWheel, kLeave };
  Kind kind = kMove;
  int button = 1;          // 1 left, 2 middle, 3 right
  int x = 0;               // pixels, in the window's client area
  int y = 0;
  int xRoot = 0;           // pixels, screen
  int yRoot = 0;
  WPARAM keys = 0;         // MK_* of buttons and modifiers held
  int wheelDelta = 0;      // WHEEL_DELTA units; positive away from the user
};

struct KeyInput {
  bool down = true;
  UINT vk = 0;             // VK_* code
  std::uint32_t unicode = 0;  // the character typed, or 0
  bool shift = false;         // Shift held
  bool control = false;       // Ctrl held
};

// Delivers one pointer event that the toolkit reported for the window.
void DeliverMouseInput(HWND hwnd, const MouseInput& in);
// Delivers one key event to the top-level window's focus. Returns true when
// the key was used up (the toolkit then does not pass it on).
bool DeliverKeyInput(HWND topLevel, const KeyInput& in);

// A toolkit key value (GDK_KEY_*) as a virtual-key code; 0 for keys the
// program never sees.
UINT VirtualKeyFromKeyval(unsigned keyval);
// Toolkit modifier and button state (GdkModifierType) as MK_* bits.
WPARAM MouseKeysFromState(unsigned state);

// True while a caption drag or a corner resize is in progress.
bool IsMovingOrSizing();

}  // namespace platform::ui
