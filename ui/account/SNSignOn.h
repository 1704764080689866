// The daily sign-on page ("玩赚生活"): a user with a bound mobile number signs
// on once a day through "checkinSignOn" and earns call credit. The day of the
// last sign-on is kept in person.ini (key "signon", the day number mToday);
// once today's sign-on is done the button shows its signed picture. After a
// sign-on the page offers to share the bonus in a small web pop-up, and it
// lists a news row that opens the operator's news pop-up.
//
// Sign-on state of a day, per user (person.ini):
//   not signed  --[press, answer 0 or 1]-->  signed (picture, person.ini = today)
//   LoadSignOnState (every sign-in) re-reads it: signed shows the picture,
//   not signed runs the hover timer (126, 1000 ms) that follows the cursor
//   over the button until an answer 0 or 1 stops it.
#pragma once

#include "service/ZQmobrv.h"
#include "ui/account/MenuRows.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"

#include <functional>
#include <memory>
#include <vector>

inline constexpr UINT_PTR TIMER_SIGNON_HOVER = 126;

class SNSignOn : public UIScene {
public:
    SNSignOn();
    ~SNSignOn() override;

    // Called by the main window after each sign-in.
    void LoadSignOnState();

    // Asks the main panel to refresh its sign-on button after a sign-on;
    // set by whoever builds the main panel (nothing until then).
    static std::function<void()>& UpdateSignOnIconHook();

    bool SignedShown() const { return m_signedShown; }
    bool HoverTimerRunning() const { return m_hoverTimer; }
    const std::vector<TMenuRow>& Rows() const { return m_rows; }
    UIButton& SignOnButton() { return m_sign; }
    UIListCtrl& NewsList() { return m_list; }
    // The share pop-up while its window exists, else null.
    CWnd* SharePopup() const;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnShowWindow(WPARAM, LPARAM);
    void OnTimer(WPARAM, LPARAM);
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    void OnListClick(WPARAM, LPARAM);
    void OnBack();
    void OnSignOnButton();
    void OnTaskResult(WPARAM, LPARAM);
    LRESULT OnDrawItem(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void ShowSigned();
    void StopHoverTimer();
    void OpenShare();

    UIButton m_title;
    UIButton m_back;
    UIButton m_sign;
    UIListCtrl m_list;
    std::vector<TMenuRow> m_rows;
    MenuRowLook m_look;
    std::shared_ptr<platform::Image> m_arrow;  // PNG 288
    std::unique_ptr<CWnd> m_share;             // the share pop-up (WebPopupHook.h)
    bool m_hoverTimer = false;                 // timer 126 is running
    bool m_hoverWanted = false;                // not signed on today: timer 126 runs while the page is shown
    bool m_signedShown = false;                // the button shows today's signed picture
    ZQmobrv m_task;                            // "checkinSignOn", results to this page
};
