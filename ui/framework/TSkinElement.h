// One skin element: a control's or window's rectangle, margins, texts, two
// pictures, font and colours, as the skin file gives them.
#pragma once

#include "platform/ui/DCTypes.h"

#include <pugixml.hpp>

#include <memory>
#include <string>

namespace platform {
class Image;
}

// Fields keep the skin file's attribute names (spelling included: "Higth",
// "fgCorlor"), so a reader can match a field to its attribute.
struct TSkinElement {
    int X = 0;      // left edge, pixels, in the parent's client area
    int Y = 0;      // top edge, pixels
    int Width = 0;  // pixels
    int Higth = 0;  // height, pixels
    int l = 0;      // inner margins, pixels: left, top, right, bottom
    int t = 0;
    int r = 0;
    int b = 0;
    std::string DefText; // caption, initial text or cue text (GBK)
    // Pictures. Copies of a record share them; after a load from a file both
    // are present even when decoding failed (Image::Ok() tells).
    std::shared_ptr<platform::Image> bgImage;  // first picture; for buttons the strip of four states
    std::shared_ptr<platform::Image> bgImage2; // second picture; for buttons the checked strip
    std::string bgImagePath;  // full path bgImage came from (GBK, at most kMaxPathChars characters)
    std::string bgImage2Path; // full path bgImage2 came from (GBK)
    int bgColor = -1;    // fill colour 0x00BBGGRR; -1 none
    int fgCorlor = 0;    // text colours 0x00BBGGRR: normal,
    int fgCorlor2 = 0;   // hover,
    int fgCorlor3 = 0;   // pressed,
    int fgCorlor4 = 0;   // checked,
    int fgCorlor5 = 0;   // disabled
    int underline = 0;       // flag: underline the caption
    int underlinectrl = -1;  // underline colour 0x00BBGGRR; -1 none
    int isCursor = 0;        // flag: hand cursor over the control
    int bCheck = 0;          // flag: check-box layout (picture left, text right)
    std::string TipText;     // tooltip (GBK)
    RECT rect;     // (X, Y, X + Width, Y + Higth)
    int FontSize = 0;        // LOGFONT height, given unchanged (negative: character height)
    int FontWeight = 0;      // 400 normal, 700 bold
    std::string FontType;    // face name (GBK)
    std::string pageUrl;     // web-view address; the loader leaves it empty

    // A picture path holds 259 characters at most (a 260-character field with
    // its terminator); a longer one is not loaded and its path stays empty.
    static constexpr size_t kMaxPathChars = 259;

    // Fills the record from the child element named tag of the reader's
    // element (the first such child). The reader is taken by value: the
    // lookup never moves the caller's position. When the child is absent
    // every attribute reads as empty text.
    void Load(const char* tag, pugi::xml_node reader);
    // Fills the record from one element (absent: every attribute empty).
    void LoadFrom(pugi::xml_node element);
};
