// Stands in for GDI memory bitmaps, over Cairo image surfaces.

#include "platform/ui/Bitmap.h"

#include "platform/Text.h"
#include "platform/ui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace platform {

// Negative sizes are clamped to 0. When Cairo refuses the surface the bitmap stays empty: Ok() is
// false, width and height 0.
Bitmap::Bitmap(int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 0), std::max(h, 0));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    m_surface = s;
    m_width = std::max(w, 0);
    m_height = std::max(h, 0);
}

Bitmap::Bitmap(cairo_surface_t* imageSurface)
{
    // Only an image surface is taken, anything else leaves the bitmap empty; the reference taken
    // here is dropped by the destructor.
    if (imageSurface && cairo_surface_get_type(imageSurface) == CAIRO_SURFACE_TYPE_IMAGE) {
        m_surface = cairo_surface_reference(imageSurface);
        m_width = cairo_image_surface_get_width(imageSurface);
        m_height = cairo_image_surface_get_height(imageSurface);
    }
}

Bitmap::~Bitmap()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

uint32_t Bitmap::PixelArgb(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // Flushes so drawing still pending in Cairo reaches pixel memory before it is read.
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    uint32_t v;
    // Rows are stride bytes apart, which may exceed width * 4.
    std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
    unsigned a = v >> 24;
    if (a == 0)
        return 0;
    // Cairo keeps colour premultiplied; each channel is divided back by alpha, rounded and capped
    // at 255: alpha 128 with stored red 64 gives (64 * 255 + 64) / 128 = 128.
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

COLORREF Bitmap::GetPixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    // A fully transparent pixel reads as black, since PixelArgb returns 0 for it.
    uint32_t argb = PixelArgb(x, y);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

bool Bitmap::SavePng(std::string_view gbkPath) const
{
    if (!m_surface)
        return false;
    std::string path = GbkToUtf8(gbkPath);
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<Image> Bitmap::ToImage() const
{
    if (!m_surface)
        return Image::FromSurface(nullptr);
    // The SOURCE operator replaces pixels, alpha included, rather than blending them; the image
    // gets its own pixels, so later drawing here does not change it.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto img = Image::FromSurface(copy);
    cairo_surface_destroy(copy);
    return img;
}

} // namespace platform
