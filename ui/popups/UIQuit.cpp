#include "ui/popups/UIQuit.h"

#include <cstring>

#include "app/zqsettings.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/PopupArt.h"
#include "ui/popups/PopupCommon.h"
#include "ui/framework/TDrawItem.h"

namespace {
constexpr int kWidth = 296, kHeight = 232;  // pixels
constexpr UINT kIdClose = 10000, kIdQuit = 10001, kIdStay = 10002, kIdList = 10003;
constexpr UINT kIdTitle = 10004, kIdBody = 10005, kIdOffer = 10006;
constexpr COLORREF kBodyColor = 0x50413E;
constexpr COLORREF kOfferColor = 0x4266FF;
constexpr COLORREF kPanel = 0xFAFAFA;

bool ShowTipOn() {
  std::string value;
  zqperson_read("showtip", value);
  return value == "true";
}

void SetupText(UIRichEdit& edit, CWnd* parent, UINT id, const RECT& rc, DWORD extra, const char* face, int twips,
               COLORREF color, bool bold, const char* text) {
  edit.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | extra, rc, parent, id);
  CHARFORMAT cf;
  cf.yHeight = twips;
  cf.crTextColor = color;
  std::strncpy(cf.szFaceName, face, sizeof cf.szFaceName - 1);
  edit.SetTextFormat(cf, !bold);
  // Transparent: the title lies on the background's band, the texts on its card.
  edit.SetColors(kEditTransparent, static_cast<int>(color));
  edit.SetWindowText(text);
}

}  // namespace

bool QuitBoxHit(POINT p, int iconWidth, int iconHeight) {
  return p.x >= 2 && p.x < iconWidth + 2 && p.y >= 6 && p.y < iconHeight + 11;
}

UIQuit::UIQuit(CWnd* owner) : UIDialog(kDialogPopupTemplate, owner) {
  m_nWidth = kWidth;
  m_nHeight = kHeight;
  m_checked = PopupImage(kPngQuitBoxChecked);
  m_unchecked = PopupImage(kPngQuitBoxUnchecked);
  m_rowFont = platform::Font::Create(-12, 400, "宋体");
}

UIQuit::~UIQuit() = default;

const platform::ui::MessageMap* UIQuit::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&UIQuit::OnPaint>(WM_PAINT),
      platform::ui::OnMessage<&UIQuit::OnDrawItem>(WM_UI_DRAWITEM),
      platform::ui::OnMessage<&UIQuit::OnListClick>(WM_LBUTTONDOWN),
      platform::ui::OnMessage<&UIQuit::OnWheel>(WM_MOUSEWHEEL),
      platform::ui::OnCommandRange<&UIQuit::OnButton>(kIdClose, kIdStay),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL UIQuit::OnInitDialog() {
  UIDialog::OnInitDialog();
  SetWindowText("提示");
  m_btnClose.Create("", WS_CHILD | WS_VISIBLE, RECT{275, 2, 275 + 17, 2 + 13}, this, kIdClose);
  m_btnClose.m_imgNormal = PopupImage(kPngCloseButton);
  m_btnQuit.Create("", WS_CHILD | WS_VISIBLE, RECT{141, 198, 141 + 68, 198 + 26}, this, kIdQuit);
  m_btnQuit.m_imgNormal = PopupImage(kPngQuitButton);
  m_btnStay.Create("", WS_CHILD | WS_VISIBLE, RECT{220, 198, 220 + 68, 198 + 26}, this, kIdStay);
  m_btnStay.m_imgNormal = PopupImage(kPngStayButton);

  SetupText(m_title, this, kIdTitle, RECT{99, 13, 219, 31}, 0, "幼圆", 225, 0xFFFFFF, true, "确定要退出吗?");
  // The body is wider than its 100 pixels of old: in the CJK face the first
  // line no longer fits in 100, and a fourth line would fall below the box,
  // losing "下载登录即得". At 150 it takes three lines and "3元话费" follows
  // the last one, as it was laid out; it gets the same right edge, so that
  // its last character does not wrap out of sight.
  SetupText(m_body, this, kIdBody, RECT{132, 77, 282, 147}, ES_MULTILINE, "宋体", 173, kBodyColor, false,
            "TARVO还有手机版哦,\n打电话更方便,\n下载登录即得");
  SetupText(m_offer, this, kIdOffer, RECT{205, 124, 282, 141}, ES_MULTILINE, "宋体", 173, kOfferColor, false,
            "3元话费");

  // The box always starts unticked: the choice is asked afresh every time.
  zqperson_write("showtip", "false");
  m_row = TListItem{0, ShowTipOn() ? m_checked : m_unchecked, "下次退出不再提醒"};
  UIList::CreateList(&m_list, this, RECT{7, 195, 127, 225}, kIdList);
  m_list.m_nItemHeight = 30;
  m_list.m_nSelectedExtra = 0;
  m_list.m_nSelected = -1;
  m_list.m_nCount = 1;
  m_list.m_clrBack = kPanel;

  const POINT at = CentreOverMain(kWidth, kHeight);
  SetWindowPos(nullptr, at.x, at.y, kWidth, kHeight, SWP_NOZORDER);
  // The list takes the focus (keys and the wheel go to it); returning 0
  // keeps it there.
  m_list.SetFocus();
  return 0;
}

void UIQuit::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, kPanel);
  if (auto back = PopupImage(kPngQuitBack)) dc.DrawImage(*back, 0, 0);
}

LRESULT UIQuit::OnDrawItem(WPARAM wParam, LPARAM) {
  auto* item = reinterpret_cast<TDrawItem*>(wParam);
  if (item == nullptr || item->hdc == nullptr || item->index != 0) return 0;
  platform::DC& dc = *item->hdc;
  const int top = item->rc.top;
  if (m_row.icon) dc.DrawImage(*m_row.icon, 2, top + 6);
  dc.SelectFont(m_rowFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBodyColor);
  RECT text{19, top + 9, 119, top + 22};
  dc.DrawText(m_row.text, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  return 1;
}

LRESULT UIQuit::OnListClick(WPARAM wParam, LPARAM lParam) {
  if (wParam != kIdList) return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
  if (!m_row.icon) return 0;
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (QuitBoxHit(p, m_row.icon->Width(), m_row.icon->Height())) ToggleShowTip();
  return 0;
}

void UIQuit::ToggleShowTip() {
  const bool on = !ShowTipOn();
  zqperson_write("showtip", on ? "true" : "false");
  m_row.icon = on ? m_checked : m_unchecked;
  m_list.Invalidate(1);
}

LRESULT UIQuit::OnWheel(WPARAM wParam, LPARAM lParam) { return m_list.SendMessage(WM_MOUSEWHEEL, wParam, lParam); }

void UIQuit::OnButton(UINT id) { EndDialog(id == kIdQuit ? IDQUIT : IDCANCEL); }
