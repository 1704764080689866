// Dialog geometry.

#include "ui/framework/UIDialogGeometry.h"

#include <algorithm>

LRESULT DialogHitTest(const RECT& windowRect, POINT pt) {
  // The tests are strict. For a window whose right is 500 and bottom is 400, (485, 385) sizes and
  // (484, 385) drags.
  if (pt.x > windowRect.right - kDialogGripSize && pt.y > windowRect.bottom - kDialogGripSize) return HTBOTTOMRIGHT;
  return HTCAPTION;
}

void ClampDialogSize(int& cx, int& cy) {
  cx = std::max(cx, kDialogMinWidth);
  cy = std::max(cy, kDialogMinHeight);
}

platform::Region DialogCornerRegion(int width, int height) {
  platform::Region region(RECT{0, 0, width, height});
  for (int row = 0; row < 3; ++row) {
    const int cut = 3 - row;
    // Each strip lies inside the full rectangle, so XOR removes it: 3, 2 and 1 pixels at both ends
    // of rows 0, 1 and 2.
    region.Combine(platform::Region(RECT{0, row, cut, row + 1}), platform::RGN_XOR);
    region.Combine(platform::Region(RECT{width - cut, row, width, row + 1}), platform::RGN_XOR);
  }
  return region;
}

std::vector<FramePiece> DialogFramePieces(int w, int h, int bw, int bh, int windowHeight) {
  const int ch = kDialogCaptionHeight;
  auto xywh = [](int x, int y, int cx, int cy) { return RECT{x, y, x + cx, y + cy}; };
  // Only the caption middle and bottom middle stretch sideways. For w = 400 the middle is drawn
  // 216 wide from a 120-wide source.
  const std::vector<FramePiece> all = {
      {xywh(0, 0, 110, ch), xywh(0, 0, 110, ch)},                          // caption, left
      {xywh(110, 0, 120, ch), xywh(110, 0, w - 184, ch)},                  // caption, middle
      {xywh(bw - 78, 0, 78, ch), xywh(w - 78, 0, 78, ch)},                 // caption, right
      {xywh(0, ch, 1, bh - 25), xywh(0, ch, 1, windowHeight)},             // left border
      {xywh(bw - 1, ch, 1, bh - 25), xywh(w - 1, ch, 1, windowHeight)},    // right border
      {xywh(0, bh - 1, 10, 1), xywh(0, h - 1, 10, 1)},                     // bottom, left
      {xywh(10, bh - 1, bw - 20, 1), xywh(10, h - 1, w - 20, 1)},          // bottom, middle
      {xywh(bw - 10, bh - 1, 10, 1), xywh(w - 10, h - 1, 10, 1)},          // bottom, right
  };
  std::vector<FramePiece> pieces;
  for (const FramePiece& p : all) {
    // Invalid pieces are dropped, not clipped. For w = 150 the caption middle would be -34 wide
    // and is left out.
    const bool srcOk = p.src.left >= 0 && p.src.top >= 0 && p.src.right <= bw && p.src.bottom <= bh &&
                       p.src.Width() > 0 && p.src.Height() > 0;
    if (srcOk && p.dst.Width() > 0 && p.dst.Height() > 0) pieces.push_back(p);
  }
  return pieces;
}

// The rectangle has no check of its own. A window narrower than 44 gets a rectangle with right
// before left.
RECT DialogCaptionRect(int w) { return RECT{13, 0, w - 31, kDialogCaptionHeight}; }
