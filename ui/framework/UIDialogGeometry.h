// The geometry of the skinned dialogs, apart from any window so that it can
// be checked without a display: where a press drags or sizes the window,
// the smallest size, the cut top corners, and where the pieces of a frame
// picture go.
#pragma once

#include <vector>

#include "platform/ui/DCTypes.h"
#include "platform/ui/Region.h"
#include "platform/ui/WinStyles.h"

inline constexpr int kDialogMinWidth = 200;   // pixels
inline constexpr int kDialogMinHeight = 10;   // pixels
inline constexpr int kDialogGripSize = 16;    // pixels, the sizing square at the bottom-right
inline constexpr int kDialogCaptionHeight = 24;

// HTBOTTOMRIGHT inside the grip square (strictly right of right - 16 and
// below bottom - 16), HTCAPTION anywhere else: a dialog is dragged by any
// spot that no control covers. windowRect and pt are in screen coordinates.
LRESULT DialogHitTest(const RECT& windowRect, POINT pt);

// Raises a size below the smallest one.
void ClampDialogSize(int& cx, int& cy);

// The window with its top corners cut: rows 0, 1 and 2 lose 3, 2 and 1
// pixels at both ends. The bottom corners stay square.
platform::Region DialogCornerRegion(int width, int height);

// One piece of the frame: a rectangle of the frame picture stretched onto a
// rectangle of the window (x, y, width, height in both).
struct FramePiece {
  RECT src;  // left, top, right, bottom in the picture
  RECT dst;  // in the window
};

// The pieces of a frame picture of bw x bh pixels on a window of w x h whose
// height field is windowHeight: the caption's left, stretched middle and right
// parts, the side borders and the bottom edge in three parts. Pieces that
// would have no pixels (a window narrower than the caption's ends) are left out.
std::vector<FramePiece> DialogFramePieces(int w, int h, int bw, int bh, int windowHeight);

// Where the caption text goes: (13, 0) - (w - 31, 24), centred on the
// 24-pixel band, so that a child placed right under the band (a web view at
// y 24) leaves the text whole.
RECT DialogCaptionRect(int w);
