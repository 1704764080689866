// Decoded pictures (PNG, JPEG, BMP, GIF). Stands in for the GDI+ Image
// object, over gdk-pixbuf: a picture is decoded once into a Cairo image
// surface and shared by everything that draws it. A picture made with
// FromFileOnUse or FromResourceOnUse is decoded when it is first asked about
// (any accessor), so that pictures of windows that never open cost neither
// time nor memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // The same picture, decoded on first use (from any thread, once).
    static std::shared_ptr<Image> FromFileOnUse(std::string_view gbkPath);
    static std::shared_ptr<Image> FromMemory(const void* data, size_t bytes);
    // Bytes that stay put for the program's life (its embedded resources),
    // decoded on first use (from any thread, once). The bytes are not copied.
    static std::shared_ptr<Image> FromResourceOnUse(const void* data, size_t bytes);
    // Wraps a surface (takes one reference).
    static std::shared_ptr<Image> FromSurface(cairo_surface_t* surface);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool Ok() const { return Decoded().m_surface != nullptr; }
    int Width() const { return Decoded().m_width; }
    int Height() const { return Decoded().m_height; }
    // Premultiplied ARGB32 surface, or null when decoding failed.
    cairo_surface_t* Surface() const { return Decoded().m_surface; }
    // One pixel as 0xAARRGGBB, not premultiplied; 0 outside the image.
    uint32_t PixelArgb(int x, int y) const;

private:
    Image() = default;
    const Image& Decoded() const
    {
        if (m_onUse)
            std::call_once(m_decodeOnce, [this] { DecodeSource(); });
        return *this;
    }
    void DecodeSource() const;

    // Written once: at creation, or by the first use of an image decoded on use.
    mutable cairo_surface_t* m_surface = nullptr;
    mutable int m_width = 0;  // pixels
    mutable int m_height = 0; // pixels
    bool m_onUse = false;     // decoded from m_path or m_bytes at first use
    std::string m_path;       // UTF-8 path of a file decoded on use
    const void* m_bytes = nullptr; // resource bytes decoded on use (not owned)
    size_t m_byteCount = 0;
    mutable std::once_flag m_decodeOnce;
};

} // namespace platform
