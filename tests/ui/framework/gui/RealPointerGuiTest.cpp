// The pointer through the X server (XTest): the toolkit's own events reach
// the input layer, so a press and a drag on the caption move the window and
// a click on a child window arrives as its button messages.

#include <vector>

#include "gui/GuiFixture.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/UIDialog.h"

// X11's headers last: their macros (None, Bool, Status) clash with C++ names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using namespace platform::ui;

namespace {

class Plain : public UIDialog {
 public:
  Plain() : UIDialog(kDialogPopupTemplate) {
    m_nWidth = 300;
    m_nHeight = 200;
  }
};

class Pad : public CWnd {
 public:
  std::vector<UINT> m_buttons;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) m_buttons.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class RealPointerGui : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    if (IsSkipped()) return;
    m_display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int event, error, major, minor;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest on this server";
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XFlush(m_display);
    guitest::PumpFor(30);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(m_display, 1, down ? 1 : 0, CurrentTime);
    XFlush(m_display);
    guitest::PumpFor(30);
  }
  Display* m_display = nullptr;
};

TEST_F(RealPointerGui, PressAndDragOnTheCaptionMovesTheWindow) {
  Plain dlg;
  ASSERT_TRUE(dlg.Create(kDialogPopupTemplate, nullptr));
  dlg.SetWindowPos(nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  dlg.ShowWindow(SW_SHOW);
  GtkWidget* top = gtk_widget_get_toplevel(NativeLayoutOf(dlg.m_hWnd));
  ASSERT_TRUE(guitest::PumpUntil([&] { return gtk_widget_get_mapped(top) && gdk_window_is_viewable(gtk_widget_get_window(top)); }));
  guitest::PumpFor(100);

  MoveTo(350, 310);
  Button(true);
  MoveTo(380, 330);
  MoveTo(410, 350);
  Button(false);
  RECT rc;
  dlg.GetWindowRect(&rc);
  EXPECT_EQ(rc, (RECT{360, 340, 660, 540}));
  int x = 0, y = 0;
  EXPECT_TRUE(guitest::PumpUntil([&] {
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    return x == 360 && y == 340;
  })) << x << "," << y;

  // A click on a child window is the child's, and moves nothing.
  Pad pad;
  ASSERT_TRUE(pad.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{100, 100, 200, 150}, &dlg, 1));
  guitest::PumpFor(100);
  MoveTo(360 + 150, 340 + 120);
  Button(true);
  MoveTo(360 + 160, 340 + 125);
  Button(false);
  EXPECT_EQ(pad.m_buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  dlg.GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 360);
}

}  // namespace
