// Device contexts. Stands in for the GDI device context (HDC / CDC) over
// Cairo and Pango: fills, lines, text in the DrawText formats, text extents,
// memory bitmaps, blits and stretched blits, and picture drawing as GDI+
// Graphics::DrawImage does it.
//
// A DC draws either on a window's Cairo context (the paint handler passes
// the cairo_t it got) or on a memory Bitmap, which needs no display.
// Texts are GBK; colours are 0x00BBGGRR. Coordinates are whole pixels with
// GDI's conventions: a RECT's right and bottom are outside it, LineTo stops
// one pixel short of its end point.
//
// SaveDC/RestoreDC keep the GDI state (colours, background mode, font, pen,
// current position) together with Cairo's clip and origin (cairo_save /
// cairo_restore).
#pragma once

#include "platform/ui/DCTypes.h"

#include <memory>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {

class Bitmap;
class Font;
class Image;

class DC {
public:
    // Draws through a window's Cairo context; takes a reference to it.
    explicit DC(cairo_t* cr);
    // A memory DC with the bitmap selected into it. The bitmap must outlive the DC.
    explicit DC(Bitmap& bitmap);
    ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    cairo_t* Cairo() const { return m_cr; }

    // State. SaveDC returns the new level (1, 2, ...); RestoreDC(n) returns
    // to the state saved at level n, RestoreDC(-1) to the latest. False when
    // no such level was saved.
    int SaveDC();
    bool RestoreDC(int level);

    COLORREF SetTextColor(COLORREF color); // returns the previous colour
    COLORREF GetTextColor() const { return m_state.textColor; }
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);               // TRANSPARENT or OPAQUE; returns the previous mode
    // Selects a font for text; null selects the default control font.
    // Returns the previous one.
    std::shared_ptr<Font> SelectFont(std::shared_ptr<Font> font);
    const std::shared_ptr<Font>& CurrentFont() const { return m_state.font; }
    // The pen for MoveTo/LineTo: a solid line of the colour, width in pixels.
    void SetPen(COLORREF color, int width = 1);

    // Moves the origin by (dx, dy) (OffsetViewportOrgEx).
    void OffsetViewportOrg(int dx, int dy);
    // Narrows the clip to the rectangle (IntersectClipRect).
    void IntersectClipRect(const RECT& rc);

    // Fills and lines.
    void FillSolidRect(const RECT& rc, COLORREF color);
    void FrameRect(const RECT& rc, COLORREF color); // one-pixel border inside rc
    void FillRoundRect(const RECT& rc, int radius, COLORREF color);
    void FrameRoundRect(const RECT& rc, int radius, COLORREF color, int width = 1);
    void FillEllipse(const RECT& rc, COLORREF color);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Text. DrawText lays the text out in rc by the DT_ format and returns
    // the height of the text; with DT_CALCRECT it draws nothing and sets
    // rc's right and bottom to the text's extent. Supported formats: left,
    // centre, right; top, vertical centre, bottom (single line); single
    // line; word break; end, word and path ellipsis; no clip; no prefix
    // (otherwise "&x" underlines x and "&&" is "&"); tabs.
    int DrawText(std::string_view gbk, RECT& rc, unsigned format);
    // Draws one line with its top-left corner at (x, y).
    void TextOut(int x, int y, std::string_view gbk);
    // Width and height of one line in the selected font (GetTextExtentPoint32).
    SIZE GetTextExtent(std::string_view gbk);

    // Pictures, blended over what is there. The first form draws at natural
    // size; the second draws the source rectangle (sx, sy, sw, sh) into
    // (x, y, w, h), scaled smoothly. A picture that failed to decode draws nothing.
    void DrawImage(const Image& image, int x, int y);
    void DrawImage(const Image& image, int x, int y, int w, int h, int sx, int sy, int sw, int sh);

    // Blits copy pixels (SRCCOPY) from a bitmap or another DC's surface.
    // StretchBlt scales by pixel replication, as GDI's default mode does.
    bool BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy);
    bool BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy);
    bool StretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh);
    bool StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh);

private:
    struct State {
        COLORREF textColor = 0;          // 0x00BBGGRR
        COLORREF bkColor = 0xFFFFFF;     // 0x00BBGGRR
        int bkMode = OPAQUE;
        std::shared_ptr<Font> font;
        COLORREF penColor = 0;           // 0x00BBGGRR
        int penWidth = 1;                // pixels
        POINT pos;                       // current position of MoveTo/LineTo
    };
    void Init();
    void SetColor(COLORREF color);
    bool Blit(int x, int y, int w, int h, void* surface, int sx, int sy, int sw, int sh, bool stretch);

    cairo_t* m_cr = nullptr;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace platform
