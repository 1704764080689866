#include "ui/popups/SNFloat.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/AddressQuery.h"
#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "store/ContactStatements.h"
#include "store/zqcontact.h"
#include "ui/popups/PopupArt.h"
#include "ui/popups/PopupCommon.h"
#include "ui/popups/UIMsgContact.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/host/DesktopOpen.h"
#include "ui/host/MainWindowHost.h"

SNFloat* gSNFloat = nullptr;

namespace {
constexpr UINT kIdText = 10000, kIdClose = 10001;
constexpr int kHeight = 20;  // pixels

int StoreContactRows() {
  std::vector<TContact> rows;
  zqcontact_query(contact_sql::kTipContacts, rows);
  return static_cast<int>(rows.size());
}
}  // namespace

std::function<int()>& SNFloat::ContactRowsHook() {
  static std::function<int()> hook;
  return hook;
}

std::function<int(const std::string&)>& SNFloat::ContactPromptHook() {
  static std::function<int(const std::string&)> hook;
  return hook;
}

SNFloat::SNFloat() : UIDialog(kFloatTemplate) {
  // The controls reach x = 312; the bar is as wide as its background.
  auto back = PopupImage(kPngFloatBack);
  m_nWidth = back ? back->Width() : 320;
  m_nHeight = kHeight;
  gSNFloat = this;
}

SNFloat::~SNFloat() {
  if (gSNFloat == this) gSNFloat = nullptr;
}

const platform::ui::MessageMap* SNFloat::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&SNFloat::OnPaint>(WM_PAINT),
      platform::ui::OnMessage<&SNFloat::OnTimer>(WM_TIMER),
      platform::ui::OnCommand<&SNFloat::OnTextButton>(kIdText),
      platform::ui::OnCommand<&SNFloat::OnCloseButton>(kIdClose),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL SNFloat::OnInitDialog() {
  UIDialog::OnInitDialog();
  const LOGFONT font = PopupLogFont(-12, 400, "宋体");
  m_btnText.Create("xxxxxxx", WS_CHILD | WS_VISIBLE, RECT{30, 1, 288, 19}, this, kIdText);
  m_btnText.m_colors.normal = m_btnText.m_colors.hover = m_btnText.m_colors.pressed = 0x4F4F4F;
  m_btnText.m_format = 0x24;
  m_btnText.SetLogFont(font);
  m_btnClose.Create("", WS_CHILD | WS_VISIBLE, RECT{305, 6, 312, 13}, this, kIdClose);
  m_btnClose.m_imgNormal = PopupImage(kPngFloatClose);
  m_btnClose.SetLogFont(font);
  return 1;
}

void SNFloat::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, 0xFAFAFA);
  if (auto back = PopupImage(kPngFloatBack)) dc.DrawImage(*back, 0, 0);
}

void SNFloat::Apply(const FloatChoice& c) {
  if (c.touchTimer) KillTimer(kFloatTimer);
  if (c.action == FloatChoice::kHide) {
    if (c.touchTimer) m_waiting = false;
    ShowWindow(SW_HIDE);
    return;
  }
  if (const TFloatTip* tip = m_queue.Shown()) {
    m_btnText.SetWindowText(tip->text);
    m_btnText.Invalidate(1);
  }
  // The bar shows only beside a visible main window. A tip chosen while the
  // main window is hidden (a call status while it sits in the tray) waits
  // for it: its three seconds run once someone can see it.
  if (VisibleMainWindow() != nullptr) {
    m_waiting = false;
    ShowWindow(SW_SHOWNOACTIVATE);
    if (c.startTimer) SetTimer(kFloatTimer, 3000);
  } else {
    m_waiting = true;
    m_waitingTimer = c.startTimer;
  }
}

void SNFloat::AddTip(const TFloatTip& tip) {
  m_queue.Add(tip);
  if (tip.kind == kTipContactSync && m_hWnd != nullptr && m_queue.Shown() == nullptr)
    Apply(m_queue.Choose(m_queue.SceneWord()));
}

void SNFloat::SetScene(int page) {
  m_queue.SetSceneWord(page);
  Apply(m_queue.Choose(page));
}

void SNFloat::ShowCallTip(int page) { Apply(m_queue.Choose(page)); }

bool SNFloat::MainWindowShown() {
  if (!m_waiting || m_hWnd == nullptr) return false;
  m_waiting = false;
  if (m_queue.Shown() == nullptr) return false;
  ShowWindow(SW_SHOWNOACTIVATE);
  if (m_waitingTimer) SetTimer(kFloatTimer, 3000);
  return true;
}

void SNFloat::Reset() {
  KillTimer(kFloatTimer);
  m_waiting = false;
  ShowWindow(SW_HIDE);
  m_queue.Reset();
}

void SNFloat::RemoveCallTip() {
  KillTimer(kFloatTimer);
  m_queue.RemoveFirstCallTip();
}

void SNFloat::TipDone() {
  FloatChoice next;
  if (!m_queue.Done(next)) return;
  KillTimer(kFloatTimer);
  Apply(next);
}

void SNFloat::OnTimer(WPARAM id, LPARAM) {
  if (id == kFloatTimer) {
    // A tip's three seconds count while it can be seen: the main window went
    // to the tray meanwhile, so the tip waits for it to come back.
    if (VisibleMainWindow() == nullptr) {
      KillTimer(kFloatTimer);
      m_waiting = true;
      m_waitingTimer = true;
      return;
    }
    TipDone();
  }
}

void SNFloat::OnCloseButton(UINT) {
  if (!m_acting) TipDone();
}

void SNFloat::OnTextButton(UINT) {
  // The sync prompt waits for the user while the bar stays clickable: a
  // click meanwhile must not ask again (nor finish another tip).
  if (m_acting) return;
  m_acting = true;
  const TFloatTip* tip = m_queue.Shown();
  const int kind = tip != nullptr ? tip->kind : 0;
  // A call-status tip only tells; the click just moves on to the next tip.
  if (kind == kTipContactSync) ActOnContactTip();
  else if (kind == kTipWebLink) ActOnWebTip();
  m_acting = false;
  TipDone();
}

void SNFloat::ActOnContactTip() {
  const std::string count = gValue.mContactNum;
  if (count == "0") {
    OpenOperatorPage("/download.htm");
    return;
  }
  std::string autoContact;
  zqperson_read("autocontact", autoContact);
  if (autoContact == "true") {
    if (gMainHost != nullptr) gMainHost->StartDownloadContact();
    return;
  }
  // A new contact store starts with two rows of its own.
  const int rows = ContactRowsHook() ? ContactRowsHook()() : StoreContactRows();
  const int fresh = std::atoi(count.c_str()) + 2 - rows;
  if (fresh <= 0) {
    UIMsgbox::Show(0, "已经是最新的通讯录\n不需要同步");
    return;
  }
  char text[128];
  std::snprintf(text, sizeof text, "新增%d个手机联系人\n立即同步吗?", fresh);
  int answer;
  if (ContactPromptHook()) {
    answer = ContactPromptHook()(text);
  } else {
    UIMsgContact prompt(text);
    answer = prompt.DoModal();
  }
  if (answer == IDOK && gMainHost != nullptr) gMainHost->StartDownloadContact();
}

void SNFloat::ActOnWebTip() {
  static std::minstd_rand random{std::random_device{}()};
  const int rand = static_cast<int>(random() % 32768);
  // The operator's notice address may come with or without a query of its own.
  const std::string address =
      WithQueryFields(gValue.mSysNotice.Get().target, "account=" + gValue.GetAccount() + "&accountType=" +
                                                    gValue.mAccountType + "&cversion=" + gValue.mVersion +
                                                    "&sessionkey=" + gValue.mSessionKey + "&rand=" + std::to_string(rand));
  OpenInBrowser(address);
}
