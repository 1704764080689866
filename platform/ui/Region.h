// Window regions. Stands in for the GDI region (HRGN: CreateRectRgn,
// CombineRgn, PtInRegion) over cairo regions, and for the bitmap-to-region
// scan that shaped windows use. Needs no display.
//
// A region is a set of pixels in window coordinates; SetWindowRgn
// (NativeWindow.h) makes it the window's shape: pixels outside are neither
// drawn nor clickable.
#pragma once

#include "platform/ui/DCTypes.h"

#include <vector>

typedef struct _cairo_region cairo_region_t;

namespace platform {

class Bitmap;

// CombineRgn modes (Windows values).
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

class Region {
public:
    Region(); // empty
    explicit Region(const RECT& rc);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    // Combines other into this region by the RGN_ mode; false for an unknown mode.
    bool Combine(const Region& other, int mode);
    bool Contains(int x, int y) const;
    bool Empty() const;
    RECT Bounds() const;
    // The region as disjoint rectangles, top to bottom, left to right.
    std::vector<RECT> Rects() const;
    bool operator==(const Region& other) const;
    // The cairo region (owned by this object).
    cairo_region_t* Native() const { return m_region; }

private:
    cairo_region_t* m_region = nullptr;
};

// The pixels of the bitmap that are not transparent: a pixel is transparent
// when each of its red, green and blue lies within [c, c + tolerance] of the
// transparent colour's (tolerance per channel, capped at 255). Each row's
// runs of opaque pixels add one rectangle each.
Region RegionFromBitmap(const Bitmap& bitmap, COLORREF transparent, COLORREF tolerance);

} // namespace platform
