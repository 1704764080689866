// The free-call countdown: a small tool window at the main window's
// top-right corner counting down from 29:59 once a second. At 0:00 it tells
// the window its owner named (the main panel) with WM_COUNTDOWN_END and
// closes itself.
#pragma once

#include "platform/ui/WinTypes.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"

// One tick of the countdown: the seconds go down, and at :00 (with minutes
// left) become 59 as the minutes go down. True when both have reached 0.
bool ThirtCountTick(int& minutes, int& seconds);

inline constexpr UINT_PTR kThirtCountTimer = 127;  // 1000 ms

class UIThirtCount : public UIDialog {
public:
    UIThirtCount();

    // The window told of the end (the main panel); none by default.
    void SetNotifyWindow(HWND hwnd) { m_notify = hwnd; }

    int m_minutes = 29;   // minutes left
    int m_seconds = 59;   // seconds left
    UIButton m_btnTime;   // 10000, "剩%02d分%02d秒倒"
    UIButton m_btnLabel;  // 10001

protected:
    BOOL OnInitDialog() override;
    void OnTimer(WPARAM, LPARAM);
    void OnPaint();
    void OnCloseMessage();  // a closed countdown is gone, not hidden
  // The countdown is smaller than a dialog's least size: it keeps its own.
  void OnWindowPosChanging(WPARAM, LPARAM) {}
    DECLARE_MESSAGE_MAP()

private:
    HWND m_notify = nullptr;  // receives WM_COUNTDOWN_END
};
