// Keys through the X server (XTest) with no window manager: a modal dialog
// takes the keyboard when it shows, so Enter and Escape answer it, and the
// window that had the keyboard gets it back when the dialog ends, so typing
// goes on where it was; a pop-up that had it hands it to its owner as it goes;
// a pop-up shown without activation leaves it where it is.

#include <gtk/gtk.h>

#include "gui/GuiFixture.h"
#include "gui/OwnXServer.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/UIDialog.h"

// X11's headers last: their macros (None, Bool, Status) clash with C++ names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using namespace platform::ui;

namespace {

constexpr UINT_PTR kTimerPress = 1;
constexpr int kTickMs = 50;
constexpr int kTicksBound = 100;  // 5 s without the keyboard: the dialog gives up

Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

::Window XidOf(HWND hwnd) {
  GtkWidget* top = gtk_widget_get_toplevel(NativeLayoutOf(hwnd));
  GdkWindow* w = top ? gtk_widget_get_window(top) : nullptr;
  return w ? gdk_x11_window_get_xid(w) : 0;
}

::Window XFocus() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(XDisplay(), &focus, &revert);
  return focus;
}

void PressKey(KeySym sym) {
  const KeyCode code = XKeysymToKeycode(XDisplay(), sym);
  XTestFakeKeyEvent(XDisplay(), code, 1, CurrentTime);
  XTestFakeKeyEvent(XDisplay(), code, 0, CurrentTime);
  XFlush(XDisplay());
}

class Owner : public UIDialog {
 public:
  Owner() : UIDialog(kDialogPopupTemplate) {
    m_nWidth = 320;
    m_nHeight = 240;
  }
};

// A dialog that, once the X server gives it the keyboard, presses a key
// there as a user would; without the keyboard it ends itself with -2.
class Asking : public UIDialog {
 public:
  Asking(CWnd* owner, KeySym key) : UIDialog(kDialogPopupTemplate, owner), m_key(key) {
    m_nWidth = 269;
    m_nHeight = 183;
  }

 protected:
  BOOL OnInitDialog() override {
    UIDialog::OnInitDialog();
    SetTimer(kTimerPress, kTickMs);
    return 1;
  }
  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override { EndDialog(IDCANCEL); }
  void OnTimer(WPARAM, LPARAM) {
    if (++m_ticks > kTicksBound) {
      EndDialog(-2);
    } else if (!m_pressed && XFocus() == XidOf(m_hWnd)) {
      m_pressed = true;
      PressKey(m_key);
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  KeySym m_key;
  int m_ticks = 0;
  bool m_pressed = false;
};

const MessageMap* Asking::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {OnMessage<&Asking::OnTimer>(WM_TIMER)};
  static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

class KeyboardFocusGui : public guitest::GuiTest {
 protected:
  static void SetUpTestSuite() {
    if (!guitest::StartOwnXServer()) return;  // s_ok stays false: skipped
    guitest::GuiTest::SetUpTestSuite();
  }
  void SetUp() override {
    guitest::GuiTest::SetUp();
    if (IsSkipped()) return;
    int event, error, major, minor;
    if (!XTestQueryExtension(XDisplay(), &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest on this server";
  }
};

TEST_F(KeyboardFocusGui, AModalDialogTakesTheKeyboardAndHandsItBackWhenAnswered) {
  Owner owner;
  ASSERT_TRUE(owner.Create(kDialogPopupTemplate, nullptr));
  owner.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  owner.ShowWindow(SW_SHOW);
  ::SetForegroundWindow(owner.m_hWnd);
  ASSERT_TRUE(guitest::PumpUntil([&] { return XFocus() == XidOf(owner.m_hWnd) && ::GetForegroundWindow() == owner.m_hWnd; }))
      << "the owner never held the keyboard";

  struct Case {
    KeySym key;
    int want;
  } cases[] = {{XK_Return, IDOK}, {XK_Escape, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key == XK_Return ? "Enter" : "Escape");
    Asking dialog(&owner, c.key);
    EXPECT_EQ(dialog.DoModal(), c.want) << "-2: the dialog never had the keyboard";
    // Back with the owner: the X server's focus and the toolkit's both.
    EXPECT_TRUE(guitest::PumpUntil([&] { return XFocus() == XidOf(owner.m_hWnd); }));
    EXPECT_TRUE(guitest::PumpUntil([&] { return ::GetForegroundWindow() == owner.m_hWnd; }));
  }
}

TEST_F(KeyboardFocusGui, ADialogWithNoOwnerHandsTheKeyboardBackToTheWindowThatHadIt) {
  Owner main;
  ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
  main.ShowWindow(SW_SHOW);
  ::SetForegroundWindow(main.m_hWnd);
  ASSERT_TRUE(guitest::PumpUntil([&] { return ::GetForegroundWindow() == main.m_hWnd; }));

  Asking box(nullptr, XK_Return);
  EXPECT_EQ(box.DoModal(), IDOK);
  EXPECT_TRUE(guitest::PumpUntil([&] { return XFocus() == XidOf(main.m_hWnd); }));
}

TEST_F(KeyboardFocusGui, APopUpThatHadTheKeyboardHandsItToItsOwnerWhenHiddenOrDestroyed) {
  Owner owner;
  ASSERT_TRUE(owner.Create(kDialogPopupTemplate, nullptr));
  owner.ShowWindow(SW_SHOW);
  ::SetForegroundWindow(owner.m_hWnd);
  ASSERT_TRUE(guitest::PumpUntil([&] { return ::GetForegroundWindow() == owner.m_hWnd; }));

  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    Owner popup;
    ASSERT_TRUE(popup.Create(kDialogPopupTemplate, &owner));
    popup.ShowWindow(SW_RESTORE);  // shown to the front, with the keyboard
    ASSERT_TRUE(guitest::PumpUntil([&] { return ::GetForegroundWindow() == popup.m_hWnd; }));
    if (destroy)
      popup.DestroyWindow();
    else
      popup.ShowWindow(SW_HIDE);
    EXPECT_TRUE(guitest::PumpUntil([&] { return XFocus() == XidOf(owner.m_hWnd); }));
    EXPECT_TRUE(guitest::PumpUntil([&] { return ::GetForegroundWindow() == owner.m_hWnd; }));
  }
}

TEST_F(KeyboardFocusGui, APopUpShownWithoutActivationLeavesTheKeyboardWhereItIs) {
  Owner owner;
  ASSERT_TRUE(owner.Create(kDialogPopupTemplate, nullptr));
  owner.ShowWindow(SW_SHOW);
  ::SetForegroundWindow(owner.m_hWnd);
  ASSERT_TRUE(guitest::PumpUntil([&] { return XFocus() == XidOf(owner.m_hWnd); }));

  for (const int cmd : {SW_SHOWNOACTIVATE, SW_SHOWNA}) {
    SCOPED_TRACE(cmd);
    Owner popup;
    ASSERT_TRUE(popup.Create(kDialogPopupTemplate, &owner));
    popup.ShowWindow(cmd);
    GtkWindow* top = GTK_WINDOW(gtk_widget_get_toplevel(NativeLayoutOf(popup.m_hWnd)));
    ASSERT_TRUE(guitest::PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(top)); }));
    guitest::PumpFor(300);  // time for a focus change to arrive, were one coming
    EXPECT_EQ(XFocus(), XidOf(owner.m_hWnd));
    EXPECT_EQ(::GetForegroundWindow(), owner.m_hWnd);
    // Nor may a window manager hand it the keyboard as it maps.
    EXPECT_FALSE(gtk_window_get_focus_on_map(top));
    popup.DestroyWindow();
    EXPECT_EQ(XFocus(), XidOf(owner.m_hWnd));
  }
}

}  // namespace
