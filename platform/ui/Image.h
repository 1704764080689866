// Decoded pictures (PNG, JPEG, BMP, GIF). Stands in for the GDI+ Image
// object, over gdk-pixbuf: a picture is decoded once into a Cairo image
// surface and shared by everything that draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image {
public:
    // Decodes a file (GBK path). Never returns null: a file that cannot be
    // decoded gives an image whose Ok() is false, which draws nothing.
    // A GIF animation gives its first frame.
    static std::shared_ptr<Image> FromFile(std::string_view gbkPath);
    static std::shared_ptr<Image> FromMemory(const void* data, size_t bytes);
    // Wraps a surface (takes one reference).
    static std::shared_ptr<Image> FromSurface(cairo_surface_t* surface);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool Ok() const { return m_surface != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Premultiplied ARGB32 surface, or null when decoding failed.
    cairo_surface_t* Surface() const { return m_surface; }
    // One pixel as 0xAARRGGBB, not premultiplied; 0 outside the image.
    uint32_t PixelArgb(int x, int y) const;

private:
    Image() = default;
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;  // pixels
    int m_height = 0; // pixels
};

} // namespace platform
