// Stands in for the GDI device context: GDI's integer-pixel conventions on
// top of Cairo, text through Pango.

#include "platform/ui/DC.h"

#include "platform/Text.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform {

namespace {

using LayoutPtr = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

// Text prepared for Pango: UTF-8, line breaks and mnemonic prefixes resolved.
struct PreparedText {
    // The text as handed to Pango.
    std::string utf8;
    int underlineByte = -1; // byte offset of the character marked by '&', or -1
};

// Converts in two passes: the GBK bytes are rewritten first, then converted to UTF-8 as a whole.
// Because double-byte characters are copied whole, the underline offset always falls on a
// character boundary.
PreparedText Prepare(std::string_view gbk, unsigned format)
{
    std::string text;
    text.reserve(gbk.size());
    int underline = -1;
    bool singleLine = format & DT_SINGLELINE;
    for (size_t i = 0; i < gbk.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        // A lead byte in the last position has no trail byte, so it falls through and is copied
        // alone.
        if (c >= 0x81 && i + 1 < gbk.size()) {
            // A double-byte GBK character: its trail byte may look like ASCII.
            text += gbk[i];
            text += gbk[++i];
            continue;
        }
        // "&&" becomes "&". The first single '&' marks the character after it, and later ones are
        // dropped. A '&' in the last position is kept as is. For example, "&Open" gives "Open"
        // with underline 0, and "A&&B" gives "A&B".
        if (c == '&' && !(format & DT_NOPREFIX) && i + 1 < gbk.size()) {
            if (gbk[i + 1] == '&') {
                text += '&';
                ++i;
            } else if (underline < 0) {
                underline = static_cast<int>(text.size()); // GBK offset, mapped below
            }
            continue;
        }
        // CR, LF and CRLF each count as one break. In single-line mode the break becomes a space,
        // so "a\r\nb" gives "a b"; otherwise it gives "a\nb".
        if (c == '\r' || c == '\n') {
            if (singleLine) {
                text += ' ';
                if (c == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n')
                    ++i;
            } else {
                text += '\n';
                if (c == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n')
                    ++i;
            }
            continue;
        }
        text += static_cast<char>(c);
    }
    PreparedText out;
    // The offset is converted by measuring the UTF-8 form of the GBK prefix. One Chinese character
    // before the mark is 2 GBK bytes but 3 UTF-8 bytes, so an offset of 2 becomes 3.
    if (underline >= 0)
        out.underlineByte = static_cast<int>(GbkToUtf8(std::string_view(text).substr(0, underline)).size());
    out.utf8 = GbkToUtf8(text);
    return out;
}

// Replaces the layout's whole attribute list, so it must run before UnderlineChar, which adds to
// that list.
void ApplyFont(PangoLayout* layout, const Font& font)
{
    pango_layout_set_font_description(layout, font.Description());
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.Underline())
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.StrikeOut())
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

// Underlines one UTF-8 character, from byte to the start of the next one; -1 or an offset past the
// end does nothing. The layout's list is copied, extended and set again, and the local reference
// is then dropped.
void UnderlineChar(PangoLayout* layout, const std::string& utf8, int byte)
{
    if (byte < 0 || size_t(byte) >= utf8.size())
        return;
    const char* start = utf8.c_str() + byte;
    const char* next = g_utf8_next_char(start);
    PangoAttrList* attrs = pango_layout_get_attributes(layout);
    PangoAttrList* copy = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = byte;
    a->end_index = static_cast<guint>(next - utf8.c_str());
    pango_attr_list_insert(copy, a);
    pango_layout_set_attributes(layout, copy);
    pango_attr_list_unref(copy);
}

} // namespace

DC::DC(cairo_t* cr)
{
    // Takes its own reference, which the destructor's cairo_destroy balances; the caller keeps its
    // own.
    m_cr = cairo_reference(cr);
    Init();
}

DC::DC(Bitmap& bitmap)
{
    // The DC creates and owns this context on the bitmap's surface.
    m_cr = cairo_create(bitmap.Surface());
    Init();
}

DC::~DC()
{
    // Leave a window's context as it was handed over.
    for (size_t i = 0; i < m_saved.size(); ++i)
        cairo_restore(m_cr);
    cairo_restore(m_cr);
    cairo_destroy(m_cr);
}

void DC::Init()
{
    FontSetup();
    // The base save: clips and translations made through this DC are undone when it is destroyed.
    cairo_save(m_cr);
    m_state.font = DefaultGuiFont();
}

// Each level pairs a cairo_save with a copy of the GDI state; the first SaveDC returns 1.
int DC::SaveDC()
{
    cairo_save(m_cr);
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool DC::RestoreDC(int level)
{
    // A negative level counts back from the latest. With 3 levels saved, -1 means 3 and -3 means
    // 1, while -4 gives 0 and is rejected.
    if (level < 0)
        level = static_cast<int>(m_saved.size()) + 1 + level;
    if (level <= 0 || size_t(level) > m_saved.size())
        return false;
    // Pops down to and including the level. RestoreDC(2) with 3 levels saved pops levels 3 and 2,
    // leaving the state saved at level 2 and one level still saved.
    while (m_saved.size() >= size_t(level)) {
        m_state = m_saved.back();
        m_saved.pop_back();
        cairo_restore(m_cr);
    }
    return true;
}

COLORREF DC::SetTextColor(COLORREF color)
{
    // The top byte is masked off, so CLR_INVALID is stored as white (0xFFFFFF).
    return std::exchange(m_state.textColor, color & 0xFFFFFF);
}

COLORREF DC::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color & 0xFFFFFF);
}

int DC::SetBkMode(int mode)
{
    // Any other mode is rejected with 0 and leaves the mode unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_state.bkMode, mode);
}

std::shared_ptr<Font> DC::SelectFont(std::shared_ptr<Font> font)
{
    if (!font)
        font = DefaultGuiFont();
    return std::exchange(m_state.font, std::move(font));
}

void DC::SetPen(COLORREF color, int width)
{
    m_state.penColor = color & 0xFFFFFF;
    // A width below 1 draws as 1.
    m_state.penWidth = std::max(width, 1);
}

void DC::SetColor(COLORREF c)
{
    // COLORREF keeps red in the low byte, so the channels are taken apart before Cairo sees them.
    cairo_set_source_rgb(m_cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void DC::OffsetViewportOrg(int dx, int dy)
{
    // Part of the Cairo state, so RestoreDC or the destructor undoes it.
    cairo_translate(m_cr, dx, dy);
}

void DC::IntersectClipRect(const RECT& rc)
{
    // An inverted rectangle is treated as empty, which leaves nothing drawable; clips only narrow.
    cairo_rectangle(m_cr, rc.left, rc.top, std::max(rc.Width(), 0), std::max(rc.Height(), 0));
    cairo_clip(m_cr);
}

void DC::FillSolidRect(const RECT& rc, COLORREF color)
{
    // An empty or inverted rectangle draws nothing.
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    SetColor(color);
    cairo_rectangle(m_cr, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_fill(m_cr);
}

void DC::FrameRect(const RECT& rc, COLORREF color)
{
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    // Four one-pixel strips inside rc. For {0,0,10,5} they are row 0, row 4, column 0 and column
    // 9.
    FillSolidRect({rc.left, rc.top, rc.right, rc.top + 1}, color);
    FillSolidRect({rc.left, rc.bottom - 1, rc.right, rc.bottom}, color);
    FillSolidRect({rc.left, rc.top, rc.left + 1, rc.bottom}, color);
    FillSolidRect({rc.right - 1, rc.top, rc.right, rc.bottom}, color);
}

static void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is limited to half the shorter side and to zero or more. A radius that is too
    // large gives round ends, and a negative one gives square corners.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void DC::FillRoundRect(const RECT& rc, int radius, COLORREF color)
{
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    SetColor(color);
    RoundRectPath(m_cr, rc.left, rc.top, rc.Width(), rc.Height(), radius);
    cairo_fill(m_cr);
}

void DC::FrameRoundRect(const RECT& rc, int radius, COLORREF color, int width)
{
    if (rc.Width() <= 0 || rc.Height() <= 0 || width <= 0)
        return;
    SetColor(color);
    // Cairo strokes centred on the path, so the path is inset by half the width to keep the line
    // inside rc. The radius shrinks by the same amount so the outer edge keeps it. For width 2 on
    // {0,0,20,10}, the path is 18x8 at (1,1).
    double half = width / 2.0;
    RoundRectPath(m_cr, rc.left + half, rc.top + half, rc.Width() - width, rc.Height() - width, radius - half);
    cairo_set_line_width(m_cr, width);
    cairo_stroke(m_cr);
}

void DC::FillEllipse(const RECT& rc, COLORREF color)
{
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    SetColor(color);
    cairo_save(m_cr);
    cairo_translate(m_cr, rc.left + rc.Width() / 2.0, rc.top + rc.Height() / 2.0);
    // The scale only shapes the arc. The path keeps its device coordinates after cairo_restore, so
    // the fill uses the normal matrix.
    cairo_scale(m_cr, rc.Width() / 2.0, rc.Height() / 2.0);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
    cairo_fill(m_cr);
}

void DC::MoveTo(int x, int y)
{
    m_state.pos = {x, y};
}

void DC::LineTo(int x, int y)
{
    // The position moves even when nothing is drawn, for example on a zero-length line.
    POINT from = m_state.pos;
    m_state.pos = {x, y};
    int w = m_state.penWidth;
    if (from.y == y || from.x == x) {
        // Straight lines cover whole pixels, the end pixel excluded.
        int lo = w / 2;
        if (from.y == y && from.x != x) {
            int x0, x1;
            if (x < from.x)
                x0 = x + 1, x1 = from.x + 1;
            else
                x0 = from.x, x1 = x;
            FillSolidRect({x0, y - lo, x1, y - lo + w}, m_state.penColor);
        } else if (from.x == x && from.y != y) {
            int y0, y1;
            if (y < from.y)
                y0 = y + 1, y1 = from.y + 1;
            else
                y0 = from.y, y1 = y;
            FillSolidRect({x - lo, y0, x - lo + w, y1}, m_state.penColor);
        }
        return;
    }
    // Lines that are neither horizontal nor vertical are stroked through pixel centres with butt
    // caps and are antialiased, so they do not keep exact whole-pixel coverage.
    SetColor(m_state.penColor);
    cairo_set_line_width(m_cr, w);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(m_cr, from.x + 0.5, from.y + 0.5);
    cairo_line_to(m_cr, x + 0.5, y + 0.5);
    cairo_stroke(m_cr);
}

int DC::DrawText(std::string_view gbk, RECT& rc, unsigned format)
{
    PreparedText text = Prepare(gbk, format);
    LayoutPtr layout(pango_cairo_create_layout(m_cr), g_object_unref);
    pango_layout_set_text(layout.get(), text.utf8.data(), static_cast<int>(text.utf8.size()));
    ApplyFont(layout.get(), *m_state.font);
    UnderlineChar(layout.get(), text.utf8, text.underlineByte);

    bool single = format & DT_SINGLELINE;
    // Wrapping needs multi-line mode and a positive width. Ellipsis is skipped under DT_CALCRECT
    // so that the whole text is measured.
    bool wrap = !single && (format & DT_WORDBREAK);
    int width = rc.Width();
    if (wrap && width > 0) {
        pango_layout_set_width(layout.get(), width * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    } else if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && !(format & DT_CALCRECT)) {
        pango_layout_set_width(layout.get(), std::max(width, 0) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout.get(), (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    }
    // Alignment inside the layout only matters for several lines; a single line is placed by x
    // below.
    if (!single) {
        if (format & DT_CENTER)
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
        else if (format & DT_RIGHT)
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
    }

    PangoRectangle logical;
    // The logical box may start away from zero, so the drawing origin is shifted by logical.x and
    // logical.y.
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    int tw = logical.width, th = logical.height;

    if (format & DT_CALCRECT) {
        // Only right and bottom move, so rc can shrink as well as grow.
        rc.right = rc.left + tw;
        rc.bottom = rc.top + th;
        return th;
    }

    int x, y;
    // Width 100, text 40 and DT_CENTER give x = left + 30. Vertical placement applies to single
    // lines only.
    if (format & DT_CENTER)
        x = rc.left + (rc.Width() - tw) / 2;
    else if (format & DT_RIGHT)
        x = rc.right - tw;
    else
        x = rc.left;
    if (single && (format & DT_VCENTER))
        y = rc.top + (rc.Height() - th) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rc.bottom - th;
    else
        y = rc.top;
    int originX = x - logical.x;
    // With a wrap width, Pango already aligns each line inside it, so the origin stays at rc.left.
    // x is then used only for the background box.
    if (wrap && width > 0) {
        // The layout aligns each line within the rectangle itself.
        x = rc.left + logical.x;
        originX = rc.left;
    }

    cairo_save(m_cr);
    // The clip lives inside this save/restore and does not outlast the call.
    if (!(format & DT_NOCLIP)) {
        cairo_rectangle(m_cr, rc.left, rc.top, std::max(rc.Width(), 0), std::max(rc.Height(), 0));
        cairo_clip(m_cr);
    }
    // OPAQUE fills only the text's own box, not the whole rectangle.
    if (m_state.bkMode == OPAQUE) {
        SetColor(m_state.bkColor);
        cairo_rectangle(m_cr, x, y, tw, th);
        cairo_fill(m_cr);
    }
    SetColor(m_state.textColor);
    cairo_move_to(m_cr, originX, y - logical.y);
    pango_cairo_show_layout(m_cr, layout.get());
    cairo_restore(m_cr);
    return th;
}

void DC::TextOut(int x, int y, std::string_view gbk)
{
    RECT rc{x, y, x, y};
    // The rectangle has zero width, so there is no wrap or ellipsis; DT_NOCLIP is needed or
    // nothing would show.
    DrawText(gbk, rc, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

SIZE DC::GetTextExtent(std::string_view gbk)
{
    // Skips Prepare, so '&' is measured literally. Single-paragraph mode keeps line breaks on one
    // line.
    std::string utf8 = GbkToUtf8(gbk);
    LayoutPtr layout(pango_cairo_create_layout(m_cr), g_object_unref);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    ApplyFont(layout.get(), *m_state.font);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return {logical.width, logical.height};
}

void DC::DrawImage(const Image& image, int x, int y)
{
    if (!image.Ok())
        return;
    cairo_save(m_cr);
    // Drawn with the default operator, so transparent pixels blend. The rectangle limits the fill
    // to the picture's area.
    cairo_set_source_surface(m_cr, image.Surface(), x, y);
    cairo_rectangle(m_cr, x, y, image.Width(), image.Height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void DC::DrawImage(const Image& image, int x, int y, int w, int h, int sx, int sy, int sw, int sh)
{
    if (!image.Ok() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    // Clamp the source to the picture; a strip row never samples its neighbours.
    int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
    // The clamped part keeps its place in the destination. For a 100x50 picture with source
    // (-10,0,40,50) drawn into (0,0,80,100), the scale is 2 and the drawing starts at x=20 with
    // width 60.
    int cx1 = std::min(sx + sw, image.Width()), cy1 = std::min(sy + sh, image.Height());
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(image.Surface(), cx0, cy0, cx1 - cx0, cy1 - cy0);
    double scaleX = double(w) / sw, scaleY = double(h) / sh;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, x + (cx0 - sx) * scaleX, y + (cy0 - sy) * scaleY, (cx1 - cx0) * scaleX, (cy1 - cy0) * scaleY);
    cairo_clip(m_cr);
    cairo_translate(m_cr, x + (cx0 - sx) * scaleX, y + (cy0 - sy) * scaleY);
    cairo_scale(m_cr, scaleX, scaleY);
    cairo_set_source_surface(m_cr, sub, 0, 0);
    // PAD repeats edge pixels under smooth filtering instead of blending in transparency or the
    // rest of the picture. At 1:1 the nearest filter copies pixels exactly.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(m_cr), (w == sw && h == sh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
    cairo_surface_destroy(sub);
}

// Clips to the destination and scales only when stretching, so a plain blit ignores sw and sh
// beyond the check. SOURCE replaces the destination pixels, alpha included, and PAD repeats the
// edge where the source rectangle runs past the surface.
bool DC::Blit(int x, int y, int w, int h, void* surface, int sx, int sy, int sw, int sh, bool stretch)
{
    auto* src = static_cast<cairo_surface_t*>(surface);
    if (!src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_clip(m_cr);
    cairo_translate(m_cr, x, y);
    if (stretch)
        cairo_scale(m_cr, double(w) / sw, double(h) / sh);
    cairo_set_source_surface(m_cr, src, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
    return true;
}

bool DC::BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy)
{
    // The destination size doubles as the source size, so the size check passes for any positive w
    // and h.
    return Blit(x, y, w, h, src.Surface(), sx, sy, w, h, false);
}

bool DC::BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy)
{
    // Copies from the surface the other DC draws on.
    return Blit(x, y, w, h, cairo_get_target(src.m_cr), sx, sy, w, h, false);
}

bool DC::StretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh)
{
    return Blit(x, y, w, h, src.Surface(), sx, sy, sw, sh, true);
}

bool DC::StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh)
{
    return Blit(x, y, w, h, cairo_get_target(src.m_cr), sx, sy, sw, sh, true);
}

} // namespace platform
