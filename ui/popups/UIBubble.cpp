#include "ui/popups/UIBubble.h"

#include <cstdlib>
#include <cstring>

#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "service/UploadTasks.h"
#include "ui/popups/CornerStack.h"
#include "ui/popups/PopupArt.h"
#include "ui/popups/PopupCommon.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/host/MainWindowHost.h"

namespace {
constexpr UINT kIdClose = 10000, kIdDetail = 10008, kIdTitle = 10001, kIdContent = 10002, kIdRich = 12345;
constexpr RECT kDetailRect{231, 171, 293, 191};
constexpr RECT kDetailRepaint{243, 175, 293, 191};
constexpr int kTitleBand = 0xD78A3C;  // the stand-in background's band colour
constexpr int kBandHeight = 24;       // pixels of the background's header band
constexpr int kContentMargin = 16;    // pixels between the message area and the bubble's sides
constexpr int kContentTop = 44;
}  // namespace

BubbleLayout BubbleLayoutFor(const TPushMsg& msg, const RECT& work) {
  BubbleLayout l{};
  const int w = msg.width + 6, h = msg.height + 27;
  l.window = RECT{work.right - w, work.bottom - h, work.right, work.bottom};
  l.close = RECT{w - 32, 2, w - 2, 23};
  // The skin places both for a smaller bubble: the caption lies on the
  // header band, beside the close button, and the message takes the width
  // of this bubble down to above the detail button.
  l.title = RECT{12, 0, w - 36, kBandHeight};
  l.content = RECT{kContentMargin, kContentTop, w - kContentMargin, kDetailRect.top - 6};
  l.buttonText = msg.buttonText;
  if (l.buttonText.empty() && msg.showSeconds != 0) l.buttonText = "查看详情";
  l.showContentEdit = msg.kind != 3;
  l.showRichText = msg.kind == 3;
  // A button that would open nothing is not offered (the greeting names no
  // page); a pushed message's button still reports that it was read.
  l.showDetail = msg.kind == 3 ? !l.buttonText.empty() : !msg.target.empty();
  l.timerMs = msg.showSeconds > 0 ? static_cast<UINT>(msg.showSeconds) * 1000u : 0u;
  return l;
}

std::function<void()>& UIBubble::ClearNoticeQueueHook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void(const char*, const std::string&)>& UIBubble::TaskHook() {
  static std::function<void(const char*, const std::string&)> hook;
  return hook;
}

UIBubble::UIBubble() : UIDialog(kDialogPopupTemplate) {}

UIBubble::~UIBubble() { m_task.Stop(); }

void UIBubble::SetPageSize(int cx, int cy) {
  m_pageCx = cx;
  m_pageCy = cy;
}

const platform::ui::MessageMap* UIBubble::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&UIBubble::OnPaint>(WM_PAINT),
      platform::ui::OnMessage<&UIBubble::OnTimer>(WM_TIMER),
      platform::ui::OnMessage<&UIBubble::OnClick>(WM_LBUTTONDOWN),
      platform::ui::OnMessage<&UIBubble::OnHitTest>(WM_NCHITTEST),
      platform::ui::OnMessage<&UIBubble::OnCloseMessage>(WM_CLOSE),
      platform::ui::OnCommand<&UIBubble::OnCloseButton>(kIdClose),
      platform::ui::OnCommand<&UIBubble::OnDetailButton>(kIdDetail),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL UIBubble::OnInitDialog() {
  UIDialog::OnInitDialog();
  const BubbleLayout l = BubbleLayoutFor(m_msg, platform::ui::WorkArea());
  m_nWidth = l.window.Width();
  m_nHeight = l.window.Height();
  SetWindowText(m_msg.title);
  // At the corner, above a pop-up already there (the information pop-up).
  const POINT at = PlaceInCorner(m_hWnd, m_nWidth, m_nHeight);
  SetWindowPos(nullptr, at.x, at.y, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  m_btnClose.Create("", WS_CHILD | WS_VISIBLE, l.close, this, kIdClose);
  m_btnClose.m_imgNormal = PopupImage(kPngCloseButton);
  m_btnClose.SetTipText("关闭");

  TSkinElement title = gSkin[kSkin_UIBubbleshow_UIBubbletitle];
  title.DefText = m_msg.title;
  CreateSkinEdit(m_title, this, kIdTitle, title, 0, 1, WS_CHILD | WS_VISIBLE | ES_READONLY);
  m_title.SetEditColors(kTitleBand, title.fgCorlor);  // white caption on the background's title band
  m_title.MoveWindow(l.title);
  TSkinElement content = gSkin[kSkin_UIBubbleshow_UIBubbleshowcontext];
  content.DefText = m_msg.content;
  CreateSkinEdit(m_content, this, kIdContent, content, 0, 1, WS_CHILD | ES_READONLY | ES_MULTILINE);
  m_content.m_handCursor = 1;
  m_content.m_hwndClickTarget = m_hWnd;
  m_content.MoveWindow(l.content);

  m_rich.Create(WS_CHILD | ES_READONLY | ES_MULTILINE, RECT{20, 75, 290, 165}, this, kIdRich);
  CHARFORMAT cf;
  cf.yHeight = 196;
  cf.crTextColor = 0x4A4A4A;
  std::strncpy(cf.szFaceName, "宋体", sizeof cf.szFaceName - 1);
  m_rich.SetTextFormat(cf, true);
  m_rich.SetBackgroundColor(0xFAFAFA);

  m_btnDetail.Create(l.buttonText, WS_CHILD, kDetailRect, this, kIdDetail);
  m_btnDetail.m_colors = ButtonColors{0xFFFFFF, 0x0000FF, 0xB27300, 0xEB7A16, 0xEB7A16};
  m_btnDetail.m_imgNormal = PopupImage(kPngDetailButton);
  m_btnDetail.SetLogFont(PopupLogFont(-12, 400, "宋体"));

  m_content.ShowWindow(l.showContentEdit ? SW_SHOW : SW_HIDE);
  if (l.showRichText) {
    m_rich.SetWindowText(m_msg.content);
    m_rich.ShowWindow(SW_SHOW);
  }
  if (l.showDetail) m_btnDetail.ShowWindow(SW_SHOW);
  if (m_msg.kind == 3) InvalidateRect(&kDetailRepaint, 1);

  SetTimer(kBubbleTimer, l.timerMs);
  zqappcfg_read("pc_software_name", m_productName);
  return 1;
}

void UIBubble::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, 0xFAFAFA);
  if (auto back = PopupImage(kPngBubbleBack)) {
    dc.DrawImage(*back, 0, 0, rc.Width(), rc.Height(), 0, 0, back->Width(), back->Height());
  }
}

void UIBubble::RaiseMain() {
  if (!m_productName.empty()) ActivateWindow(m_productName);
}

void UIBubble::OnTimer(WPARAM id, LPARAM) {
  if (id != kBubbleTimer) return;
  KillTimer(kBubbleTimer);
  PostMessage(WM_CLOSE);
  RaiseMain();
}

void UIBubble::OnCloseButton(UINT) {
  // Closing by hand means "no more now": the notices still waiting go too.
  if (ClearNoticeQueueHook()) ClearNoticeQueueHook()();
  PostMessage(WM_CLOSE);
  RaiseMain();
}

void UIBubble::OnDetailButton(UINT) { Act(true); }

LRESULT UIBubble::OnClick(WPARAM, LPARAM) {
  Act(false);
  return 0;
}

void UIBubble::Act(bool detailButton) {
  if (m_msg.targetType == "in") {
    // A link the program could not read leaves an empty or broken target:
    // it names no page, and nothing opens.
    int action = 0;
    if (gMainHost != nullptr && PageActionOf(m_msg.target, &action)) gMainHost->OpenPage(action);
  } else if (!m_msg.target.empty()) {
    OpenInBrowser(m_msg.target);
  }
  if (detailButton && m_msg.kind == 3) {
    // This bubble's message was read: a later push has replaced the last
    // pushed message by now when it came while this bubble was up.
    std::string input = PushReadFeedbackInput(m_msg.pushId);
    if (TaskHook()) TaskHook()("PushReadFeedback", input);
    else m_task.Start(nullptr, "PushReadFeedback", std::move(input));  // nobody waits for its answer
  }
}

void UIBubble::OnCloseMessage() { DestroyWindow(); }
