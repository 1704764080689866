// Fills, lines, state saving, blits and picture drawing on memory bitmaps.

#include "DrawProbe.h"

#include "platform/ui/Image.h"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace platform;
using drawtest::InkOf;
using drawtest::kWhite;

namespace {

// Checks the DC drawing calls on in-memory Bitmaps: each test fills a bitmap with a known
// background, draws through a DC, then reads pixels back with GetPixel or InkOf. The DC sits in
// its own brace scope so it is gone before the pixels are read, except where a test goes on to use
// it. The last test hands the DC a caller's cairo context instead of a Bitmap and checks that the
// context's transform survives it.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Rectangles exclude their right and bottom edges: {2, 3, 7, 9} covers x 2..6 and y 3..8, so 5 x 6
// = 30 pixels. GetPixel outside the bitmap gives CLR_INVALID rather than a colour.
TEST(DCFill, SolidRectCoversExactlyItsPixels)
{
    Bitmap bmp(20, 20);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.FillSolidRect({2, 3, 7, 9}, kRed);
    }
    auto ink = InkOf(bmp, kWhite);
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 3);
    EXPECT_EQ(ink.right, 7);
    EXPECT_EQ(ink.bottom, 9);
    EXPECT_EQ(ink.count, 5 * 6);
    EXPECT_EQ(bmp.GetPixel(2, 3), kRed);
    EXPECT_EQ(bmp.GetPixel(99, 0), CLR_INVALID);
}

// The 8-pixel rounding cuts the very corner (0, 0), while the ellipse's bounding corner (30, 0)
// stays untouched.
TEST(DCFill, RoundedShapesLeaveTheirCornersAndFramesTheirInside)
{
    Bitmap bmp(60, 40);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.FillRoundRect({0, 0, 30, 20}, 8, kRed);
        dc.FillEllipse({30, 0, 60, 20}, kBlue);
        dc.FrameRect({0, 20, 30, 40}, kGreen);
    }
    EXPECT_EQ(bmp.GetPixel(0, 0), kWhite) << "the rounded corner is cut";
    EXPECT_EQ(bmp.GetPixel(15, 10), kRed);
    EXPECT_EQ(bmp.GetPixel(15, 0), kRed) << "the straight edge is full";
    EXPECT_EQ(bmp.GetPixel(30, 0), kWhite);
    EXPECT_EQ(bmp.GetPixel(45, 10), kBlue);
    EXPECT_EQ(bmp.GetPixel(0, 20), kGreen);
    EXPECT_EQ(bmp.GetPixel(29, 39), kGreen);
    EXPECT_EQ(bmp.GetPixel(15, 30), kWhite) << "a frame leaves its inside";
    // A 30 x 20 frame inks two full rows of 30 plus the two side columns over the 18 rows between
    // them: 60 + 36 = 96.
    EXPECT_EQ(InkOf(bmp, kWhite, 0, 20, 30, 40).count, 2 * 30 + 2 * 18);
}

// LineTo leaves out its end point: the line to (15, 4) inks x 5..14, which is 10 pixels, and the
// line up to y 10 inks y 25..11, which is 15 pixels. Both lines are one pixel thick, so the total
// is 25.
TEST(DCLines, LineToStopsOnePixelShortOfItsEnd)
{
    Bitmap bmp(30, 30);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.SetPen(kBlue);
        dc.MoveTo(5, 4);
        dc.LineTo(15, 4); // right: 5..14
        dc.MoveTo(20, 25);
        dc.LineTo(20, 10); // up: 25..11
    }
    EXPECT_EQ(bmp.GetPixel(5, 4), kBlue);
    EXPECT_EQ(bmp.GetPixel(14, 4), kBlue);
    EXPECT_EQ(bmp.GetPixel(15, 4), kWhite);
    EXPECT_EQ(bmp.GetPixel(5, 3), kWhite);
    EXPECT_EQ(bmp.GetPixel(5, 5), kWhite);
    EXPECT_EQ(bmp.GetPixel(20, 25), kBlue);
    EXPECT_EQ(bmp.GetPixel(20, 11), kBlue);
    EXPECT_EQ(bmp.GetPixel(20, 10), kWhite);
    EXPECT_EQ(InkOf(bmp, kWhite).count, 10 + 15);
}

// SaveDC returns the new depth, starting at 1. RestoreDC(1) unwinds both saved levels to the state
// from before the first save, so red comes back. A negative level with nothing saved returns
// false.
TEST(DCState, RestoreBringsBackColoursFontAndClip)
{
    Bitmap bmp(20, 20);
    drawtest::Clear(bmp);
    DC dc(bmp);
    dc.SetTextColor(kRed);
    int level = dc.SaveDC();
    EXPECT_EQ(level, 1);
    dc.SetTextColor(kBlue);
    dc.IntersectClipRect({0, 0, 5, 5});
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(kGreen);
    EXPECT_TRUE(dc.RestoreDC(1)); // both levels
    EXPECT_EQ(dc.GetTextColor(), kRed);
    EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing saved any more";
    dc.FillSolidRect({0, 0, 20, 20}, kBlue);
    EXPECT_EQ(bmp.GetPixel(19, 19), kBlue) << "the clip went with the restore";
}

// The clip {5, 5, 10, 10} lets through only a 5 x 5 block of the full-bitmap fill: 25 pixels, the
// leftmost at x 5.
TEST(DCState, ClipLimitsDrawing)
{
    Bitmap bmp(20, 20);
    drawtest::Clear(bmp);
    {
        DC dc(bmp);
        dc.SaveDC();
        dc.IntersectClipRect({5, 5, 10, 10});
        dc.FillSolidRect({0, 0, 20, 20}, kRed);
        dc.RestoreDC(-1);
    }
    auto ink = InkOf(bmp, kWhite);
    EXPECT_EQ(ink.count, 25);
    EXPECT_EQ(ink.left, 5);
}

// The source is never cleared, but its three fills cover all four of its pixels. It is copied once
// from the Bitmap and once through a second DC on the same bitmap.
TEST(DCBlit, BitBltCopiesAndStretchBltReplicatesPixels)
{
    Bitmap src(2, 2);
    {
        DC dc(src);
        dc.FillSolidRect({0, 0, 1, 1}, kRed);
        dc.FillSolidRect({1, 0, 2, 1}, kGreen);
        dc.FillSolidRect({0, 1, 2, 2}, kBlue);
    }
    Bitmap dst(20, 20);
    drawtest::Clear(dst);
    {
        DC dc(dst);
        dc.BitBlt(1, 1, 2, 2, src, 0, 0);
        // An 8 / 2 = 4 scale puts source column 1 at x 14..17 and row 1 at y 14..17, so (18, 18)
        // is outside the stretch.
        dc.StretchBlt(10, 10, 8, 8, src, 0, 0, 2, 2);
        DC srcDc(src);
        dc.BitBlt(5, 5, 1, 1, srcDc, 1, 0); // the green pixel, from a DC
    }
    EXPECT_EQ(dst.GetPixel(1, 1), kRed);
    EXPECT_EQ(dst.GetPixel(2, 1), kGreen);
    EXPECT_EQ(dst.GetPixel(1, 2), kBlue);
    EXPECT_EQ(dst.GetPixel(3, 3), kWhite);
    EXPECT_EQ(dst.GetPixel(5, 5), kGreen);
    // 2 x 2 stretched to 8 x 8: blocks of 4 x 4, no blending at the seams.
    EXPECT_EQ(dst.GetPixel(10, 10), kRed);
    EXPECT_EQ(dst.GetPixel(13, 13), kRed);
    EXPECT_EQ(dst.GetPixel(14, 10), kGreen);
    EXPECT_EQ(dst.GetPixel(17, 13), kGreen);
    EXPECT_EQ(dst.GetPixel(10, 14), kBlue);
    EXPECT_EQ(dst.GetPixel(17, 17), kBlue);
    EXPECT_EQ(dst.GetPixel(18, 18), kWhite);
}

// The DrawImage arguments are destination x, y, width, height, then source x, y, width, height.
// Source y 8 is the blue row and y 4 the green one.
TEST(DCImage, DrawsOneRowOfAStripWithoutItsNeighbours)
{
    // A strip of four 6 x 4 rows: red, green, blue, black.
    Bitmap strip(6, 16);
    {
        DC dc(strip);
        COLORREF rows[] = {kRed, kGreen, kBlue, 0};
        for (int i = 0; i < 4; ++i)
            dc.FillSolidRect({0, i * 4, 6, i * 4 + 4}, rows[i]);
    }
    auto img = strip.ToImage();
    Bitmap dst(40, 40);
    drawtest::Clear(dst);
    {
        DC dc(dst);
        dc.DrawImage(*img, 2, 2, 6, 4, 0, 8, 6, 4);     // row 2 at natural size
        dc.DrawImage(*img, 10, 10, 24, 16, 0, 4, 6, 4); // row 1 scaled four times
    }
    // Blue drawn at natural size covers 6 x 4 = 24 pixels at (2..7, 2..5), all inside the 10 x 10
    // corner probed here.
    auto natural = InkOf(dst, kWhite, 0, 0, 10, 10);
    EXPECT_EQ(natural.count, 24);
    EXPECT_EQ(dst.GetPixel(2, 2), kBlue);
    EXPECT_EQ(dst.GetPixel(7, 5), kBlue);
    for (int y = 10; y < 26; ++y)
        for (int x = 10; x < 34; ++x)
            ASSERT_EQ(dst.GetPixel(x, y), kGreen) << x << "," << y << ": a neighbouring row bled in";
    EXPECT_EQ(dst.GetPixel(34, 26), kWhite);
}

// A new Bitmap starts transparent, so the right half of the red picture has no cover. The picture
// from a missing file fails to decode, and both DrawImage forms must draw nothing with it.
TEST(DCImage, BlendsTransparentPixelsAndSkipsFailedPictures)
{
    Bitmap half(4, 4); // transparent at first
    {
        DC dc(half);
        dc.FillSolidRect({0, 0, 2, 4}, kRed);
    }
    auto img = half.ToImage();
    auto broken = Image::FromFile("/nonexistent/picture.png");
    Bitmap dst(10, 10);
    drawtest::Clear(dst, kBlue);
    {
        DC dc(dst);
        dc.DrawImage(*img, 0, 0);
        dc.DrawImage(*broken, 0, 0);
        dc.DrawImage(*broken, 0, 0, 10, 10, 0, 0, 5, 5);
    }
    EXPECT_EQ(dst.GetPixel(0, 0), kRed);
    EXPECT_EQ(dst.GetPixel(3, 3), kBlue) << "transparent pixels leave the background";
    EXPECT_EQ(dst.GetPixel(9, 9), kBlue);
}

// The caller's translate of (1, 1) plus the DC's viewport offset of (2, 2) lands the red pixel at
// (3, 3). Once the DC is gone, user (0, 0) must map back to device 1.0, even though a SaveDC was
// left open.
TEST(DCWindow, DrawsThroughAHandedOverCairoContextAndLeavesItsState)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, 1, 1);
    {
        DC dc(cr);
        dc.OffsetViewportOrg(2, 2);
        dc.SaveDC(); // left unbalanced on purpose
        dc.FillSolidRect({0, 0, 1, 1}, kRed);
    }
    double x = 0, y = 0;
    cairo_user_to_device(cr, &x, &y);
    EXPECT_EQ(x, 1.0) << "the DC restored the caller's transform";
    cairo_destroy(cr);
    Bitmap view(s);
    EXPECT_EQ(view.GetPixel(3, 3), kRed);
    cairo_surface_destroy(s);
}

} // namespace
