// The tip bar under the main window's panel: one short tip at a time (a
// call status while the main window is hidden, an offer to sync phone
// contacts, a web link), chosen by the page the main window shows; call
// statuses rotate every three seconds; a click acts on the tip. One bar,
// owned by the main window, reached through gSNFloat.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/WinTypes.h"
#include "ui/popups/FloatTips.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"

inline constexpr UINT kFloatTemplate = 258;
inline constexpr UINT_PTR kFloatTimer = 110;  // 3000 ms, call-status rotation

class SNFloat : public UIDialog {
public:
    SNFloat();
    ~SNFloat() override;

    // Queues a tip. A sync tip that comes while the bar shows nothing is
    // chosen for the page now up (the count may come after the page).
    void AddTip(const TFloatTip& tip);
    // The main window shows page id: it becomes the scene word; choose and
    // show a tip.
    void SetScene(int page);
    // The dial page queued a call status for page id (1000 or 3011): choose
    // for that page, leaving the scene word to the page the main window shows.
    void ShowCallTip(int page);
    // The main window came back on screen: a tip chosen while it was hidden
    // shows now (a call status for its three seconds). False when none waited.
    bool MainWindowShown();
    // Signing out: hide, empty the queue, start over.
    void Reset();
    // The dial page shows a call: its status tip goes.
    void RemoveCallTip();

    const FloatTipQueue& Queue() const { return m_queue; }

    // Seams for tests; empty: the contact store's row count and the modal
    // contact prompt.
    static std::function<int()>& ContactRowsHook();
    static std::function<int(const std::string& text)>& ContactPromptHook();

    UIButton m_btnText;   // 10000
    UIButton m_btnClose;  // 10001

protected:
    BOOL OnInitDialog() override;
    void OnTimer(WPARAM, LPARAM);
    void OnTextButton(UINT);
    void OnCloseButton(UINT);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Apply(const FloatChoice& choice);
    void TipDone();
    void ActOnContactTip();
    void ActOnWebTip();

    FloatTipQueue m_queue;
    bool m_acting = false;  // a click on the tip is being acted on (a prompt may be up)
    bool m_waiting = false; // a tip was chosen while the main window was hidden
    bool m_waitingTimer = false; // ... and its three seconds start when it shows
};

extern SNFloat* gSNFloat;
