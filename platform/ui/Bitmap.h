// Memory bitmaps. Stands in for CreateCompatibleBitmap / CreateDIBSection:
// a 32-bit Cairo image surface that a DC draws into and blits from. It needs
// no display, so tests draw into one and probe its pixels.
#pragma once

#include "platform/ui/DCTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image;

class Bitmap {
public:
    // A bitmap of w x h pixels, every pixel transparent black at first.
    Bitmap(int w, int h);
    // Wraps an existing image surface (takes one reference).
    explicit Bitmap(cairo_surface_t* imageSurface);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool Ok() const { return m_surface != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    cairo_surface_t* Surface() const { return m_surface; }

    // One pixel as a colour value, alpha dropped (GetPixel); 0xFFFFFFFF
    // (CLR_INVALID) outside the bitmap.
    COLORREF GetPixel(int x, int y) const;
    // One pixel as 0xAARRGGBB, not premultiplied; 0 outside the bitmap.
    uint32_t PixelArgb(int x, int y) const;
    // Writes the bitmap as a PNG file (GBK path); false on failure.
    bool SavePng(std::string_view gbkPath) const;
    // A decoded-image copy of the current pixels.
    std::shared_ptr<Image> ToImage() const;

private:
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;  // pixels
    int m_height = 0; // pixels
};

} // namespace platform
