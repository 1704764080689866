// Window services on the X display: a modal pop-up's loop, captions in GBK,
// finding a window by its caption, hover after tracking, the window cursor
// and tooltips.

#include <gtk/gtk.h>

#include "gui/GuiFixture.h"
#include "platform/Text.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Tooltip.h"
#include "ui/framework/UIDialog.h"

using namespace platform::ui;

namespace {

// A pop-up that closes on Escape and presses it itself once it is up.
class SelfClosing : public UIDialog {
 public:
  // The 269 by 183 size, set against the 320 by 240 of Plain, fixes the centred rectangle the
  // modal test expects.
  explicit SelfClosing(CWnd* owner) : UIDialog(kDialogPopupTemplate, owner) {
    m_nWidth = 269;
    m_nHeight = 183;
  }
  // Filled in when WM_APP is handled, so it holds where the pop-up stood while its modal loop ran.
  RECT m_shownAt{};
  // Starts at 1, so a 0 here can only come from OnApp finding the owner disabled.
  BOOL m_ownerEnabled = 1;

 protected:
  // WM_APP is posted rather than handled here, so the checks and the Escape run from the dialog's
  // message loop once initialisation has returned.
  BOOL OnInitDialog() override {
    UIDialog::OnInitDialog();
    PostMessage(WM_APP);
    return 1;
  }
  // Ends the loop with IDCANCEL, the value DoModal is expected to return.
  void OnCancel() override { EndDialog(IDCANCEL); }
  void OnApp() {
    GetWindowRect(&m_shownAt);
    // A pop-up without a parent records 1, as if an owner were enabled.
    m_ownerEnabled = m_pParentWnd ? m_pParentWnd->IsWindowEnabled() : 1;
    DeliverKeyInput(m_hWnd, KeyInput{true, VK_ESCAPE, 0});
  }
  DECLARE_MESSAGE_MAP()
};

// Chains to UIDialog's map, so every message other than WM_APP keeps the base dialog's handling.
const MessageMap* SelfClosing::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {OnMessage<&SelfClosing::OnApp>(WM_APP)};
  static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

class Plain : public UIDialog {
 public:
  Plain() : UIDialog(kDialogPopupTemplate) {
    m_nWidth = 320;
    m_nHeight = 240;
  }
};

// Counts WM_MOUSEHOVER messages and, when m_handCursor is set, answers WM_SETCURSOR with the hand
// cursor and returns 1 without passing the message on.
class Spot : public CWnd {
 public:
  int m_hovers = 0;
  bool m_handCursor = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEHOVER) ++m_hovers;
    if (message == WM_SETCURSOR && m_handCursor) {
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class WindowServicesGui : public guitest::GuiTest {};

// Expected rectangle worked through: left = 100 + (320 - 269) / 2 = 125 and top = 100 + (240 -
// 183) / 2 = 128 with integer halves, so the pop-up should sit at {125, 128, 394, 311}.
TEST_F(WindowServicesGui, ModalPopUpRunsCentredWithItsOwnerDisabledAndEndsOnEscape) {
  Plain owner;
  ASSERT_TRUE(owner.Create(kDialogPopupTemplate, nullptr));
  owner.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  owner.ShowWindow(SW_SHOW);
  SelfClosing popup(&owner);
  EXPECT_EQ(popup.DoModal(), IDCANCEL);
  // DoModal leaves no window behind once it returns.
  EXPECT_EQ(popup.m_hWnd, nullptr);
  EXPECT_FALSE(popup.m_ownerEnabled);
  // The owner, disabled while the pop-up ran, is enabled again afterwards.
  EXPECT_TRUE(owner.IsWindowEnabled());
  // Centred over the owner.
  EXPECT_EQ(popup.m_shownAt, (RECT{100 + (320 - 269) / 2, 100 + (240 - 183) / 2, 100 + (320 - 269) / 2 + 269,
                                   100 + (240 - 183) / 2 + 183}));
}

TEST_F(WindowServicesGui, CaptionsAreGbkAndFindTheirWindow) {
  Plain main;
  ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
  // The caption is passed as narrow text and checked against the GTK top-level title in UTF-8.
  main.SetWindowText("Tarvo 网络电话");
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(gtk_widget_get_toplevel(NativeLayoutOf(main.m_hWnd)))),
               guitest::U8(u8"Tarvo 网络电话"));
  EXPECT_EQ(FindWindow(nullptr, "Tarvo 网络电话"), main.m_hWnd);
  // Only the whole caption matches; its leading word alone finds nothing.
  EXPECT_EQ(FindWindow(nullptr, "Tarvo"), nullptr);
  char buf[8];
  // With 8 bytes of room, 7 are copied and counted. "Tarvo " is 6 bytes, so the cut falls inside
  // the first Chinese character, which shows the count is in bytes.
  EXPECT_EQ(GetWindowText(main.m_hWnd, buf, sizeof buf), 7);
  EXPECT_EQ(std::string(buf), std::string("Tarvo 网络电话").substr(0, 7));
  // The length is the byte size of the narrow caption, not a count of characters.
  EXPECT_EQ(GetWindowTextLength(main.m_hWnd), static_cast<int>(std::string("Tarvo 网络电话").size()));
}

TEST_F(WindowServicesGui, HoverArrivesOnceAfterThePointerRests) {
  Plain main;
  ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
  main.ShowWindow(SW_SHOW);
  Spot spot;
  ASSERT_TRUE(spot.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, &main, 1));
  // Asks for a hover after the pointer rests for 20 ms, plus a leave notice.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, spot.m_hWnd, 20};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  EXPECT_TRUE(guitest::PumpUntil([&] { return spot.m_hovers == 1; }, 2000));
  // Pumps 60 ms more, three hover periods, to show that one TrackMouseEvent yields no second
  // hover.
  guitest::PumpFor(60);
  EXPECT_EQ(spot.m_hovers, 1);
}

TEST_F(WindowServicesGui, CursorsFollowSetCursorAndTooltipsShowTheirText) {
  Plain main;
  ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
  main.ShowWindow(SW_SHOW);
  Spot spot;
  spot.m_handCursor = true;
  ASSERT_TRUE(spot.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, &main, 1));
  // The layout's bin window is only there once the widget is realized, so the cursor check has to
  // wait for it.
  ASSERT_TRUE(guitest::PumpUntil([&] { return gtk_widget_get_realized(NativeLayoutOf(spot.m_hWnd)); }));
  MouseInput in;
  in.kind = MouseInput::kMove;
  in.x = 5;
  in.y = 5;
  // A move at (5, 5) lands inside the 50 by 50 child, which leads to WM_SETCURSOR.
  DeliverMouseInput(spot.m_hWnd, in);
  GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(NativeLayoutOf(spot.m_hWnd)));
  // The HCURSOR is compared as the GdkCursor pointer set on the bin window.
  EXPECT_EQ(reinterpret_cast<HCURSOR>(gdk_window_get_cursor(bin)), LoadCursor(nullptr, IDC_HAND));

  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&main));
  ASSERT_TRUE(tip.AddTool(&spot, "关闭"));
  gchar* text = gtk_widget_get_tooltip_text(NativeLayoutOf(spot.m_hWnd));
  EXPECT_STREQ(text, guitest::U8(u8"关闭"));
  g_free(text);
  // Deactivating the tooltip control clears the tooltip text from the widget.
  tip.Activate(0);
  EXPECT_EQ(gtk_widget_get_tooltip_text(NativeLayoutOf(spot.m_hWnd)), nullptr);
}

TEST_F(WindowServicesGui, TheWorkAreaLiesOnTheScreen) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_GT(work.Width(), 0);
  EXPECT_LE(work.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_LE(work.bottom, GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace
