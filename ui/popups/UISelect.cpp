/*
 * Shows two caption buttons and a close button over a fixed 206×107 picture, centred over the main
 * window. OnInitDialog creates and styles the buttons. The message map sends all three command ids
 * to OnButton, which ends the modal run with the code for the button pressed.
 */
#include "ui/popups/UISelect.h"

#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/PopupArt.h"
#include "ui/popups/PopupCommon.h"

namespace {
constexpr int kWidth = 206, kHeight = 107;  // pixels
constexpr UINT kIdClose = 10000, kIdFirst = 10001, kIdSecond = 10002;
constexpr int kChoiceFill = 0xFEF9F3;
}  // namespace

UISelect::UISelect(CWnd* owner, std::string first, std::string second)
    : UIDialog(kDialogPopupTemplate, owner), m_first(std::move(first)), m_second(std::move(second)) {
  m_nWidth = kWidth;
  m_nHeight = kHeight;
}

const platform::ui::MessageMap* UISelect::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&UISelect::OnPaint>(WM_PAINT),
      platform::ui::OnCommandRange<&UISelect::OnButton>(kIdClose, kIdSecond),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL UISelect::OnInitDialog() {
  UIDialog::OnInitDialog();
  const LOGFONT font = PopupLogFont(-14, 500, "宋体");
  // Each entry holds references, so the loop below creates and styles the member buttons
  // themselves, each with its own caption and id.
  struct Choice {
    UIButton& button;
    const std::string& text;
    RECT rc;
    UINT id;
  } choices[] = {{m_btnFirst, m_first, RECT{50, 27, 190, 47}, kIdFirst},
                 {m_btnSecond, m_second, RECT{50, 50, 190, 70}, kIdSecond}};
  for (Choice& c : choices) {
    c.button.Create(c.text, WS_CHILD | WS_VISIBLE, c.rc, this, c.id);
    c.button.m_clrFill = kChoiceFill;
    c.button.m_format = 0x24;
    c.button.SetLogFont(font);
  }
  // The close button is 96×30 pixels at (57,75) and is drawn from its image rather than from a
  // caption.
  m_btnClose.Create("", WS_CHILD | WS_VISIBLE, RECT{57, 75, 57 + 96, 75 + 30}, this, kIdClose);
  m_btnClose.m_imgNormal = PopupImage(kPngCancelButton);
  m_btnClose.SetTipText("关闭");
  const POINT at = CentreOverMain(kWidth, kHeight);
  SetWindowPos(nullptr, at.x, at.y, kWidth, kHeight, SWP_NOZORDER);
  // Runs after SetWindowPos, once the window has its final position and size.
  SetCornerRegion();
  return 1;
}

void UISelect::SetCornerRegion() { ApplyPopupCorners(*this); }

void UISelect::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, kChoiceFill);
  if (auto back = PopupImage(kPngSelectBack)) dc.DrawImage(*back, 0, 0);
}

// The range 10000–10002 in the message map brings the close button here as well. The close button
// and any id other than the two choices end the run with IDCANCEL.
void UISelect::OnButton(UINT id) {
  if (id == kIdFirst) EndDialog(IDFIRSTCHOICE);
  else if (id == kIdSecond) EndDialog(IDSECONDCHOICE);
  else EndDialog(IDCANCEL);
}
