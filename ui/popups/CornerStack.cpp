/*
 * Keeps one shared list of the corner pop-ups, each with its home (the corner place PlaceInCorner
 * worked out for it), and an optional area to keep clear. PlaceInCorner drops closed windows,
 * stacks the new one above the visible homes in its column and records its home. It then returns
 * that home, or the place beside the kept area while one is set. KeepCornerClearOf and
 * EndCornerClearance move the listed windows from their homes, so homes are never changed by a
 * clearance and each new clearance starts from the corner places.
 */
#include "ui/popups/CornerStack.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"

namespace {

// One entry per window that asked for a place; home is the place it was given, not where a
// clearance has moved it.
struct CornerWindow {
  HWND hwnd;
  RECT home;  // its place in the corner, screen coordinates
};

struct Corner {
  std::vector<CornerWindow> windows;
  // Set by KeepCornerClearOf and reset by EndCornerClearance; while it is set, PlaceInCorner
  // returns the stepped-aside place.
  std::optional<RECT> keepClear;  // the main window during a call
};

Corner& TheCorner() {
  static Corner corner;  // UI thread only
  return corner;
}

// Run before each pass over the list, so that no move targets a destroyed window and entries of
// closed pop-ups do not pile up.
void ForgetClosed() {
  auto& windows = TheCorner().windows;
  windows.erase(std::remove_if(windows.begin(), windows.end(), [](const CornerWindow& c) { return !::IsWindow(c.hwnd); }),
                windows.end());
}

// Edges that only touch do not count: a candidate whose right edge equals keep.left covers none of
// it.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Example: {0,0,10,10} and {5,5,20,20} share 5 x 5 = 25 pixels.
long long OverlapArea(const RECT& a, const RECT& b) {
  if (!Overlap(a, b)) return 0;
  const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w * h;
}

// Moves r inside work as far as it fits (its top-left wins when it does not).
RECT Inside(RECT r, const RECT& work) {
  // Example: work {0,0,100,100} and r {90,10,110,30}, 20 wide: x = max(0, min(90, 80)) = 80. When
  // r is wider than work, min gives less than work.left and max picks work.left.
  const int w = r.Width(), h = r.Height();
  int x = std::max(work.left, std::min(r.left, work.right - w));
  int y = std::max(work.top, std::min(r.top, work.bottom - h));
  return RECT{x, y, x + w, y + h};
}

void MoveTo(HWND hwnd, const RECT& place) {
  RECT now;
  // Only the top-left is compared because the size is never changed here, so a window already in
  // place gets no move.
  if (::GetWindowRect(hwnd, &now) && now.left == place.left && now.top == place.top) return;
  ::SetWindowPos(hwnd, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Each candidate is clamped into work before it is measured, since clamping can push it back over
// keep. Example: work {0,0,1920,1040}, keep {1400,600,1920,1040}, home {1600,920,1920,1040}: the
// left candidate {1080,920,1400,1040} covers nothing and is taken.
RECT StepAsideFrom(const RECT& home, const RECT& keep, const RECT& work) {
  if (!Overlap(home, keep)) return home;
  const int w = home.Width(), h = home.Height();
  const RECT candidates[] = {
      RECT{keep.left - w, home.top, keep.left, home.top + h},        // left of it
      RECT{home.left, keep.top - h, home.left + w, keep.top},        // above it
      RECT{keep.right, home.top, keep.right + w, home.top + h},      // right of it
      RECT{home.left, keep.bottom, home.left + w, keep.bottom + h},  // below it
  };
  RECT best = home;
  long long least = OverlapArea(home, keep);
  for (const RECT& c : candidates) {
    const RECT placed = Inside(c, work);
    const long long covered = OverlapArea(placed, keep);
    // Strict less-than: on a tie the earlier candidate, or home, stays.
    if (covered < least) {
      best = placed;
      least = covered;
    }
    if (least == 0) break;
  }
  return best;
}

POINT PlaceInCorner(HWND self, int w, int h) {
  ForgetClosed();
  auto& corner = TheCorner();
  const RECT work = platform::ui::WorkArea();
  // The others' own places count, not where a call has moved them for now.
  std::vector<RECT> taken;
  // Only visible windows whose homes reach into the w-wide column at the right edge can be in the
  // way.
  for (const CornerWindow& other : corner.windows) {
    if (other.hwnd != self && ::IsWindowVisible(other.hwnd) && other.home.right > work.right - w)
      taken.push_back(other.home);
  }
  int bottom = work.bottom;
  // Repeats until a pass moves nothing, since lifting past one home can meet another already
  // passed. Example: h 100, homes 840-940 then 940-1040: the first pass lifts bottom to 940, the
  // second to 840.
  for (bool moved = true; moved;) {
    moved = false;
    for (const RECT& rc : taken) {
      if (rc.top < bottom && rc.bottom > bottom - h) {
        bottom = rc.top;
        moved = true;
      }
    }
  }
  // A full stack leaves the new pop-up at the corner itself, over the others.
  if (bottom - h < work.top) bottom = work.bottom;
  const RECT home{work.right - w, bottom - h, work.right, bottom};
  auto it = std::find_if(corner.windows.begin(), corner.windows.end(),
                         [self](const CornerWindow& c) { return c.hwnd == self; });
  // A second call for the same window replaces its home instead of adding an entry.
  if (it == corner.windows.end())
    corner.windows.push_back(CornerWindow{self, home});
  else
    it->home = home;
  const RECT place = corner.keepClear ? StepAsideFrom(home, *corner.keepClear, work) : home;
  return POINT{place.left, place.top};
}

// Each window steps aside from its home, not from where an earlier area put it; those whose homes
// miss the area go back to them.
void KeepCornerClearOf(const RECT& area) {
  ForgetClosed();
  auto& corner = TheCorner();
  corner.keepClear = area;
  const RECT work = platform::ui::WorkArea();
  for (const CornerWindow& c : corner.windows) MoveTo(c.hwnd, StepAsideFrom(c.home, area, work));
}

void EndCornerClearance() {
  auto& corner = TheCorner();
  // With no area kept nothing is moved.
  if (!corner.keepClear) return;
  corner.keepClear.reset();
  ForgetClosed();
  for (const CornerWindow& c : corner.windows) MoveTo(c.hwnd, c.home);
}
