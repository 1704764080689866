// The screen. Stands in for SystemParametersInfo(SPI_GETWORKAREA),
// GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) and a screen capture, over GDK.
#pragma once

#include "platform/ui/WinStyles.h"
#include "platform/ui/DCTypes.h"

namespace platform {
class Bitmap;
}

// SPI_GETWORKAREA: *(RECT*)param = the primary monitor's work area (the
// screen less the panels). Other actions answer 0.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
int GetSystemMetrics(int index);

namespace platform::ui {

RECT WorkArea();
// Copies the screen rectangle into the bitmap (which must be its size).
bool GrabScreen(const RECT& rc, platform::Bitmap& out);

}  // namespace platform::ui
