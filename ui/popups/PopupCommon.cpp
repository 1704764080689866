/*
 * Shared pop-up helpers: a window shape with cut corners, a top-left that centres a box over the
 * main window within the work area, and a font record.
 */
#include "ui/popups/PopupCommon.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/CWnd.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "ui/host/MainWindowHost.h"

platform::Region PopupCornerRegion(int w, int h) {
  platform::Region region(RECT{0, 0, w, h});
  const int cut[] = {3, 2, 1};
  // Rows 0 and h-1 lose 3 pixels at each end, rows 1 and h-2 lose 2, rows 2 and h-3 lose 1.
  // Example: w 10: row 0 keeps x 3 to 6.
  for (int row = 0; row < 3; ++row) {
    const int c = cut[row];
    for (int y : {row, h - 1 - row}) {
      region.Combine(platform::Region(RECT{0, y, c, y + 1}), platform::RGN_DIFF);
      region.Combine(platform::Region(RECT{w - c, y, w, y + 1}), platform::RGN_DIFF);
    }
  }
  return region;
}

void ApplyPopupCorners(CWnd& wnd) {
  RECT rc;
  wnd.GetClientRect(&rc);
  const platform::Region region = PopupCornerRegion(rc.Width(), rc.Height());
  ::SetWindowRgn(wnd.m_hWnd, &region, 1);
}

POINT CentreOverMain(int w, int h) {
  RECT area;
  if (CWnd* main = VisibleMainWindow()) {
    main->GetWindowRect(&area);
  } else {
    area = platform::ui::WorkArea();
  }
  // Example: main window {100,100,500,400}, box 200 x 100: at (200,250).
  POINT at{area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2};
  // A box wider than the main window at the screen's edge stays on the screen.
  const RECT work = platform::ui::WorkArea();
  // As with a box larger than the work area, the left and top edges win.
  at.x = std::max(work.left, std::min(at.x, work.right - w));
  at.y = std::max(work.top, std::min(at.y, work.bottom - h));
  return at;
}

LOGFONT PopupLogFont(int height, int weight, const char* faceGbk) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, faceGbk, LF_FACESIZE - 1);
  return lf;
}
