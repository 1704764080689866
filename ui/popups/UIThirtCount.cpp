/*
 * Runs a small countdown tool window. OnInitDialog places it at the main window's top-right
 * corner, builds two skinned text buttons and starts a one-second timer. Each WM_TIMER calls
 * ThirtCountTick on the shared minute and second fields and writes the result into the time
 * button. When the tick reports the end, the timer stops, the notify window is told synchronously,
 * and a posted WM_CLOSE destroys the window.
 */
#include "ui/popups/UIThirtCount.h"

#include <cstdio>

#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/MessageQueue.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"

namespace {
constexpr int kWidth = 100, kHeight = 40;  // pixels
constexpr UINT kIdTime = 10000, kIdLabel = 10001;
constexpr DWORD kExAppWindow = 0x00040000;  // WS_EX_APPWINDOW
}  // namespace

// Example: 1:00 becomes 0:59 through the else branch, and 0:01 becomes 0:00 and returns true. Once
// minutes reach zero only the seconds fall, so the last minute counts down second by second.
bool ThirtCountTick(int& minutes, int& seconds) {
  if (minutes <= 0 || seconds != 0) {
    --seconds;
  } else {
    seconds = 59;
    --minutes;
  }
  return minutes <= 0 && seconds <= 0;
}

UIThirtCount::UIThirtCount() : UIDialog(kDialogPopupTemplate) {
  m_nWidth = kWidth;
  m_nHeight = kHeight;
}

const platform::ui::MessageMap* UIThirtCount::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&UIThirtCount::OnPaint>(WM_PAINT),
      platform::ui::OnMessage<&UIThirtCount::OnTimer>(WM_TIMER),
      platform::ui::OnMessage<&UIThirtCount::OnCloseMessage>(WM_CLOSE),
      platform::ui::OnMessage<&UIThirtCount::OnWindowPosChanging>(WM_WINDOWPOSCHANGING),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL UIThirtCount::OnInitDialog() {
  UIDialog::OnInitDialog();
  ModifyStyleEx(kExAppWindow, WS_EX_TOOLWINDOW);  // out of the task bar
  int x = 0, y = 0;
  // Without a main window the countdown is placed at (0,0).
  if (CWnd* mainWindow = CreatedMainWindow()) {
    RECT main;
    mainWindow->GetWindowRect(&main);
    x = main.right;
    y = main.top;
  }
  SetWindowPos(nullptr, x, y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  m_minutes = 29;
  m_seconds = 59;
  const TSkinElement& time = gSkin[kSkin_UIThirtycount_UIThirtycounttimerefresh];
  const TSkinElement& label = gSkin[kSkin_UIThirtycount_UIThirtycounttimerefresh2];
  const LOGFONT font = SkinLogFont(time);
  m_btnTime.Create(time.DefText, WS_CHILD | WS_VISIBLE, time.rect, this, kIdTime);
  m_btnLabel.Create(label.DefText, WS_CHILD | WS_VISIBLE, label.rect, this, kIdLabel);
  for (UIButton* b : {&m_btnTime, &m_btnLabel}) {
    b->SetLogFont(font);
    b->m_handCursor = 0;
    b->m_colors.normal = b->m_colors.hover = b->m_colors.pressed = 0xFFFFFF;
  }
  SetTimer(kThirtCountTimer, 1000);
  return 1;
}

void UIThirtCount::OnTimer(WPARAM id, LPARAM) {
  if (id != kThirtCountTimer) return;
  // The text shows the values after the tick, so the first second after start reads 29:58 rather
  // than 29:59.
  const bool ended = ThirtCountTick(m_minutes, m_seconds);
  char text[64];
  std::snprintf(text, sizeof text, "剩%02d分%02d秒倒", m_minutes, m_seconds);
  m_btnTime.SetWindowText(text);
  m_btnTime.Invalidate(1);
  if (ended) {
    KillTimer(kThirtCountTimer);
    // SendMessage returns only after the notified window has handled the end, and only then is the
    // close queued.
    if (m_notify != nullptr) ::SendMessage(m_notify, WM_COUNTDOWN_END, 0, 0);
    PostMessage(WM_CLOSE);
  }
}

void UIThirtCount::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, 0xF67C2F);  // the accent blue the background starts with
  const TSkinElement& group = gSkin[kSkin_UIThirtycount];
  if (group.bgImage && group.bgImage->Ok()) dc.DrawImage(*group.bgImage, 2, 0, kWidth, kHeight, 0, 0,
                                                          group.bgImage->Width(), group.bgImage->Height());
}

// Every WM_CLOSE, including the one posted at the end, destroys the window rather than ending a
// modal run.
void UIThirtCount::OnCloseMessage() { DestroyWindow(); }
