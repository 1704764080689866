// The dialog geometry without a display: where presses drag or size, the
// smallest size, the cut corners, the frame pieces.

#include <gtest/gtest.h>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Region.h"
#include "ui/framework/UIDialogGeometry.h"

namespace {

TEST(DialogHitTest, GripSquareSizesAndEverythingElseDrags) {
  const RECT win{100, 50, 400, 250};  // 300 x 200 on screen
  struct Case {
    POINT pt;
    LRESULT hit;
  } cases[] = {
      {{399, 249}, HTBOTTOMRIGHT},  // last pixel
      {{385, 235}, HTBOTTOMRIGHT},  // first pixel strictly inside right - 16 / bottom - 16
      {{384, 249}, HTCAPTION},      // on right - 16: not inside
      {{399, 234}, HTCAPTION},      // on bottom - 16
      {{100, 50}, HTCAPTION},       // top-left corner
      {{250, 150}, HTCAPTION},      // the middle of the window
      {{100, 249}, HTCAPTION},      // bottom-left corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogHitTest(win, c.pt), c.hit) << c.pt.x << "," << c.pt.y;
  }
}

TEST(DialogSize, NeverBelowTwoHundredByTen) {
  struct Case {
    int cx, cy, wantX, wantY;
  } cases[] = {{50, 5, 200, 10}, {199, 9, 200, 10}, {200, 10, 200, 10}, {320, 676, 320, 676}, {-5, -5, 200, 10}};
  for (const Case& c : cases) {
    int cx = c.cx, cy = c.cy;
    ClampDialogSize(cx, cy);
    EXPECT_EQ(cx, c.wantX);
    EXPECT_EQ(cy, c.wantY);
  }
}

TEST(DialogCornerRegion, TopRowsLoseThreeTwoOnePixelsAtBothEnds) {
  const int w = 40, h = 20;
  const platform::Region r = DialogCornerRegion(w, h);
  const int cut[] = {3, 2, 1, 0, 0};
  for (int row = 0; row < 5; ++row) {
    for (int x = 0; x < w; ++x) {
      const bool out = x < cut[row] || x >= w - cut[row];
      EXPECT_EQ(r.Contains(x, row), !out) << "x " << x << " row " << row;
    }
  }
  // Bottom corners stay square; nothing outside the window.
  EXPECT_TRUE(r.Contains(0, h - 1));
  EXPECT_TRUE(r.Contains(w - 1, h - 1));
  EXPECT_FALSE(r.Contains(w, 5));
  EXPECT_FALSE(r.Contains(5, h));
  EXPECT_EQ(r.Bounds(), (RECT{0, 0, w, h}));
}

TEST(DialogFramePieces, CaptionBordersAndBottomGoWhereTheFrameSays) {
  // A 300 x 100 frame picture on a 500 x 400 window whose height field is 400.
  const auto pieces = DialogFramePieces(500, 400, 300, 100, 400);
  ASSERT_EQ(pieces.size(), 8u);
  auto piece = [&](int i) { return std::make_pair(pieces[i].src, pieces[i].dst); };
  EXPECT_EQ(piece(0), std::make_pair(RECT{0, 0, 110, 24}, RECT{0, 0, 110, 24}));
  EXPECT_EQ(piece(1), std::make_pair(RECT{110, 0, 230, 24}, RECT{110, 0, 110 + 316, 24}));
  EXPECT_EQ(piece(2), std::make_pair(RECT{222, 0, 300, 24}, RECT{422, 0, 500, 24}));
  EXPECT_EQ(piece(3), std::make_pair(RECT{0, 24, 1, 99}, RECT{0, 24, 1, 424}));
  EXPECT_EQ(piece(4), std::make_pair(RECT{299, 24, 300, 99}, RECT{499, 24, 500, 424}));
  EXPECT_EQ(piece(5), std::make_pair(RECT{0, 99, 10, 100}, RECT{0, 399, 10, 400}));
  EXPECT_EQ(piece(6), std::make_pair(RECT{10, 99, 290, 100}, RECT{10, 399, 490, 400}));
  EXPECT_EQ(piece(7), std::make_pair(RECT{290, 99, 300, 100}, RECT{490, 399, 500, 400}));
  EXPECT_EQ(DialogCaptionRect(500), (RECT{13, 0, 469, 24}));
}

TEST(DialogFramePieces, TooSmallPicturesAndWindowsGiveNoEmptyOrOutsidePieces) {
  // A window narrower than the caption's two ends has no middle piece; a
  // picture smaller than the caption's pieces gives none that reads outside it.
  for (const auto& p : DialogFramePieces(150, 100, 300, 100, 100)) {
    EXPECT_GT(p.dst.Width(), 0);
  }
  for (const auto& p : DialogFramePieces(500, 400, 50, 20, 400)) {
    EXPECT_LE(p.src.right, 50);
    EXPECT_LE(p.src.bottom, 20);
    EXPECT_GE(p.src.left, 0);
    EXPECT_GT(p.src.Height(), 0);
  }
}

TEST(RegionFromBitmap, OpaqueRunsBecomeTheShapeAndChannelsAreNotSwapped) {
  // Pure red (0x0000FF as a colour value) is the transparent colour; blue
  // must stay opaque (the classic scan compared blue with red).
  platform::Bitmap bmp(6, 2);
  {
    platform::DC dc(bmp);
    dc.FillSolidRect(RECT{0, 0, 6, 2}, RGB(255, 0, 0));
    dc.FillSolidRect(RECT{1, 0, 3, 1}, RGB(0, 0, 255));  // blue run on row 0
    dc.FillSolidRect(RECT{4, 1, 6, 2}, RGB(10, 10, 10));  // dark run on row 1
    dc.FillSolidRect(RECT{0, 1, 1, 2}, RGB(250, 4, 3));   // near red: within the tolerance
  }
  const platform::Region r = platform::RegionFromBitmap(bmp, RGB(240, 0, 0), RGB(15, 5, 5));
  const std::vector<RECT> want = {{1, 0, 3, 1}, {4, 1, 6, 2}};
  EXPECT_EQ(r.Rects(), want);
  EXPECT_TRUE(platform::RegionFromBitmap(platform::Bitmap(0, 0), 0, 0).Empty());
}

}  // namespace
