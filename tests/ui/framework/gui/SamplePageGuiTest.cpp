// The sign-in page as a user sees it: the main window built from the skin
// (a UIDialog with the sign-in page, a UIScene, inside), shown on the X
// display and grabbed from the screen. The grab is written to the build
// folder, and to $TARVO_SAMPLE_PAGE_PNG when set (docs/ui-sample-page.png is
// made so). Buttons are painted here from their skin records in their normal
// state, standing in for the skinned button class.

#include <cstdlib>

#include "gui/GuiFixture.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeEdit.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIScene.h"

using namespace platform::ui;

namespace {

// One skin element drawn as a button in its normal state.
void PaintSkinElement(platform::DC& dc, const TSkinElement& el) {
  RECT rc = el.rect;
  const SkinButtonLook look = ButtonLookFromSkin(el, 1);
  if (look.fillColor >= 0) dc.FillRoundRect(rc, 6, static_cast<COLORREF>(look.fillColor));
  RECT text = rc;
  if (el.bgImage && el.bgImage->Ok()) {
    const int iw = el.bgImage->Width(), ih = el.bgImage->Height() / 4;
    if (el.bCheck) {
      dc.DrawImage(*el.bgImage, rc.left, rc.top + (rc.Height() - ih) / 2, iw, ih, 0, 0, iw, ih);
      text.left += iw + 4;
    } else {
      dc.DrawImage(*el.bgImage, rc.left, rc.top, rc.Width(), rc.Height(), 0, 0, iw, ih);
    }
  }
  if (el.DefText.empty()) return;
  text.left += el.l;
  text.top += el.t;
  text.right -= el.r;
  text.bottom -= el.b;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(static_cast<COLORREF>(el.fgCorlor));
  dc.SelectFont(platform::Font::Create(look.font));
  const unsigned align = (el.bCheck || el.l > 0) ? DT_LEFT : DT_CENTER;
  dc.DrawText(el.DefText, text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

class LoginPage : public UIScene {
 public:
  CEdit m_account, m_password;

 protected:
  BOOL OnInitDialog() override {
    UIScene::OnInitDialog();
    CreateSkinEdit(m_account, this, 10000, gSkin[kSkin_login_account], 0, 0, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    CreateSkinEdit(m_password, this, 10001, gSkin[kSkin_login_password], 1, 0, 0);
    // The page picture draws the fields' boxes; the edits sit inside them.
    RECT rc = gSkin[kSkin_login_account].rect;
    m_account.MoveWindow(rc.left + 12, rc.top + 4, rc.Width() - 24, rc.Height() - 8);
    rc = gSkin[kSkin_login_password].rect;
    m_password.MoveWindow(rc.left + 12, rc.top + 4, rc.Width() - 24, rc.Height() - 8);
    m_account.SetWindowText("13800138000");
    return 1;
  }
  void OnPaint() {
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    const TSkinElement& page = gSkin[kSkin_login];
    if (page.bgImage && page.bgImage->Ok()) dc.DrawImage(*page.bgImage, 0, 0);
    for (int id : {kSkin_login_remerberpassword, kSkin_login_findpassword, kSkin_login_login,
                   kSkin_login_registeruid, kSkin_login_newfriend, kSkin_login_qqlogin, kSkin_login_renrenlogin,
                   kSkin_login_sinalogin, kSkin_login_present, kSkin_login_presentminutes}) {
      PaintSkinElement(dc, gSkin[id]);
    }
  }
  DECLARE_MESSAGE_MAP()
};

const MessageMap* LoginPage::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {OnMessage<&LoginPage::OnPaint>(WM_PAINT)};
  static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
  return &kMap;
}

class MainWindow : public UIDialog {
 public:
  MainWindow() : UIDialog(kDialogPopupTemplate) {
    m_nWidth = gSkin[kSkin_uimain_windowsize].Width;
    m_nHeight = gSkin[kSkin_uimain_windowsize].Higth;
  }
  LoginPage m_login;

 protected:
  BOOL OnInitDialog() override {
    UIDialog::OnInitDialog();
    SetWindowText("Tarvo 网络电话");
    m_login.Create(kDialogChildTemplate, this);
    m_login.MoveWindow(gSkin[kSkin_login].rect);
    m_login.ShowWindow(SW_SHOW);
    return 1;
  }
  void OnPaint() {
    CPaintDC dc(this);
    const TSkinElement& main = gSkin[kSkin_uimain];
    if (main.bgImage && main.bgImage->Ok()) dc.DrawImage(*main.bgImage, 0, 0);
    for (int id : {kSkin_uimain_uiclose, kSkin_uimain_uimini, kSkin_uimain_menu, kSkin_uimain_help}) {
      PaintSkinElement(dc, gSkin[id]);
    }
    DrawFrame(dc, nullptr);
  }
  DECLARE_MESSAGE_MAP()
};

const MessageMap* MainWindow::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {OnMessage<&MainWindow::OnPaint>(WM_PAINT)};
  static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

class SamplePageGui : public guitest::GuiTest {};

TEST_F(SamplePageGui, SignInPageFromTheSkinOnTheScreen) {
  MainWindow main;
  ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
  RECT rc;
  main.GetWindowRect(&rc);
  ASSERT_EQ(rc.Width(), 320);
  ASSERT_EQ(rc.Height(), 676);
  const int x = 40, y = 40;
  // The screen under the window, before it appears (for the cut corners).
  platform::Bitmap before(rc.Width(), rc.Height());
  ASSERT_TRUE(GrabScreen(RECT{x, y, x + rc.Width(), y + rc.Height()}, before));
  main.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  main.ShowWindow(SW_SHOW);
  platform::Bitmap shot(rc.Width(), rc.Height());
  const TSkinElement& account = gSkin[kSkin_login_account];
  const TSkinElement& login = gSkin[kSkin_login];
  // Wait until the page and its edits are on the screen: the account edit's
  // text is dark ink on white.
  auto drawn = [&] {
    if (!GrabScreen(RECT{x, y, x + rc.Width(), y + rc.Height()}, shot)) return false;
    int ink = 0;
    for (int px = account.X + 14; px < account.X + 120; ++px) {
      const COLORREF c = shot.GetPixel(login.X + px, login.Y + account.Y + account.Higth / 2);
      ink += GetRValue(c) < 128;
    }
    return ink > 3;
  };
  ASSERT_TRUE(guitest::PumpUntil(drawn));
  guitest::PumpFor(200);
  ASSERT_TRUE(GrabScreen(RECT{x, y, x + rc.Width(), y + rc.Height()}, shot));
  shot.SavePng(TARVO_BINARY_ROOT "/ui-sample-page.png");
  if (const char* out = std::getenv("TARVO_SAMPLE_PAGE_PNG")) shot.SavePng(out);

  // The cut corners show what was beneath; the caption is painted white.
  EXPECT_EQ(shot.GetPixel(0, 0), before.GetPixel(0, 0));
  EXPECT_EQ(shot.GetPixel(rc.Width() - 1, 0), before.GetPixel(rc.Width() - 1, 0));
  int white = 0;
  for (int px = 13; px < 120; ++px)
    for (int py = 3; py < 24; ++py) white += shot.GetPixel(px, py) == 0xFFFFFF;
  EXPECT_GT(white, 10);
  EXPECT_EQ(main.m_login.m_account.GetWindowText(), "13800138000");
}

}  // namespace
