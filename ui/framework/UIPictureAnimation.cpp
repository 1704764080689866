/*
 * Composes animation frames onto a caller-owned canvas with cairo, keeping the shown frame's index
 * and the area saved under a disposal-3 frame. The driver calls Begin, then for each frame
 * RenderCurrent, waits the returned milliseconds, and calls FinishCurrent, which disposes of the
 * frame and advances. After the last frame the index wraps to 0 and the whole canvas is refilled
 * with the background; Reset or Clear starts over.
 */
#include "ui/framework/UIPictureAnimation.h"

#include <cairo.h>

#include "ui/framework/GifWalker.h"

namespace uifw {

void UIPictureAnimation::Reset(platform::Bitmap* canvas, std::vector<UIPictureFrame> frames,
                               COLORREF background) {
    m_canvas = canvas;
    m_frames = std::move(frames);
    m_background = background;
    m_current = 0;
    // A saved area belongs to the old canvas and must not be restored onto a new one.
    m_saved.reset();
}

void UIPictureAnimation::Clear() { Reset(nullptr, {}, 0xFFFFFF); }

void UIPictureAnimation::Fill(int x, int y, int w, int h) {
    if (!m_canvas || !m_canvas->Ok() || w <= 0 || h <= 0) return;
    cairo_t* cr = cairo_create(m_canvas->Surface());
    cairo_set_source_rgb(cr, GetRValue(m_background) / 255.0, GetGValue(m_background) / 255.0,
                         GetBValue(m_background) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m_canvas->Surface());
}

void UIPictureAnimation::ApplyDisposal(const UIPictureFrame& frame) {
    if (frame.disposal == 2) {
        Fill(frame.x, frame.y, frame.width, frame.height);
    } else if (frame.disposal == 3 && m_saved && m_saved->Ok() && m_canvas && m_canvas->Ok()) {
        cairo_t* cr = cairo_create(m_canvas->Surface());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // The saved bitmap is offset back to where it was copied from, so its pixels land on the
        // same canvas spot; the rectangle limits the paint to that area.
        cairo_set_source_surface(cr, m_saved->Surface(), m_savedX, m_savedY);
        cairo_rectangle(cr, m_savedX, m_savedY, m_saved->Width(), m_saved->Height());
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_canvas->Surface());
    }
}

void UIPictureAnimation::Begin() {
    if (m_current < m_frames.size()) ApplyDisposal(m_frames[m_current]);
}

int UIPictureAnimation::RenderCurrent() {
    if (m_current >= m_frames.size()) return GifFrameDisplayMs(-1);
    const UIPictureFrame& f = m_frames[m_current];
    if (m_canvas && m_canvas->Ok() && f.picture && f.picture->Ok()) {
        if (f.disposal == 3 && f.width > 0 && f.height > 0) {
            m_saved = std::make_unique<platform::Bitmap>(f.width, f.height);
            m_savedX = f.x;
            m_savedY = f.y;
            if (m_saved->Ok()) {
                cairo_t* cr = cairo_create(m_saved->Surface());
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                // Shifting the canvas by -x,-y puts the frame's top-left corner at the saved
                // bitmap's origin; a frame at (10,5) copies canvas pixels from (10,5) onward.
                cairo_set_source_surface(cr, m_canvas->Surface(), -f.x, -f.y);
                cairo_paint(cr);
                cairo_destroy(cr);
                cairo_surface_flush(m_saved->Surface());
            }
        }
        cairo_t* cr = cairo_create(m_canvas->Surface());
        cairo_rectangle(cr, f.x, f.y, f.width, f.height);
        cairo_clip(cr);
        cairo_translate(cr, f.x, f.y);
        const int pw = f.picture->Width();
        const int ph = f.picture->Height();
        if (pw > 0 && ph > 0 && (pw != f.width || ph != f.height)) {
            // Stretches a picture whose size differs from the frame's: a 20x10 picture in a 40x10
            // frame is drawn at scale 2 across and 1 down.
            cairo_scale(cr, double(f.width) / pw, double(f.height) / ph);
        }
        cairo_set_source_surface(cr, f.picture->Surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_canvas->Surface());
    }
    return GifFrameDisplayMs(f.delay);
}

void UIPictureAnimation::FinishCurrent() {
    if (m_frames.empty()) return;
    if (m_current < m_frames.size()) ApplyDisposal(m_frames[m_current]);
    ++m_current;
    if (m_current >= m_frames.size()) {
        m_current = 0;
        if (m_canvas && m_canvas->Ok()) Fill(0, 0, m_canvas->Width(), m_canvas->Height());
    }
}

}  // namespace uifw
