// Native controls inside a skinned window: GBK text in and out, the cue
// text, password masking, and the notifications their parent gets; pages
// (UIScene) as child windows that remember whether they are shown; mouse
// messages, capture and tracking through the input layer.

#include <gtk/gtk.h>

#include <vector>

#include "gui/GuiFixture.h"
#include "platform/Text.h"
#include "platform/ui/Input.h"
#include "platform/ui/NativeCombo.h"
#include "platform/ui/NativeEdit.h"
#include "platform/ui/NativeHost.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIScene.h"

using namespace platform::ui;

namespace {

// A pop-up that records the notifications of its controls.
class Host : public UIDialog {
 public:
  Host() : UIDialog(kDialogPopupTemplate) {
    m_nWidth = 320;
    m_nHeight = 240;
  }
  std::vector<std::pair<UINT, UINT>> m_commands;  // (id, code)

 protected:
  void OnControl(WPARAM wParam, LPARAM) { m_commands.emplace_back(LOWORD(wParam), HIWORD(wParam)); }
  DECLARE_MESSAGE_MAP()
};

const MessageMap* Host::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {OnMessage<&Host::OnControl>(WM_COMMAND)};
  static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

// A child window that records its mouse messages.
class Pad : public CWnd {
 public:
  std::vector<UINT> m_messages;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE ||
        message == WM_CAPTURECHANGED) {
      m_messages.push_back(message);
      if (message == WM_LBUTTONDOWN) m_lastDown = lParam;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 public:
  LPARAM m_lastDown = 0;
};

class Page : public UIScene {};

class NativeControlsGui : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(m_host.Create(kDialogPopupTemplate, nullptr));
    m_host.SetWindowPos(nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_host.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (m_host.m_hWnd) m_host.DestroyWindow();
    guitest::GuiTest::TearDown();
  }
  size_t Count(UINT id, UINT code) const {
    size_t n = 0;
    for (const auto& c : m_host.m_commands) n += c.first == id && c.second == code;
    return n;
  }
  Host m_host;
};

TEST_F(NativeControlsGui, EditsTakeAndGiveGbkAndTellTheirParentOfChanges) {
  CEdit plain, password;
  TSkinElement el = gSkin[kSkin_login_account];
  CreateSkinEdit(plain, &m_host, 10000, el, 0, 0, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
  // A plain edit shows DefText as its cue, not as its text.
  EXPECT_EQ(plain.GetWindowText(), "");
  EXPECT_EQ(plain.GetCueBanner(), el.DefText);
  EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(plain.Widget())), platform::GbkToUtf8(el.DefText).c_str());
  EXPECT_EQ(plain.BackgroundColor(), el.bgColor);

  plain.SetWindowText("张三 13800138000");
  EXPECT_EQ(plain.GetWindowText(), "张三 13800138000");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(plain.Widget())), guitest::U8(u8"张三 13800138000"));
  EXPECT_GE(Count(10000, EN_CHANGE), 1u);

  // The user types: the parent hears of it and the text reads back as GBK.
  const size_t before = Count(10000, EN_CHANGE);
  gint pos = -1;
  gtk_editable_insert_text(GTK_EDITABLE(plain.Widget()), guitest::U8(u8"号"), -1, &pos);
  EXPECT_GT(Count(10000, EN_CHANGE), before);
  EXPECT_EQ(plain.GetWindowText(), "张三 13800138000号");

  // Password and display text: DefText is the (masked) text itself.
  TSkinElement pw = gSkin[kSkin_login_password];
  pw.DefText = "secret";
  CreateSkinEdit(password, &m_host, 10001, pw, 1, 1, 0);
  EXPECT_EQ(password.GetWindowText(), "secret");
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(password.Widget())));
  EXPECT_EQ(password.GetStyle() & ES_PASSWORD, ES_PASSWORD);
}

TEST_F(NativeControlsGui, MultiLineAndRichEditsHoldLinesAndColouredRuns) {
  CEdit panel;
  TSkinElement el = gSkin[kSkin_login_account];
  el.DefText = "第一行\r\n第二行";
  CreateSkinEdit(panel, &m_host, 10002, el, 0, 1, 0);  // read-only text panel
  EXPECT_EQ(panel.GetLineCount(), 2);
  EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(panel.Widget())));

  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{10, 100, 300, 200}, &m_host, 10003));
  rich.AppendText("余额:", -1, true);
  rich.AppendText("12.50元", 0x0000FF);
  EXPECT_EQ(rich.GetWindowText(), "余额:12.50元");
  EXPECT_GE(Count(10003, EN_CHANGE), 2u);
}

TEST_F(NativeControlsGui, CombosNotifyUserChoicesOnly) {
  CComboBox combo;
  CreateSkinCombo(combo, &m_host, gSkin[kSkin_snrecall_recallccomboxedit], 10010);
  EXPECT_EQ(combo.GetStyle() & (WS_BORDER | WS_VSCROLL), WS_BORDER | WS_VSCROLL);
  EXPECT_EQ(combo.AddString("13800138000"), 0);
  EXPECT_EQ(combo.AddString("北京 010-12345678"), 1);
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(combo.GetLBText(1), "北京 010-12345678");
  EXPECT_EQ(combo.GetLBText(5), "");

  // The program's own changes notify nothing.
  EXPECT_EQ(combo.SetCurSel(1), 1);
  combo.SetWindowText("0101");
  EXPECT_EQ(Count(10010, CBN_SELCHANGE), 0u);
  EXPECT_EQ(Count(10010, CBN_EDITCHANGE), 0u);
  EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);

  // The user picks an item, then types.
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo.Widget()), 0);
  EXPECT_EQ(Count(10010, CBN_SELCHANGE), 1u);
  EXPECT_EQ(combo.GetWindowText(), "13800138000");
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo.Widget()), -1);
  gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo.Widget()))), guitest::U8(u8"上海"));
  EXPECT_GE(Count(10010, CBN_EDITCHANGE), 1u);
  EXPECT_EQ(combo.GetWindowText(), "上海");
  EXPECT_EQ(combo.DeleteString(0), 1);
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(NativeControlsGui, PagesAreChildWindowsThatRememberBeingShown) {
  Page page;
  ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
  EXPECT_EQ(page.GetStyle() & WS_CHILD, WS_CHILD);
  EXPECT_EQ(page.GetParent(), &m_host);
  EXPECT_EQ(page.IsShown(), 0);
  page.MoveWindow(0, 36, 320, 200);
  page.ShowWindow(SW_SHOW);
  EXPECT_EQ(page.IsShown(), 1);
  EXPECT_TRUE(page.IsWindowVisible());
  RECT rc;
  page.GetWindowRect(&rc);
  EXPECT_EQ(rc, (RECT{200, 236, 520, 436}));
  // Enter and Escape in a page leave it alone.
  page.SendMessage(WM_COMMAND, IDCANCEL, 0);
  page.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(page.IsWindowVisible());
  page.ShowWindow(SW_HIDE);
  EXPECT_EQ(page.IsShown(), 0);
  // Hiding the top-level window hides the page with it.
  page.ShowWindow(SW_SHOW);
  m_host.ShowWindow(SW_HIDE);
  EXPECT_FALSE(page.IsWindowVisible());
}

TEST_F(NativeControlsGui, MouseMessagesCaptureAndLeave) {
  Pad pad;
  ASSERT_TRUE(pad.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{20, 40, 120, 100}, &m_host, 10020));
  MouseInput in;
  in.kind = MouseInput::kMove;
  in.x = 10;
  in.y = 12;
  DeliverMouseInput(pad.m_hWnd, in);
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, pad.m_hWnd, 0};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  in.kind = MouseInput::kPress;
  DeliverMouseInput(pad.m_hWnd, in);
  EXPECT_EQ(pad.m_lastDown, MAKELPARAM(10, 12));
  SetCapture(pad.m_hWnd);
  // While captured, a release over the parent goes to the pad in its coordinates.
  in.kind = MouseInput::kRelease;
  in.x = 30;
  in.y = 50;
  DeliverMouseInput(m_host.m_hWnd, in);
  ReleaseCapture();
  in.kind = MouseInput::kLeave;
  DeliverMouseInput(pad.m_hWnd, in);
  DeliverMouseInput(pad.m_hWnd, in);  // tracking ends with the first leave
  const std::vector<UINT> want = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED, WM_MOUSELEAVE};
  EXPECT_EQ(pad.m_messages, want);
  // A disabled window takes no input.
  pad.m_messages.clear();
  pad.EnableWindow(0);
  in.kind = MouseInput::kPress;
  DeliverMouseInput(pad.m_hWnd, in);
  EXPECT_TRUE(pad.m_messages.empty());
}

TEST_F(NativeControlsGui, WheelTurnsTheParentGetsWhenTheChildDoesNotAnswer) {
  Pad pad;
  ASSERT_TRUE(pad.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{20, 40, 120, 100}, &m_host, 10021));
  struct Wheel : UIScene {
    int delta = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_MOUSEWHEEL) delta += static_cast<std::int16_t>(HIWORD(w));
      return UIScene::WindowProc(m, w, l);
    }
  } page;
  ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
  Pad inner;
  ASSERT_TRUE(inner.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &page, 1));
  MouseInput in;
  in.kind = MouseInput::kWheel;
  in.wheelDelta = -WHEEL_DELTA;
  DeliverMouseInput(inner.m_hWnd, in);
  EXPECT_EQ(page.delta, -WHEEL_DELTA);
}

}  // namespace

// Controls made of a plain GTK widget (the web view, the picture control)
// find their place in a real window's layout without any registration.
TEST_F(NativeControlsGui, NativeChildWidgetsLandInARealWindowsLayout) {
  ASSERT_NE(NativeLayoutOf(m_host.m_hWnd), nullptr);
  EXPECT_EQ(GetNativeContainer(m_host.m_hWnd), NativeLayoutOf(m_host.m_hWnd));
  GtkWidget* label = gtk_label_new("x");
  ASSERT_TRUE(PlaceNativeChild(m_host.m_hWnd, label, RECT{10, 20, 60, 40}));
  EXPECT_EQ(gtk_widget_get_parent(label), NativeLayoutOf(m_host.m_hWnd));
  ASSERT_TRUE(PlaceNativeChild(m_host.m_hWnd, label, RECT{30, 20, 80, 40}));  // moved, not added twice
  EXPECT_EQ(gtk_widget_get_parent(label), NativeLayoutOf(m_host.m_hWnd));
}
