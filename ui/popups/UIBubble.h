// The notification bubble: rises at the bottom-right corner of the work
// area with one message (a pushed message, a system notice, an offer) and
// closes itself after the message's seconds. Its detail button, and a click
// on the bubble or its text, perform the message's in-program page action or
// open its web address. The main window creates it modeless (SetPushMsg
// first) and owns it.
#pragma once

#include <functional>
#include <string>

#include "app/TPushMsg.h"
#include "platform/ui/DCTypes.h"
#include "service/ZQmobrv.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIRichEdit.h"

inline constexpr UINT_PTR kBubbleTimer = 128;  // show seconds x 1000 ms

// What a message makes of the bubble.
struct BubbleLayout {
    RECT window;             // screen rectangle: (width + 6) x (height + 27) at the work area's bottom right
    RECT close;              // close button 10000, client pixels
    RECT title;              // the caption on the background's 24-pixel header band, client pixels
    RECT content;            // the white message area, the bubble's width less 16 pixels each side
    std::string buttonText;  // detail button caption (GBK): "查看详情" when none was given and the bubble times out
    bool showContentEdit;    // the plain content edit
    bool showRichText;       // the rich-text content (pushed messages)
    bool showDetail;         // the detail button 10008
    UINT timerMs;            // timer 128
};
BubbleLayout BubbleLayoutFor(const TPushMsg& msg, const RECT& workArea);

class UIBubble : public UIDialog {
public:
    UIBubble();
    ~UIBubble() override;

    // Copies the message; before the window is created.
    void SetPushMsg(const TPushMsg& msg) { m_msg = msg; }
    const TPushMsg& PushMsg() const { return m_msg; }
    void SetPageSize(int cx, int cy) override;

    // The main window's queue of notices waiting for a bubble: the close
    // button empties it through this hook (set by the main window).
    static std::function<void()>& ClearNoticeQueueHook();
    // Where server tasks go, with their request data; tests record them.
    // Empty: the bubble's task object.
    static std::function<void(const char* task, const std::string& input)>& TaskHook();

    UIButton m_btnClose;    // 10000
    UIButton m_btnDetail;   // 10008
    UIEdit m_title;         // from the skin's UIBubbleshow/UIBubbletitle
    UIEdit m_content;       // UIBubbleshow/UIBubbleshowcontext
    UIRichEdit m_rich;      // 12345, pushed messages

protected:
    BOOL OnInitDialog() override;
    void OnTimer(WPARAM, LPARAM);
    void OnCloseButton(UINT);
    void OnDetailButton(UINT);
    LRESULT OnClick(WPARAM, LPARAM);
    LRESULT OnHitTest(WPARAM, LPARAM) { return HTCLIENT; }
    void OnCloseMessage();
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Act(bool detailButton);
    void RaiseMain();

    TPushMsg m_msg;             // the message shown
    std::string m_productName;  // main window caption, brand "pc_software_name"
    int m_pageCx = 0;           // pixels, stored only
    int m_pageCy = 0;
    ZQmobrv m_task;             // "PushReadFeedback"
};
