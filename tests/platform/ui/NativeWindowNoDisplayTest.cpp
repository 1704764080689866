// Native windows without the toolkit started: creation fails cleanly and the
// handle functions refuse unknown windows.

#include <gtest/gtest.h>

#include "platform/ui/NativeWindow.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"

namespace {

TEST(NativeWindowNoDisplay, CreationFailsAndHandleFunctionsRefuse) {
  ASSERT_EQ(platform::ui::UiThreadStart(), 0);
  CWnd wnd;
  EXPECT_FALSE(wnd.CreateEx(0, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0, "x"));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  // A window of the core layer has no native part: the native calls refuse it.
  CWnd plain;
  ASSERT_TRUE(plain.Create());
  RECT rc{1, 2, 3, 4};
  EXPECT_FALSE(GetWindowRect(plain.m_hWnd, &rc));
  EXPECT_FALSE(ShowWindow(plain.m_hWnd, SW_SHOW));
  EXPECT_FALSE(SetWindowText(plain.m_hWnd, "x"));
  EXPECT_EQ(GetWindowText(plain.m_hWnd), "");
  EXPECT_EQ(plain.SendMessage(WM_NCHITTEST, 0, 0), 0);
  platform::ui::UiThreadStop();
}

}  // namespace
