// The record a list hands its parent for every row it wants painted
// (WM_UI_DRAWITEM / WM_UI_DRAWITEM2) and for the empty background
// (WM_UI_DRAWEMPTY / WM_UI_DRAWEMPTY2). It travels by pointer in wParam and
// is valid only during the SendMessage call.
#pragma once

#include "platform/ui/DCTypes.h"

namespace platform {
class DC;
}

// State bits of a row.
inline constexpr unsigned kDrawItemHover = 0x1;     // the mouse is over this row
inline constexpr unsigned kDrawItemSelected = 0x2;  // this row is the selected one

struct TDrawItem {
  platform::DC* hdc = nullptr;  // off-screen context: list font selected, transparent background
  RECT rc;                      // the row in the list's client coordinates (whole client area when empty)
  int index = -1;               // row number in its group; -1 for the empty messages
  unsigned state = 0;           // kDrawItemHover | kDrawItemSelected
};
