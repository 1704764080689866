// The look shared by the account pages' owner-drawn menu rows: a fill by
// state, a bottom line, a top line on every row but the first, and a caption.
#pragma once

#include "platform/ui/DCTypes.h"
#include "ui/framework/TDrawItem.h"

#include <memory>
#include <string>

namespace platform {
class DC;
class Font;
class Image;
}

namespace account {

struct MenuRowStyle {
    COLORREF normal;    // row fill, 0x00BBGGRR
    COLORREF selected;  // fill of the selected row
    COLORREF hover;     // fill of the row under the cursor
    COLORREF topLine = RGB(251, 252, 252);
    COLORREF bottomLine = RGB(194, 206, 210);
    COLORREF text = RGB(40, 47, 47);
};

// Fill and lines of one row; selected wins over hover.
void PaintMenuRowFrame(platform::DC& dc, const TDrawItem& item, const MenuRowStyle& style);
// The caption inside rc with the row font and colour (plain DrawText, no
// format flags); the text colour is restored.
void PaintMenuRowText(platform::DC& dc, const std::string& textGbk, RECT rc, const std::shared_ptr<platform::Font>& font,
                      COLORREF color);
// A picture at its own size; nothing when it is missing.
void PaintPicture(platform::DC& dc, const std::shared_ptr<platform::Image>& image, int x, int y);

// The row font of the account pages: height -12, weight 400, "宋体".
std::shared_ptr<platform::Font> MenuRowFont();

}  // namespace account
