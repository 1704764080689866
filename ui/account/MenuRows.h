// The rows of the message centre and of the more page, and how one menu row
// of these pages is painted. Which rows exist, what a row opens and what it
// records are plain functions of gValue, checked without a display.
#pragma once

#include "app/TPushMsg.h"
#include "platform/ui/DCTypes.h"
#include "ui/framework/TDrawItem.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class DC;
class Font;
class Image;
} // namespace platform

// One menu row: a fixed id (what a click acts on; rows whose switch is off
// are left out, so the position is not the id) and its caption (GBK).
struct TMenuRow {
    int id = 0;
    std::string text;
};

// --- message centre ------------------------------------------------------
// The three kinds, always listed: system notice, latest offers, task messages.
std::vector<TMenuRow> MessageCenterRows();

// What a click on a message-centre row does: show `message` in a bubble and
// record (3047, recordItem), or, when it may not be shown, say `emptyText`.
struct MessageChoice {
    bool shown = false;
    TPushMsg message;          // a copy of the current record
    const char* emptyText = "";
    int recordItem = 0;
};
// Reads the current messages at click time; an unknown id shows nothing.
MessageChoice MessageForRow(int id);

// --- more page -----------------------------------------------------------
// The links, in order; a row whose brand switch is off is not added.
std::vector<TMenuRow> MoreDetailRows();

struct MoreAction {
    int pageAction = 0;     // UIMain::OpenPage action, 0 none
    int recordItem = 0;     // action record (3050, recordItem), 0 none
    bool recordFirst = false; // recorded before the action (quitting)
};
MoreAction MoreDetailAction(int id);

// --- painting --------------------------------------------------------------
struct MenuRowLook {
    COLORREF normal = 0xFFFFFF;   // row fill, 0x00BBGGRR
    COLORREF selected = 0;
    COLORREF hover = 0;
    COLORREF topLine = 0;         // drawn on every row but the first
    COLORREF bottomLine = 0;
    COLORREF text = 0;
    std::shared_ptr<platform::Font> font;
};

// Fills the row by its state, draws its lines, the caption inside
// (textLeft, top + 16)-(textRight, top + 34) and, when given, the arrow at
// (262, top + 11) at its own size.
void PaintMenuRow(platform::DC& dc, const TDrawItem& item, const MenuRowLook& look, const std::string& text,
                  int textLeft, int textRight, const platform::Image* arrow);
