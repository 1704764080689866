// The main panel above every page once a user is signed in: the account,
// balance, membership and mobile-binding state, the daily sign-on and message
// buttons and the six tab buttons that switch the page below it. It owns the
// "Balance" task whose answers other pages direct to it, and the free-call
// countdown of a first sign-in with a bound mobile.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIPicture.h"
#include "ui/framework/UIScene.h"

#include <array>
#include <memory>

class ZQmobrv;

inline constexpr UINT kIdPanelHead = 10000;
inline constexpr UINT kIdPanelUid = 10001;
inline constexpr UINT kIdPanelIdCenter = 10002;
inline constexpr UINT kIdPanelBalance = 10003;
inline constexpr UINT kIdPanelTab0 = 10004;  // tabs 0-5: 10004-10009
inline constexpr UINT kIdPanelVip = 10010;
inline constexpr UINT kIdPanelBindMobile = 10011;
inline constexpr UINT kIdPanelMessage = 10015;
inline constexpr UINT kIdPanelCountdown = 10016;
inline constexpr UINT kIdPanelSignOn = 10017;
inline constexpr UINT kIdPanelCharge = 10018;

inline constexpr UINT_PTR kTimerFreeCallBalance = 132;
inline constexpr UINT_PTR kTimerFreeCallNotice = 124;
// Runs only while the countdown pop-up shows: it hides the pop-up once the
// pointer has left the countdown picture (500 ms).
inline constexpr UINT_PTR kTimerCountdownHover = 125;

class SNMain : public UIScene {
public:
    SNMain();
    ~SNMain() override;

    // The icons, balance and (tab >= 0) the current tab and the brand
    // switches; tab -1 only the account label.
    void Refresh(int tab);
    void UpdateVip();
    void UpdateSignOnIcon();
    void StartFreeCall();
    void StartCountdown();
    void RestoreIconLayout();
    // The current tab, -1 before the first Refresh with a tab.
    static int& CurrentTab();
    bool CountdownRunning() const { return m_countdownRunning; }

    UIButton m_head, m_uid, m_idCenter, m_balance, m_bindMobile, m_vip, m_message, m_signOn, m_charge;
    std::array<UIButton, 6> m_tabs;
    UIPicture m_countdown;

protected:
    BOOL OnInitDialog() override;

private:
    void OnPaint();
    void OnTimer(WPARAM id, LPARAM);
    void OnShow(WPARAM show, LPARAM);
    void OnLButtonDown(WPARAM, LPARAM);
    // The countdown picture reports the pointer (and the panel's own moves
    // come here too): the countdown pop-up shows while the pointer is on
    // the picture.
    void OnMouseMove(WPARAM, LPARAM);
    void FollowCountdownHover();
    bool PointerOnCountdown() const;
    void OnButtonClicked(UINT id);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnCountdownEnd();
    LRESULT OnPressRecharge();
    LRESULT OnAccountChanged();
    void ShowBalance();
    void SetIcon(UIButton& button, int skinId, bool second, const char* tip);

    std::unique_ptr<ZQmobrv> m_task;  // "Balance"
    HWND m_countdownPopup = nullptr;  // the countdown pop-up's window, once made
    bool m_countdownRunning = false;
    bool m_countdownPopupShown = false;  // shown for the pointer on the countdown picture
    DECLARE_MESSAGE_MAP()
};

extern SNMain* gSNMain;
