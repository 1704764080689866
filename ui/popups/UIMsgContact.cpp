/*
 * Asks whether to sync new contacts in a prompt centred over the main window with cut corners. The
 * constructor keeps the text and size; OnInitDialog builds two image buttons, a check box and a
 * read-only edit showing the text. Ids 10000-10002 all reach OnButton: the check box flips its own
 * tick, sync saves the tick as "autocontact" and ends with IDOK, and cancel ends with IDCANCEL.
 */
#include "ui/popups/UIMsgContact.h"

#include "app/zqsettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/PopupArt.h"
#include "ui/popups/PopupCommon.h"
#include "ui/host/MainWindowHost.h"

namespace {
constexpr int kWidth = 269, kHeight = 183;  // pixels
constexpr UINT kIdSync = 10000, kIdCancel = 10001, kIdAuto = 10002, kIdText = 10003;
constexpr int kTextBack = 0xFEF9F3;
}  // namespace

UIMsgContact::UIMsgContact(std::string text) : UIDialog(kDialogPopupTemplate, MainWindow()), m_text(std::move(text)) {
  // Base size set before creation; OnInitDialog places the window at the same 269×183.
  m_nWidth = kWidth;
  m_nHeight = kHeight;
}

const platform::ui::MessageMap* UIMsgContact::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&UIMsgContact::OnPaint>(WM_PAINT),
      platform::ui::OnCommandRange<&UIMsgContact::OnButton>(kIdSync, kIdAuto),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL UIMsgContact::OnInitDialog() {
  UIDialog::OnInitDialog();
  m_btnSync.Create("", WS_CHILD | WS_VISIBLE, RECT{25, 136, 25 + 96, 136 + 30}, this, kIdSync);
  m_btnSync.m_imgNormal = PopupImage(kPngOkButton);
  m_btnCancel.Create("", WS_CHILD | WS_VISIBLE, RECT{146, 136, 146 + 96, 136 + 30}, this, kIdCancel);
  m_btnCancel.m_imgNormal = PopupImage(kPngCancelButton);
  m_btnAuto.Create("自动同步 不再提示", WS_CHILD | WS_VISIBLE, RECT{20, 100, 180, 120}, this, kIdAuto);
  m_btnAuto.m_checkLayout = 1;
  m_btnAuto.m_format = 0x24;
  m_btnAuto.m_imgNormal = PopupImage(kPngUnchecked);
  m_btnAuto.m_imgChecked = PopupImage(kPngChecked);
  // Two lines of text ("新增n个手机联系人" and "立即同步吗?"): the box holds
  // both, above the check box.
  m_edit.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE, RECT{20, 56, 250, 98}, this, kIdText);
  m_edit.SetLogFont(PopupLogFont(-12, 400, "宋体"));
  m_edit.SetEditColors(kTextBack, 0x000000);
  m_edit.SetWindowText(m_text);
  const POINT at = CentreOverMain(kWidth, kHeight);
  SetWindowPos(nullptr, at.x, at.y, kWidth, kHeight, SWP_NOZORDER);
  SetCornerRegion();
  return 1;
}

void UIMsgContact::SetCornerRegion() { ApplyPopupCorners(*this); }

void UIMsgContact::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, kTextBack);
  if (auto back = PopupImage(kPngMsgboxBack)) dc.DrawImage(*back, 0, 0);
}

void UIMsgContact::OnButton(UINT id) {
  switch (id) {
    case kIdAuto:
      // The tick is flipped here by hand, each click switching between 0 and 1, then repainted at
      // once.
      m_btnAuto.SetCheck(m_btnAuto.GetCheck() ? 0 : 1);
      m_btnAuto.Invalidate(1);
      break;
    case kIdSync:
      // Only the sync button decides the setting; cancelling leaves it alone.
      zqperson_write("autocontact", m_btnAuto.GetCheck() ? "true" : "false");
      EndDialog(IDOK);
      break;
    // Only id 10001, the cancel button, lands here.
    default:
      EndDialog(IDCANCEL);
      break;
  }
}
