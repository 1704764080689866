// The screens connected: every hook that one screen left for another, set to
// the page or pop-up that the main window made for it. Each hook looks its
// page up when it runs (a page may be missing in a reduced window), so a hook
// whose page is not there does nothing.

#include "ui/main/window/UIMainWiring.h"

#include "app/ZQValue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WinStyles.h"
#include "src/sip/zqphone.h"
#include "ui/account/AccountSeams.h"
#include "ui/popups/FloatTips.h"
#include "ui/account/SNAccountCenter.h"
#include "ui/popups/SNFloat.h"
#include "ui/account/SNSignOn.h"
#include "ui/popups/UIAdvert.h"
#include "ui/popups/UIBubble.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/popups/UIGetBalanceOne.h"
#include "ui/popups/UIQuit.h"
#include "ui/popups/UISelect.h"
#include "ui/popups/UIThirtCount.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/contacts/ListHooks.h"
#include "ui/main/window/MainMenus.h"
#include "ui/main/window/MainTimers.h"
#include "ui/main/window/MainTray.h"
#include "ui/main/contacts/SNContact.h"
#include "ui/main/contacts/SNHistory.h"
#include "ui/main/contacts/SNInsert.h"
#include "ui/main/signin/SNLogin.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/settings/SNSysSetting.h"
#include "ui/main/window/UIMain.h"
#include "ui/main/signin/UIRegister.h"

#include <array>

// The pop-ups the wiring makes on the pages' behalf; they go with the window.
struct UIMainWired {
    std::array<std::unique_ptr<UIBubbleTemplate>, 3> webLogin; // QQ 0, RenRen 1, Sina Weibo 2
    std::unique_ptr<UIBubbleTemplate> qqBind;                  // the account page's QQ binding
    std::unique_ptr<UIThirtCount> countdown;                   // the main panel's free-call countdown
};

namespace {

// Web sign-in and QQ binding pop-ups: page size, pixels.
constexpr int kWebLoginWidth = 511;
constexpr int kWebLoginHeight = 356;
// The template the web sign-in pop-ups are created from.
constexpr UINT kWebLoginTemplate = 102;
// The account centre's row that carries the sign-on badge.
constexpr int kSignOnRow = 1;

bool Alive(const CWnd* w)
{
    return w != nullptr && w->m_hWnd != nullptr;
}

void CentreOnWorkArea(CWnd& w)
{
    RECT rc;
    w.GetWindowRect(&rc);
    const POINT at = account::CentreInWorkArea(rc, platform::ui::WorkArea());
    w.MoveWindow(at.x, at.y, rc.right - rc.left, rc.bottom - rc.top);
}

// A web pop-up that closes (not hides) on its close button, its page at the
// top of the window, created from template 102 with parent as parent.
bool OpenWebPopup(UIBubbleTemplate& popup, CWnd* parent, const std::string& address)
{
    popup.SetPageSize(kWebLoginWidth, kWebLoginHeight);
    popup.m_nTop = 0;
    popup.SetPage(address, "", false);
    return popup.Create(kWebLoginTemplate, parent) != 0;
}

} // namespace

std::unique_ptr<CWnd> MakeBubbleTemplatePopup(CWnd* parent, const WebPopupSpec& spec)
{
    auto popup = std::make_unique<UIBubbleTemplate>();
    popup->SetPageSize(spec.width, spec.height);
    popup->m_nTop = 0;
    // The request's two display options: the news layout and showing the
    // page before it completes. The frame stays, as the template's default.
    popup->m_bNews = spec.newsLayout ? 1 : 0;
    popup->m_bShowAtOnce = spec.secondOption ? 1 : 0;
    popup->SetPage(spec.address, "", false);
    if (!popup->Create(spec.templateId, parent))
        return nullptr;
    popup->ShowWindow(SW_HIDE);
    // Every page's web pop-up is the session's: the sign-out closes it.
    if (gUIMain != nullptr)
        gUIMain->m_popupWindows.push_back(popup->m_hWnd);
    return popup;
}

std::function<void(UISelect&)>& WiredSelectOpening()
{
    static std::function<void(UISelect&)> hook;
    return hook;
}

void UIMain::WireScreens()
{
    m_wired = std::make_shared<UIMainWired>();
    UIMainWired* wired = m_wired.get();
    UIMain& m = *this;
    UIMainHooks& h = MainHooks();

    // --- tray, menus, timers, advertisements ---
    h.addTrayIcon = [](UIMain& w) { w.Tray().Add(w.m_hWnd); };
    h.removeTrayIcon = [](UIMain& w) { w.Tray().Remove(); };
    h.updateTrayIcon = [](UIMain& w) { w.Tray().Update(); };
    h.trayNotify = [](UIMain& w, WPARAM id, LPARAM mouse) { w.Tray().OnNotify(id, mouse); };
    h.showMainMenu = [](UIMain& w) { ShowMainMenu(w.m_hWnd); };
    h.onTimer = [](UIMain& w, UINT_PTR id) { w.Timers().OnTimer(id); };
    h.showInfoPopup = [](UIMain& w) { w.Timers().ShowInfoPopupNow(); };
    // "GetAtvMnyStatus" marks the new-user reward as shown while its pop-up is open.
    h.rewardPopupOpen = [] { return UIGetBalanceOne::AnyOpen(); };
    h.logoutReset = [wired](UIMain& w) {
        // The panel's countdown and the account page's QQ binding go with
        // the pages that made them.
        for (auto* popup : {static_cast<CWnd*>(wired->countdown.get()), static_cast<CWnd*>(wired->qqBind.get())})
            if (Alive(popup))
                popup->DestroyWindow();
        w.Timers().StopForLogout();
        w.Timers().ResetAdverts();
        if (gSNFloat != nullptr)
            gSNFloat->Reset();
        // The panel's free-call balance and notice, and the sign-on page's
        // hover check, belong to the user who leaves.
        if (Alive(gSNMain)) {
            gSNMain->KillTimer(kTimerFreeCallBalance);
            gSNMain->KillTimer(kTimerFreeCallNotice);
        }
        if (CWnd* signOn = w.Scene(SCENE_SIGNON); Alive(signOn))
            signOn->KillTimer(TIMER_SIGNON_HOVER);
        // A notice bubble of the user who leaves does not outlive the session.
        if (auto* bubble = dynamic_cast<UIBubble*>(w.Popup("UIBubble")); bubble != nullptr && bubble->m_hWnd != nullptr)
            bubble->DestroyWindow();
    };

    MainTimers::Links links;
    links.owner = m_hWnd;
    links.strip = m_adStrip.get();
    links.trayUpdate = [&m] { m.Tray().Update(); };
    links.countdownEnded = [] {
        if (Alive(gSNMain))
            gSNMain->SendMessage(WM_COUNTDOWN_END, 0, 0);
    };
    links.restoreIconLayout = [] {
        if (Alive(gSNMain))
            gSNMain->RestoreIconLayout();
    };
    // The queue of bubbles is the window's; each one shown starts the wait
    // for the next.
    links.takeQueuedBubble = [&m](TPushMsg& out) {
        if (m.m_bubbles.empty())
            return false;
        out = m.m_bubbles.front();
        m.m_bubbles.pop_front();
        if (!m.m_bubbles.empty())
            m.Timers().StartSessionTimer(kTimerBubble, kBubbleGapMs);
        return true;
    };
    links.bubbleShowing = [&m] {
        auto* bubble = dynamic_cast<UIBubble*>(m.Popup("UIBubble"));
        return bubble != nullptr && bubble->m_hWnd != nullptr && bubble->IsWindowVisible();
    };
    // The call, not the panel: the call-state panel may stay in call mode
    // after the call (it ended while the phone was unregistered, or the
    // layout was toggled before the panel went back).
    links.callUp = [] { return zqphone_state >= 2 || (Alive(gSNPhone) && gSNPhone->CallUnderWay()); };
    m_timers->SetLinks(std::move(links));

    MainMenuLinks& menu = GetMainMenuLinks();
    menu.restoreMainWindow = [&m] {
        m.ShowWindow(SW_RESTORE);
        ::SetForegroundWindow(m.m_hWnd);
    };
    menu.newContact = [] {
        if (Alive(gSNInsert))
            gSNInsert->AddContact(TContact{});
        else if (gUIMain != nullptr)
            gUIMain->ShowScene(SCENE_INSERT);
    };
    menu.contactDownloadRunning = [&m] { return m.m_downloadingContact; };
    menu.checkContactByUser = [&m] {
        m.m_checkContactAsked = true;
        m.StartTask("CheckContact");
    };
    UIRegister::SignInHook() = [](const std::string& account, const std::string& password) {
        if (gSNLogin != nullptr)
            gSNLogin->SetLoginForm(account, password, true, true, true);
    };
    SNSysSetting::AdvertTopmostHook() = [&m](bool topmost) {
        if (CWnd* info = m.Popup("UIAdvert"); Alive(info))
            ::SetWindowPos(info->m_hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    };

    // --- lists, contacts ---
    h.reloadHistory = [&m] {
        if (auto* history = dynamic_cast<SNHistory*>(m.Scene(SCENE_HISTORY)); Alive(history))
            history->Refresh();
    };
    h.reloadContacts = [] {
        if (Alive(gSNContact))
            gSNContact->Refresh();
    };
    gListHooks().addContactFromHistory = [](const THistory& row) {
        if (Alive(gSNInsert))
            gSNInsert->AddFromHistory(row);
    };
    gListHooks().editContactFromHistory = [](const THistory& row) {
        if (Alive(gSNInsert))
            gSNInsert->EditFromHistory(row);
    };
    ContactHooks::ChooseNumber() = [&m](const std::string& first, const std::string& second) {
        UISelect select(&m, first, second);
        if (WiredSelectOpening())
            WiredSelectOpening()(select);
        return select.DoModal();
    };

    // --- account pages ---
    account::MainPanelWindow() = [] { return Alive(gSNMain) ? gSNMain->m_hWnd : HWND{}; };
    account::QQBindPopup() = [wired](CWnd* parent, const std::string& address) {
        auto& popup = wired->qqBind;
        if (popup && Alive(popup.get())) {
            popup->ShowWindow(SW_RESTORE);
            return;
        }
        popup = std::make_unique<UIBubbleTemplate>();
        if (!OpenWebPopup(*popup, parent, address)) {
            popup.reset();
            return;
        }
        CentreOnWorkArea(*popup);
        popup->ShowWindow(SW_RESTORE);
        if (gUIMain != nullptr)
            gUIMain->m_popupWindows.push_back(popup->m_hWnd);
    };
    h.loadSignOnState = [&m] {
        if (auto* signOn = dynamic_cast<SNSignOn*>(m.Scene(SCENE_SIGNON)); Alive(signOn))
            signOn->LoadSignOnState();
    };
    h.setSignOnBadge = [](bool badge) {
        if (Alive(gSNAccountCenter))
            gSNAccountCenter->SetRowBadge(kSignOnRow, badge);
    };
    SNSignOn::UpdateSignOnIconHook() = [] {
        if (Alive(gSNMain))
            gSNMain->UpdateSignOnIcon();
    };
    SetWebPopupMaker(MakeBubbleTemplatePopup);

    // --- tip bar, bubbles, pop-ups ---
    h.tipBarScene = [](int id) {
        if (Alive(gSNFloat))
            gSNFloat->SetScene(id);
    };
    h.tipBarSay = [](int kind, const std::string& text) {
        if (gSNFloat != nullptr)
            gSNFloat->AddTip(TFloatTip{text, kind});
    };
    h.tipBarShow = [](bool show) {
        if (Alive(gSNFloat))
            gSNFloat->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    };
    h.tipBarVisible = [] { return Alive(gSNFloat) && gSNFloat->IsWindowVisible(); };
    h.tipBarMainShown = [] { return Alive(gSNFloat) && gSNFloat->MainWindowShown(); };
    h.tipBarMove = [](const RECT& rc) {
        if (Alive(gSNFloat))
            gSNFloat->SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    };
    h.openBubble = [&m](const TPushMsg& msg) {
        auto* bubble = dynamic_cast<UIBubble*>(m.Popup("UIBubble"));
        if (bubble == nullptr)
            return;
        // One bubble at a time: a new message takes the place of the shown one.
        if (bubble->m_hWnd != nullptr)
            bubble->DestroyWindow();
        bubble->SetPushMsg(msg);
        if (!bubble->Create(kDialogPopupTemplate, &m))
            return;
        bubble->ShowWindow(SW_SHOWNOACTIVATE);
    };
    UIBubble::ClearNoticeQueueHook() = [&m] { m.m_bubbles.clear(); };
    h.runQuitDialog = [](UIMain& w) {
        UIQuit quit(&w);
        return quit.DoModal();
    };
    h.openWebLoginPopup = [wired](CWnd& page, int provider, const std::string& address, const std::string& title) {
        if (provider < 0 || provider >= static_cast<int>(wired->webLogin.size()))
            return;
        auto& popup = wired->webLogin[static_cast<size_t>(provider)];
        if (popup && Alive(popup.get()))
            return;
        popup = std::make_unique<UIBubbleTemplate>();
        if (!OpenWebPopup(*popup, &page, address)) {
            popup.reset();
            return;
        }
        popup->SetWindowText(title);
        CentreOnWorkArea(*popup);
        popup->ShowWindow(SW_RESTORE);
    };
    h.closeWebLoginPopups = [wired] {
        for (auto& popup : wired->webLogin)
            if (popup && Alive(popup.get()))
                popup->DestroyWindow();
    };
    UIBubbleTemplate::SignInHook() = LoginByWeb;
    h.createCountdownPopup = [wired](CWnd& panel) -> HWND {
        auto& countdown = wired->countdown;
        if (countdown && Alive(countdown.get()))
            countdown->DestroyWindow();
        countdown = std::make_unique<UIThirtCount>();
        countdown->SetNotifyWindow(panel.m_hWnd);
        if (!countdown->Create(kDialogPopupTemplate, &panel))
            return nullptr;
        countdown->ShowWindow(SW_HIDE); // shown while the pointer is on the panel's countdown
        return countdown->m_hWnd;
    };
    h.showCountdownPopup = [wired](bool show) {
        if (wired->countdown && Alive(wired->countdown.get()))
            wired->countdown->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    };
    // The countdown pop-up sits against the main window's right edge, level
    // with its top (where it was made).
    h.moveSidePopups = [wired](const RECT& main) {
        if (wired->countdown && Alive(wired->countdown.get()))
            wired->countdown->SetWindowPos(nullptr, main.right, main.top, 0, 0,
                                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    h.hideSidePopups = [wired] {
        if (wired->countdown && Alive(wired->countdown.get()))
            wired->countdown->ShowWindow(SW_HIDE);
    };

    m_screensWired = true;
}

void UIMain::UnwireScreens()
{
    if (!m_screensWired)
        return;
    m_screensWired = false;
    // Only the dial pad's own hooks stay: they are not this window's to take.
    UIMainHooks& h = MainHooks();
    UIMainHooks kept;
    kept.phoneEvent = std::move(h.phoneEvent);
    kept.refreshDialPad = std::move(h.refreshDialPad);
    kept.loadRecallHistory = std::move(h.loadRecallHistory);
    kept.setRecallKeypadHidden = std::move(h.setRecallKeypadHidden);
    h = std::move(kept);

    GetMainMenuLinks() = MainMenuLinks{};
    UIRegister::SignInHook() = nullptr;
    SNSysSetting::AdvertTopmostHook() = nullptr;
    gListHooks().addContactFromHistory = nullptr;
    gListHooks().editContactFromHistory = nullptr;
    ContactHooks::ChooseNumber() = nullptr;
    account::MainPanelWindow() = nullptr;
    account::QQBindPopup() = nullptr;
    SNSignOn::UpdateSignOnIconHook() = nullptr;
    SetWebPopupMaker(nullptr);
    UIBubble::ClearNoticeQueueHook() = nullptr;
    UIBubbleTemplate::SignInHook() = nullptr;
}
