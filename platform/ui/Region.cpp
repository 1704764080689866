// Regions over cairo_region_t.

#include "platform/ui/Region.h"

#include "platform/ui/Bitmap.h"

#include <cairo.h>

#include <algorithm>

namespace platform {

namespace {
cairo_rectangle_int_t ToCairo(const RECT& rc)
{
    // A RECT whose right or bottom is less than its left or top gets width or height 0 and becomes
    // empty. For example, {10,10,5,20} gives width 0, not -5.
    return {rc.left, rc.top, std::max(0, rc.Width()), std::max(0, rc.Height())};
}
} // namespace

Region::Region() : m_region(cairo_region_create()) {}

Region::Region(const RECT& rc)
{
    const cairo_rectangle_int_t r = ToCairo(rc);
    m_region = cairo_region_create_rectangle(&r);
}

Region::Region(const Region& other) : m_region(cairo_region_copy(other.m_region)) {}

// The copy is made before the old region is destroyed, so the old region is released only once its
// replacement exists.
Region& Region::operator=(const Region& other)
{
    if (this != &other) {
        cairo_region_t* copy = cairo_region_copy(other.m_region);
        cairo_region_destroy(m_region);
        m_region = copy;
    }
    return *this;
}

Region::~Region() { cairo_region_destroy(m_region); }

// Every mode changes this region in place and leaves other as it is. RGN_COPY goes through
// operator=, and an unknown mode changes nothing.
bool Region::Combine(const Region& other, int mode)
{
    switch (mode) {
    case RGN_AND: cairo_region_intersect(m_region, other.m_region); return true;
    case RGN_OR: cairo_region_union(m_region, other.m_region); return true;
    case RGN_XOR: cairo_region_xor(m_region, other.m_region); return true;
    case RGN_DIFF: cairo_region_subtract(m_region, other.m_region); return true;
    case RGN_COPY: *this = other; return true;
    default: return false;
    }
}

bool Region::Contains(int x, int y) const { return cairo_region_contains_point(m_region, x, y) != 0; }

bool Region::Empty() const { return cairo_region_is_empty(m_region) != 0; }

// Converts cairo's x, y, width and height to a RECT whose right and bottom are exclusive.
RECT Region::Bounds() const
{
    cairo_rectangle_int_t r;
    cairo_region_get_extents(m_region, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// Each rectangle is converted the same way as in Bounds, in the order cairo stores them.
std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> out;
    const int n = cairo_region_num_rectangles(m_region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(m_region, i, &r);
        out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return out;
}

bool Region::operator==(const Region& other) const { return cairo_region_equal(m_region, other.m_region) != 0; }

Region RegionFromBitmap(const Bitmap& bitmap, COLORREF transparent, COLORREF tolerance)
{
    Region result;
    if (!bitmap.Ok())
        return result;
    // Channels are compared as channels (red with red): the classic scan
    // compared the bytes of a 32-bit DIB pixel (blue first) with those of a
    // colour value (red first), which only worked for colours whose red and
    // blue are equal.
    const unsigned lo[3] = {GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)};
    // Each channel's upper bound is capped at 255. For example, red 250 with tolerance 10 gives
    // the range [250, 255], not [250, 260].
    const unsigned hi[3] = {std::min(255u, lo[0] + GetRValue(tolerance)), std::min(255u, lo[1] + GetGValue(tolerance)),
                            std::min(255u, lo[2] + GetBValue(tolerance))};
    auto isTransparent = [&](int x, int y) {
        const COLORREF c = bitmap.GetPixel(x, y);
        const unsigned ch[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        for (int i = 0; i < 3; ++i)
            if (ch[i] < lo[i] || ch[i] > hi[i])
                return false;
        return true;
    };
    // Each row alternates between skipping transparent pixels and collecting an opaque run [start,
    // x). A row T T O O O T O adds {2,y,5,y+1} and {6,y,7,y+1}. A trailing transparent run leaves
    // x equal to start, so it adds nothing.
    for (int y = 0; y < bitmap.Height(); ++y) {
        int x = 0;
        while (x < bitmap.Width()) {
            while (x < bitmap.Width() && isTransparent(x, y))
                ++x;
            const int start = x;
            while (x < bitmap.Width() && !isTransparent(x, y))
                ++x;
            if (x > start)
                result.Combine(Region(RECT{start, y, x, y + 1}), RGN_OR);
        }
    }
    return result;
}

} // namespace platform
