/*
 * Paints the rows of the owner-drawn lists. Each row is filled by its state, then split from its
 * neighbours by one-pixel lines. StripOf decides once per skin element whether its picture is a
 * four-row strip, and DrawStripRow and InStripArea then draw and hit-test that strip at a position
 * inside the row. StripRowForState gives the strip row that matches the fill PaintRowBase chose
 * for the same state.
 */
#include "ui/main/contacts/ListRowPaint.h"

#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

void PaintRowBase(const TDrawItem& item, const RowColors& colors)
{
    platform::DC& dc = *item.hdc;
    COLORREF fill = colors.normal;
    // Selected wins over hover, so a row that is both is painted with the selected colour.
    if (item.state & kDrawItemSelected)
        fill = colors.selected;
    else if (item.state & kDrawItemHover)
        fill = colors.hover;
    dc.FillSolidRect(item.rc, fill);
    dc.SetPen(colors.bottomLine, 1);
    dc.MoveTo(item.rc.left, item.rc.bottom - 1);
    dc.LineTo(item.rc.right, item.rc.bottom - 1);
    // The first row (index 0) gets no top line, and each later row gets one on its first pixel
    // line.
    if (item.index > 0) {
        dc.SetPen(colors.topLine, 1);
        dc.MoveTo(item.rc.left, item.rc.top);
        dc.LineTo(item.rc.right, item.rc.top);
    }
}

int StripRowForState(unsigned state)
{
    if (state & kDrawItemSelected)
        return 3;
    if (state & kDrawItemHover)
        return 1;
    return 0;
}

SkinStrip StripOf(const TSkinElement& element)
{
    SkinStrip strip{element.bgImage, 1};
    // A four-row strip needs a picture at least four element heights tall. With an element height
    // of 36, a 144-pixel picture gives 4 rows, while a 100-pixel picture or an element height of 0
    // leaves a single picture.
    if (strip.image && strip.image->Ok() && element.Higth > 0 && strip.image->Height() >= 4 * element.Higth)
        strip.rows = 4;
    return strip;
}

void DrawStripRow(platform::DC& dc, const SkinStrip& strip, int x, int y, int stripRow)
{
    if (!strip.image || !strip.image->Ok())
        return;
    const int w = strip.image->Width();
    const int h = strip.image->Height() / strip.rows;
    // A single picture ignores stripRow. A 144-pixel strip of four gives h = 36, so the selected
    // row (3) is copied from source y = 108.
    const int row = strip.rows == 1 ? 0 : stripRow;
    dc.DrawImage(*strip.image, x, y, w, h, 0, h * row, w, h);
}

void PaintEmptyList(const TDrawItem& item, std::string_view textGbk)
{
    platform::DC& dc = *item.hdc;
    dc.FillSolidRect(item.rc, 0xFFFFFF);
    DrawRowText(dc, textGbk, item.rc, kRowDetailColor, DT_CENTER);
}

void DrawRowText(platform::DC& dc, std::string_view textGbk, RECT rc, COLORREF color, unsigned align)
{
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(color);
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an '&' in a name
    // from being drawn as an underline.
    dc.DrawText(textGbk, rc, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

bool InStripArea(const SkinStrip& strip, int x, int y, POINT pt)
{
    if (!strip.image || !strip.image->Ok())
        return false;
    return pt.x >= x && pt.x < x + strip.image->Width() && pt.y >= y && pt.y < y + strip.image->Height();
}

std::shared_ptr<platform::Font> ListNameFont()
{
    return platform::Font::Create(-14, FW_NORMAL, "宋体");
}
