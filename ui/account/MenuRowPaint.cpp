/*
 * Paints one owner-drawn row of the account pages in layers: first the fill and lines, then the
 * caption, then an optional picture, so each later call draws on top. The text painter puts back
 * the font, colour and background mode it changes.
 */
#include "ui/account/MenuRowPaint.h"

#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace account {

void PaintMenuRowFrame(platform::DC& dc, const TDrawItem& item, const MenuRowStyle& style)
{
    const RECT& rc = item.rc;
    COLORREF fill = style.normal;
    if (item.state & kDrawItemSelected)
        fill = style.selected;
    else if (item.state & kDrawItemHover)
        fill = style.hover;
    dc.FillSolidRect(rc, fill);
    dc.SetPen(style.bottomLine, 1);
    dc.MoveTo(rc.left, rc.bottom - 1);
    dc.LineTo(rc.right, rc.bottom - 1);
    // Row index 0 gets only its bottom line; every later row also gets a top line at rc.top.
    if (item.index != 0) {
        dc.SetPen(style.topLine, 1);
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.right, rc.top);
    }
}

void PaintMenuRowText(platform::DC& dc, const std::string& textGbk, RECT rc, const std::shared_ptr<platform::Font>& font,
                      COLORREF color)
{
    auto oldFont = dc.SelectFont(font);
    const COLORREF oldColor = dc.SetTextColor(color);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawText(textGbk, rc, 0);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

void PaintPicture(platform::DC& dc, const std::shared_ptr<platform::Image>& image, int x, int y)
{
    // A null image, or one whose Ok() is false, draws nothing.
    if (image && image->Ok())
        dc.DrawImage(*image, x, y);
}

std::shared_ptr<platform::Font> MenuRowFont()
{
    return platform::Font::Create(-12, 400, "宋体");
}

}  // namespace account
