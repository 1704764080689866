// What the small pop-ups, the bubbles and the tip bar share: the shape with
// all four corners cut, placing a box over the main window and the fonts they
// name.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/DCTypes.h"
#include "platform/ui/Region.h"

class CWnd;

// A w x h window less rows of 3, 2 and 1 pixels at each of its four corners.
platform::Region PopupCornerRegion(int w, int h);
// Applies PopupCornerRegion to the window at its client size.
void ApplyPopupCorners(CWnd& wnd);

// The top-left corner that centres a w x h box over the main window, or
// over the work area when there is no main window on the screen; kept
// inside the work area.
POINT CentreOverMain(int w, int h);

// A font record: height (negative: character height), weight, face (GBK).
LOGFONT PopupLogFont(int height, int weight, const char* faceGbk);
