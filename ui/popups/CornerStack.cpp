#include "ui/popups/CornerStack.h"

#include <algorithm>
#include <vector>

#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"

namespace {

std::vector<HWND>& Corner() {
  static std::vector<HWND> windows;  // UI thread only
  return windows;
}

}  // namespace

POINT PlaceInCorner(HWND self, int w, int h) {
  auto& corner = Corner();
  corner.erase(std::remove_if(corner.begin(), corner.end(), [](HWND h) { return !::IsWindow(h); }), corner.end());
  const RECT work = platform::ui::WorkArea();
  std::vector<RECT> taken;
  for (HWND other : corner) {
    RECT rc;
    if (other != self && ::IsWindowVisible(other) && ::GetWindowRect(other, &rc) && rc.right > work.right - w)
      taken.push_back(rc);
  }
  int bottom = work.bottom;
  for (bool moved = true; moved;) {
    moved = false;
    for (const RECT& rc : taken) {
      if (rc.top < bottom && rc.bottom > bottom - h) {
        bottom = rc.top;
        moved = true;
      }
    }
  }
  if (bottom - h < work.top) bottom = work.bottom;
  if (std::find(corner.begin(), corner.end(), self) == corner.end()) corner.push_back(self);
  return POINT{work.right - w, bottom - h};
}
