// Plain drawing types of the Windows GDI that the program's windows use as
// numbers: rectangles, points, sizes, colour values, LOGFONT and the DrawText
// format flags. Stands in for the GDI declarations of windows.h.
//
// They are global, beside HWND and the message types of WinTypes.h, so that
// window code names them unqualified as it does on Windows. No Windows or X11
// header is included alongside them (X11's headers are kept to the .cpp files
// that need them).
#pragma once

#include <cstdint>

#include "platform/ui/WinTypes.h"

// A Windows colour value 0x00BBGGRR; -1 (as int) means "none" where a field allows it.
using COLORREF = uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// Pixels; right and bottom are one past the last pixel, as in GDI.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const RECT&) const = default;
};

struct POINT {
    int x = 0;
    int y = 0;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
};

// LOGFONT, the fields the program fills. lfHeight: negative = character
// height (the em size) in pixels, positive = cell height (ascent + descent),
// 0 = the default size. lfWeight: 400 normal, 700 bold, 0 = normal.
// lfFaceName: GBK, at most 31 bytes and a terminator.
struct LOGFONT {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    char lfFaceName[32] = {};
};

constexpr int LF_FACESIZE = 32;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// DrawText formats (the Windows values).
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_EXPANDTABS = 0x40;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;

// Background modes of SetBkMode.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// GetPixel's answer outside a bitmap.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
