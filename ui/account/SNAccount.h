// The account page, "我的账户" (page 3009): account number, balance, credits,
// bound mobile and VIP state, the bind buttons, the recharge and credits
// links, and a short settings list whose first row switches the caller-ID
// display on and off ("OpenShowNum" / "CloseShowNum"). Every show asks for
// the balance; the answer refreshes the page and is passed to the main panel.
// A show after a switch whose answer was lost also asks where the caller-ID
// display stands ("QueryShowNum").
#pragma once

#include "service/ZQmobrv.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Font;
class Image;
}

// One settings row.
struct TAccountRow {
    int id = 0;                                // fixed identity 0-4
    std::string text;                          // GBK
    std::shared_ptr<platform::Image> picture;  // right-hand picture
};

class SNAccount : public UIScene {
public:
    SNAccount();
    ~SNAccount() override;

    BOOL OnInitDialog() override;

    // Texts and visibility from the global values.
    void UpdateAccountInfo();
    // The caller-ID row's picture from mShowNumStatus.
    void UpdateShowNum();
    // Bind-QQ or QQ-member button from mIsQQVip.
    void UpdateQQVIP();
    // The caller-ID row clicked: asks, then starts the switch task.
    void OnShowNumClicked();
    // The QQ sign-in web pop-up (through account::QQBindPopup).
    void OpenQQBindPopup();

    // Command ids.
    enum : UINT {
        kAccountId = 10000, kMobile = 10001, kVip = 10003, kRecharge = 10006, kBindMobile = 10010,
        kBindEmail = 10012, kBindQQ = 10013, kQQMember = 10014, kBindSina = 10015, kBindRenRen = 10016,
        kCreditsLink = 10018, kCredits = 10019, kBalance = 10022, kBack = 10023, kList = 10024, kTitle = 10025,
    };

    // For tests and the main window.
    const std::vector<TAccountRow>& Rows() const { return m_rows; }
    UIListCtrl& List() { return m_list; }
    CWnd& Control(UINT id);
    ZQmobrv& ShowNumTask() { return m_showNumTask; }
    ZQmobrv& BalanceTask() { return m_balanceTask; }
    // True while the caller-ID switch's last answer was lost and no answer
    // since has said where it stands.
    bool ShowNumUnsure() const { return m_showNumUnsure; }

protected:
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);
    void OnCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The caller-ID row's picture, when that row exists.
    void SetShowNumPicture(bool on);

    UIButton m_title, m_back, m_bindMobile, m_bindEmail, m_bindQQ, m_bindSina, m_bindRenRen, m_vip, m_creditsLink,
        m_recharge, m_qqMember;
    UIEdit m_accountId, m_mobile, m_balance, m_credits;
    UIListCtrl m_list;
    std::vector<TAccountRow> m_rows;
    ZQmobrv m_showNumTask; // "OpenShowNum", "CloseShowNum"
    ZQmobrv m_showNumQuery; // "QueryShowNum", after a switch whose answer was lost
    // A switch's answer was lost: where the caller-ID display stands is
    // asked again at the page's next showing, until an answer says.
    bool m_showNumUnsure = false;
    ZQmobrv m_balanceTask; // "Balance"
    std::shared_ptr<platform::Image> m_arrow, m_switchOff, m_switchOn, m_backArrow;
    std::shared_ptr<platform::Image> m_bg1, m_bg2;  // the skin element account's two pictures
    std::shared_ptr<platform::Font> m_font;         // row font
};

extern SNAccount* gSNAccount;
