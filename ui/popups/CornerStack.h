// Pop-ups that rise at the bottom-right corner of the work area (the notice
// bubble, the information pop-up) stack upward there instead of covering one
// another: each one that opens sits above those already in the corner, so
// every one stays in sight and can be closed.
//
// While a call is up the main window is kept clear: with the window at the
// screen's bottom-right a pop-up in the corner would lie over the call-state
// panel and take the click meant for the hang-up button. The corner pop-ups
// that would cover it step aside (beside the window, else above or below
// it) until the call is over, then go back to their places in the corner.
// UI thread only.
#pragma once

#include "platform/ui/DCTypes.h"
#include "platform/ui/WinTypes.h"

// The top-left corner for a w x h corner pop-up: right edge on the work
// area's right edge, bottom edge on the work area's bottom edge or on the
// top of the corner pop-ups in the way. When they leave no room, the corner
// itself. The window joins the corner (it is left as it closes). While an
// area is kept clear, the place is the one beside it (StepAsideFrom).
POINT PlaceInCorner(HWND self, int w, int h);

// From now on the corner pop-ups keep off `area` (screen coordinates): those
// over it move now, those that open later open beside it. Called again with
// a new area (the window moved), each one is placed anew from its own place.
void KeepCornerClearOf(const RECT& area);
// The area is free again: every corner pop-up goes back to its own place.
void EndCornerClearance();

// Where a pop-up whose own place is `home` stands while `keep` is kept clear:
// home itself when it does not cover `keep`; else, inside `work`, left of
// `keep` at home's height, then above it, right of it, below it: the first of
// those that covers nothing of `keep`, or the one that covers least of it.
RECT StepAsideFrom(const RECT& home, const RECT& keep, const RECT& work);
