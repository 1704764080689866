// Pixel probes for drawing tests: the box of pixels that differ from the
// background, and the shared resource folder pointed at the source tree
// (for the font aliases) before anything draws.
#pragma once

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <cstdlib>

namespace drawtest {

// Set before fontconfig starts: the fonts alias file lives beside the skin.
inline const int kSharedDirSet = (setenv("TARVO_SHARED_DIR", TARVO_SOURCE_ROOT "/res/skin", 1), 0);

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right/bottom exclusive
    int count = 0;                                               // pixels that differ
    bool Empty() const { return count == 0; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    double CenterX() const { return (left + right) / 2.0; }
    double CenterY() const { return (top + bottom) / 2.0; }
};

// Pixels of the bitmap within (x0, y0)-(x1, y1) whose colour is not bg.
inline Ink InkOf(const platform::Bitmap& bmp, COLORREF bg, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0)
        x1 = bmp.Width();
    if (y1 < 0)
        y1 = bmp.Height();
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (bmp.GetPixel(x, y) != bg) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

constexpr COLORREF kWhite = 0xFFFFFF;

// A white bitmap of the given size.
inline void Clear(platform::Bitmap& bmp, COLORREF color = kWhite)
{
    platform::DC dc(bmp);
    dc.FillSolidRect({0, 0, bmp.Width(), bmp.Height()}, color);
}

} // namespace drawtest
