// Pop-ups that rise at the bottom-right corner of the work area (the notice
// bubble, the information pop-up) stack upward there instead of covering one
// another: each one that opens sits above those already in the corner, so
// every one stays in sight and can be closed.
#pragma once

#include "platform/ui/DCTypes.h"
#include "platform/ui/WinTypes.h"

// The top-left corner for a w x h corner pop-up: right edge on the work
// area's right edge, bottom edge on the work area's bottom edge or on the
// top of the corner pop-ups in the way. When they leave no room, the corner
// itself. The window joins the corner (it is left as it closes).
POINT PlaceInCorner(HWND self, int w, int h);
