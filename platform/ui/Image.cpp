// Stands in for GDI+ Image::FromFile: gdk-pixbuf decodes, the pixels move
// once into a premultiplied Cairo surface.

#include "platform/ui/Image.h"

#include "platform/Text.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace platform {

namespace {

// Copies an 8-bit RGB or RGBA pixbuf into a new ARGB32 surface, premultiplying color by alpha.
// Other sample sizes or fewer than three channels give null. The caller owns the one reference the
// returned surface holds.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pb)
{
    int w = gdk_pixbuf_get_width(pb);
    int h = gdk_pixbuf_get_height(pb);
    int channels = gdk_pixbuf_get_n_channels(pb);
    bool alpha = gdk_pixbuf_get_has_alpha(pb);
    if (gdk_pixbuf_get_bits_per_sample(pb) != 8 || channels < 3)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Direct writes to the pixel data must sit between flush and mark_dirty, so Cairo neither
    // overwrites them nor keeps stale cached copies.
    cairo_surface_flush(s);
    const guchar* src = gdk_pixbuf_read_pixels(pb);
    int srcStride = gdk_pixbuf_get_rowstride(pb);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Row offsets are computed in size_t so that y times stride cannot overflow int on tall
        // images.
        const guchar* p = src + size_t(y) * srcStride;
        auto* q = reinterpret_cast<uint32_t*>(dst + size_t(y) * dstStride);
        for (int x = 0; x < w; ++x, p += channels) {
            const unsigned a = alpha ? p[3] : 255;
            // Skin pictures are mostly opaque or fully clear: those pixels
            // need no multiplying.
            if (a == 255) {
                // ARGB32 keeps each pixel as a native-endian 32-bit word with alpha in the top
                // byte, so whole-word stores are correct on any byte order.
                q[x] = 0xFF000000u | (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
            } else if (a == 0) {
                q[x] = 0;
            } else {
                // Adding 127 before dividing by 255 rounds to nearest. For example, red 200 at
                // alpha 128 gives (25600+127)/255 = 100.
                const unsigned r = (p[0] * a + 127) / 255;
                const unsigned g = (p[1] * a + 127) / 255;
                const unsigned b = (p[2] * a + 127) / 255;
                q[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

std::shared_ptr<Image> FromPixbuf(GdkPixbuf* pb)
{
    // FromSurface takes its own reference, so the creation reference is dropped here. A failed
    // decode gives a null surface, which becomes an image whose Ok() is false.
    cairo_surface_t* s = pb ? SurfaceFromPixbuf(pb) : nullptr;
    auto img = Image::FromSurface(s);
    if (s)
        cairo_surface_destroy(s);
    return img;
}

// Null when the bytes do not decode.
GdkPixbuf* PixbufFromMemory(const void* data, size_t bytes)
{
    GdkPixbuf* pb = nullptr;
    // The pixbuf belongs to the loader, so it gets its own reference before the loader is
    // released. The loader is closed on both paths.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* err = nullptr;
    if (gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), bytes, &err)
        && gdk_pixbuf_loader_close(loader, &err)) {
        pb = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pb)
            g_object_ref(pb);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    if (err)
        g_error_free(err);
    g_object_unref(loader);
    return pb;
}

} // namespace

// An error surface or a non-image surface leaves the image empty: width 0, height 0, no surface.
std::shared_ptr<Image> Image::FromSurface(cairo_surface_t* surface)
{
    std::shared_ptr<Image> img(new Image());
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS
        && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        img->m_surface = cairo_surface_reference(surface);
        img->m_width = cairo_image_surface_get_width(surface);
        img->m_height = cairo_image_surface_get_height(surface);
    }
    return img;
}

std::shared_ptr<Image> Image::FromFile(std::string_view gbkPath)
{
    // Calling Ok() runs the one-time decode now rather than at first draw.
    std::shared_ptr<Image> img = FromFileOnUse(gbkPath);
    img->Ok();
    return img;
}

std::shared_ptr<Image> Image::FromFileOnUse(std::string_view gbkPath)
{
    std::shared_ptr<Image> img(new Image());
    img->m_onUse = true;
    img->m_path = GbkToUtf8(gbkPath);
    return img;
}

std::shared_ptr<Image> Image::FromResourceOnUse(const void* data, size_t bytes)
{
    std::shared_ptr<Image> img(new Image());
    img->m_onUse = true;
    img->m_bytes = data;
    img->m_byteCount = bytes;
    return img;
}

std::shared_ptr<Image> Image::FromMemory(const void* data, size_t bytes)
{
    GdkPixbuf* pb = PixbufFromMemory(data, bytes);
    auto img = FromPixbuf(pb);
    if (pb)
        g_object_unref(pb);
    return img;
}

// Runs once, through call_once in Decoded. Resource bytes take precedence over the path. On
// failure m_surface stays null and the size stays 0.
void Image::DecodeSource() const
{
    GdkPixbuf* pb = nullptr;
    if (m_bytes != nullptr) {
        pb = PixbufFromMemory(m_bytes, m_byteCount);
    } else {
        GError* err = nullptr;
        // A plain file load gives a GIF animation's first frame.
        pb = gdk_pixbuf_new_from_file(m_path.c_str(), &err);
        if (err)
            g_error_free(err);
    }
    cairo_surface_t* s = pb ? SurfaceFromPixbuf(pb) : nullptr;
    if (pb)
        g_object_unref(pb);
    if (s == nullptr)
        return;
    // The image takes over the creation reference, and the destructor releases it.
    m_surface = s;
    m_width = cairo_image_surface_get_width(s);
    m_height = cairo_image_surface_get_height(s);
}

Image::~Image()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

uint32_t Image::PixelArgb(int x, int y) const
{
    Decoded();
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // Flushing lands any pending drawing in the data before it is read.
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
    unsigned a = v >> 24;
    if (a == 0)
        return 0;
    // Undoes premultiplication with rounding, capped at 255. For example, stored 100 at alpha 128
    // gives (25500+64)/128 = 199, so an original 200 comes back as 199.
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

} // namespace platform
