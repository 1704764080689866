// Painting shared by the owner-drawn lists of the history page and the dial
// pad: the row's state fill and lines, a quarter of a four-row strip, the
// empty-list text, and where a strip's hit area lies.
#pragma once

#include "platform/ui/DCTypes.h"
#include "ui/framework/TDrawItem.h"
#include "ui/framework/TSkinElement.h"

#include <memory>
#include <string_view>

namespace platform {
class DC;
class Image;
class Font;
}

// Row colours, 0x00BBGGRR.
struct RowColors {
    COLORREF normal;
    COLORREF selected;
    COLORREF hover;
    COLORREF topLine;    // every row but the first
    COLORREF bottomLine; // the row's last pixel line
};

// Fills the row by its state (selected, else hover, else normal) and draws its lines.
void PaintRowBase(const TDrawItem& item, const RowColors& colors);
// The strip row for a state: 3 selected, 1 hover, 0 otherwise.
int StripRowForState(unsigned state);
// A skin picture drawn by rows: a strip of four rows (normal, hover,
// pressed, selected) when it is four times as tall as its element, else a
// single picture whose one row serves every state.
struct SkinStrip {
    std::shared_ptr<platform::Image> image;
    int rows = 1; // 4 or 1
};
SkinStrip StripOf(const TSkinElement& element);
// Draws row `stripRow` of the strip (row 0 of a single picture) at (x, y) in its own size.
void DrawStripRow(platform::DC& dc, const SkinStrip& strip, int x, int y, int stripRow);
// White fill and the text centred both ways in 0x5F5F58.
void PaintEmptyList(const TDrawItem& item, std::string_view textGbk);
// Text in a rectangle, one line, clipped with an ellipsis.
void DrawRowText(platform::DC& dc, std::string_view textGbk, RECT rc, COLORREF color, unsigned align);

// True when the row-relative point lies inside the strip placed at (x, y):
// as wide as the picture and as tall as the whole strip. A missing picture
// has no area.
bool InStripArea(const SkinStrip& strip, int x, int y, POINT pt);

inline constexpr COLORREF kRowNameColor = 0x2F2F28;
inline constexpr COLORREF kRowDetailColor = 0x5F5F58;

// The name font of the lists: "宋体", weight 400, character height 14. The
// name leads its row: never drawn smaller than the number below it, which
// the list's own font draws at character height 12.
std::shared_ptr<platform::Font> ListNameFont();
