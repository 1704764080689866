// The main window: its pages, page actions, pop-ups and window messages.
// The sign-in flow and the session's server tasks are in UIMainSession.cpp.

#include "ui/main/window/UIMain.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Region.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "service/ZQmobrv.h"
#include "src/sip/ZQDetect.h"
#include "src/sip/zqphone.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIWeb.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/MainRules.h"
#include "ui/main/window/MainTimers.h"
#include "ui/main/window/MainTray.h"
#include "ui/main/signin/SNLogin.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/PhoneWiring.h"
#include "ui/main/window/StoreTroubleNotice.h"
#include "ui/popups/CornerStack.h"
#include "ui/popups/UIMsgbox.h"


#include <cstdlib>
#include <cstring>

using namespace platform::ui;

UIMain* gUIMain = nullptr;

UIMainHooks& MainHooks()
{
    static UIMainHooks hooks;
    return hooks;
}

namespace {

// The main panel is not a page of the table: it stands above them all.
constexpr int kScenePanel = -100;

// Asked when a link leads to the sign-in page while an account is signed in.
constexpr char kSignOutFirstText[] = "您已登录,要退出当前账号重新登录吗?";

void ShowStrip(UIWeb* strip, bool show)
{
    if (strip != nullptr)
        strip->Show(show);
}

} // namespace

bool& UIMain::WebViewsEnabled()
{
    static bool enabled = true;
    return enabled;
}

bool& UIMain::WireScreensAtStart()
{
    static bool wire = true;
    return wire;
}

const MessageMap* UIMain::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&UIMain::OnClose>(WM_CLOSE),
        OnMessage<&UIMain::OnPaint>(WM_PAINT),
        OnMessage<&UIMain::OnTimer>(WM_TIMER),
        OnMessage<&UIMain::OnMove>(WM_MOVE),
        OnMessage<&UIMain::OnShowWindow>(WM_SHOWWINDOW),
        OnCommandRange<&UIMain::OnTitleButton>(kIdMainClose, kIdMainHelp),
        OnMessage<&UIMain::OnTrayNotify>(WM_TRAY_NOTIFY),
        OnMessage<&UIMain::OnTaskResult>(WM_TASK_RESULT),
        OnMessage<&UIMain::OnVpsRegistered>(WM_VPS_REGISTERED),
        OnMessage<&UIMain::OnDetectResult>(WM_DETECT_RESULT),
        OnMessage<&UIMain::OnWebComplete>(WM_UI_WEBCOMPLETE),
        OnMessage<&UIMain::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&UIMain::OnFocusSignIn>(kMsgFocusSignIn),
        OnMessage<&UIMain::DestroyRetiredPages>(kMsgDestroyRetiredPages),
        OnMessage<&UIMain::OnStoreTrouble>(kMsgStoreTrouble),
        OnMessage<&UIMain::OnLinkTrouble>(kMsgLinkTrouble),
        OnMessage<&UIMain::OnCopyData>(WM_COPYDATA),
    };
    static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
    return &kMap;
}

UIMain::UIMain() : UIDialog(kDialogPopupTemplate)
{
    m_nWidth = gSkin[kSkin_uimain_windowsize].Width > 0 ? gSkin[kSkin_uimain_windowsize].Width : 320;
    m_nHeight = gSkin[kSkin_uimain_windowsize].Higth > 0 ? gSkin[kSkin_uimain_windowsize].Higth : 676;
    m_detect = std::make_unique<ZQDetect>();
    m_tray = std::make_unique<MainTray>();
    m_timers = std::make_unique<MainTimers>();
    gUIMain = this;
    gMainHost = this;
}

UIMain::~UIMain()
{
    // The phone's event thread calls into this window's hooks: stop it
    // reaching them before they are taken down.
    zqphone_stop_events();
    // Workers first: none may post to a window that is going.
    if (m_hWnd != nullptr) {
        ListenForStoreTrouble(nullptr);
        ListenForDesktopOpenFailure(nullptr);
        UIWeb::SetShellOpen(nullptr);
    }
    m_linkNote.reset();
    m_detect.reset();
    m_tasks.clear();
    // No hook may reach this window once it starts going.
    UnwireScreens();
    // Pages and pop-ups go before the window that holds them; the wiring's
    // pop-ups (owned by pages) before the pages.
    m_wired.reset();
    m_timers->SetLinks({});
    m_adStrip.reset();
    while (!m_retiredPages.empty())
        m_retiredPages.pop_back();
    while (!m_sessionPages.empty())
        m_sessionPages.pop_back();
    while (!m_owned.empty())
        m_owned.pop_back();
    if (m_hWnd != nullptr)
        DestroyWindow();
    if (gUIMain == this)
        gUIMain = nullptr;
    if (gMainHost == static_cast<MainWindowHost*>(this))
        gMainHost = nullptr;
}

BOOL UIMain::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetWindowText(gValue.mSoftwareName);
    // Before the pages: the sign-in page opens the login store.
    ListenForStoreTrouble(m_hWnd);
    // A link the desktop could not open is told in the same row of boxes.
    const HWND mainWindow = m_hWnd;
    ListenForDesktopOpenFailure([mainWindow](const std::string& text) {
        ::PostMessage(mainWindow, kMsgLinkTrouble, 0, 0, platform::ui::MakeTextPayload(text));
    });
    // A web page's link for a new window goes the same way, told when it fails.
    UIWeb::SetShellOpen([](const std::string& address) { return OpenInBrowser(address); });
    CreateSkinButton(m_close, this, gSkin[kSkin_uimain_uiclose], kIdMainClose, 1);
    CreateSkinButton(m_mini, this, gSkin[kSkin_uimain_uimini], kIdMainMini, 1);
    CreateSkinButton(m_menu, this, gSkin[kSkin_uimain_menu], kIdMainMenu, 1);
    CreateSkinButton(m_help, this, gSkin[kSkin_uimain_help], kIdMainHelp, 1);
    if (WebViewsEnabled()) {
        m_adStrip = std::make_unique<UIWeb>();
        const std::string first = gValue.mOfficialWeb + kNewUserAdvertPage;
        // Hidden until signed in: the browser is made when the strip first
        // loads a page or shows, not at start.
        m_adStrip->CreateDeferred(m_hWnd, gSkin[kSkin_uimain_bottomadver].rect, kIdMainAdStrip, first);
        m_adStrip->RegisterWindow(m_hWnd);
    }
    // The window's own timers are its MainTimers' from the start; the wiring
    // adds what they reach on the other screens.
    m_timers->GetLinks().owner = m_hWnd;
    m_timers->GetLinks().strip = m_adStrip.get();
    CreatePages();
    if (WireScreensAtStart())
        WireScreens();
    if (MainHooks().addTrayIcon)
        MainHooks().addTrayIcon(*this);
    ShowScene(SCENE_LOGIN);
    WirePhoneScreens(this);
    ReadSystemValues();
    StartStartupTasks();
    const int x = GetSystemMetrics(SM_CXSCREEN) - m_nWidth - 160;
    SetWindowPos(nullptr, x > 0 ? x : 0, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return 1;
}

void UIMain::SetCornerRegion()
{
    // The main window keeps its square corners: a plain rectangle.
    RECT rc;
    GetClientRect(&rc);
    const platform::Region region(rc);
    ::SetWindowRgn(m_hWnd, &region, 1);
}

// ---- pages ---------------------------------------------------------------

void UIMain::ShowScene(int id)
{
    // The pages of an account need its session: with none running (a box
    // answered after a sign-out made under it) the sign-in page shows
    // instead. The sign-in page never comes over a running session, where
    // it would refuse to sign in and do nothing (OpenPage asks first).
    const bool signedIn = gValue.mLoginState == "loginOK";
    if (!signedIn && id != SCENE_SYSSETTING)
        id = SCENE_LOGIN;
    else if (signedIn && id == SCENE_LOGIN)
        return;
    CWnd* panel = Scene(kScenePanel);
    CWnd* login = Scene(SCENE_LOGIN);
    if (panel != nullptr && panel->m_hWnd != nullptr)
        panel->ShowWindow(SW_SHOW);
    if (m_menu.m_hWnd != nullptr)
        m_menu.ShowWindow(SW_SHOW);
    if (m_help.m_hWnd != nullptr)
        m_help.ShowWindow(SW_SHOW);
    for (auto& [sceneId, page] : m_scenes)
        if (sceneId != kScenePanel && page->m_hWnd != nullptr)
            page->ShowWindow(SW_HIDE);

    if (MainHooks().tipBarScene)
        MainHooks().tipBarScene(id);

    const int tab = SceneTab(id);
    if (tab == kTabNone) {
        if (panel != nullptr && panel->m_hWnd != nullptr)
            panel->ShowWindow(SW_HIDE);
        m_menu.ShowWindow(SW_HIDE);
        m_help.ShowWindow(SW_HIDE);
        if (login != nullptr && login->m_hWnd != nullptr) {
            login->ShowWindow(SW_SHOW);
            // The page's focus is its account box (the page itself holds no
            // keyboard focus); before the window is on screen the focus is
            // given when it shows (OnShowWindow).
            if (::IsWindowVisible(m_hWnd) && gSNLogin != nullptr)
                gSNLogin->FocusForm();
        }
        if (gSNLogin != nullptr) {
            // Back to their normal look (a press may have left them hovered).
            gSNLogin->m_login.Invalidate(1);
            gSNLogin->m_cancel.Invalidate(1);
        }
    } else if (tab >= 0) {
        if (gSNMain != nullptr && gSNMain->m_hWnd != nullptr)
            gSNMain->Refresh(tab);
        if (CWnd* page = Scene(id); page != nullptr && page->m_hWnd != nullptr) {
            page->ShowWindow(SW_SHOW);
            page->SetFocus();
        }
    }

    if (id == SCENE_HISTORY || id == SCENE_PHONE || id == SCENE_CONTACT || id == SCENE_RECALL ||
        id == SCENE_ACCOUNTCENTER) {
        m_adPage = id;
        m_timers->SetAdvertPage(id);
    }
    if (id == SCENE_HISTORY || id == SCENE_CONTACT)
        m_wheelPage = id;
    else if (id == SCENE_ACCOUNT)
        m_wheelPage = SCENE_ACCOUNTCENTER; // forwards no wheel messages
}

void UIMain::OpenPage(int action)
{
    const PageActionPlan plan = PlanPageAction(action);
    switch (plan.kind) {
    case PageActionPlan::kShowScene:
        // A link to the sign-in page (a notice, a bubble, a second start)
        // while an account is signed in: the user is asked whether to sign
        // out first.
        if (plan.arg == SCENE_LOGIN && gValue.mLoginState == "loginOK") {
            if (UIMsgbox::Show(4, kSignOutFirstText) == IDYES && gValue.mLoginState == "loginOK")
                Logout(true);
            break;
        }
        ShowScene(plan.arg);
        break;
    case PageActionPlan::kPressRecharge:
        if (gSNMain != nullptr && gSNMain->m_hWnd != nullptr)
            gSNMain->SendMessage(WM_PRESS_RECHARGE, 0, 0);
        break;
    case PageActionPlan::kWeb:
        OpenOperatorPage(plan.page);
        break;
    case PageActionPlan::kQQService:
        OpenChatLink(gValue.mQQServiceLink);
        break;
    case PageActionPlan::kLogout:
        Logout(true);
        break;
    case PageActionPlan::kDialog:
        OpenDialog(plan.page.c_str());
        break;
    case PageActionPlan::kInfoPopup:
        if (MainHooks().showInfoPopup)
            MainHooks().showInfoPopup(*this);
        KillTimer(kTimerInfoPopup);
        break;
    case PageActionPlan::kQuit:
        Quit();
        break;
    }
}

void UIMain::OpenDialog(const char* className)
{
    if (className == nullptr)
        return;
    const std::string name = className;
    if (name == "UIBubble") {
        OpenUIBubble(gValue.mSysNotice.Get());
        return;
    }
    auto* dialog = dynamic_cast<UIDialog*>(Popup(name));
    if (dialog == nullptr)
        return;
    if (name == "UIUpdate") {
        if (dialog->DoModal() == IDOK) {
            zqsyscfg_write("update", "none");
            Quit();
        }
        return;
    }
    if (dialog->m_hWnd != nullptr) {
        dialog->ShowWindow(SW_RESTORE);
        return;
    }
    if (name == "UIRegister") {
        dialog->SetPageSize(560, 380);
        char path[1024];
        std::snprintf(path, sizeof path,
                      "/registerForMobileForClient2.act?invitedflag=%s&invitedby=%s&inviteway=%s&psystem=mini&cversion=%s",
                      gValue.mInvitedFlag.c_str(), gValue.mInvitedBy.c_str(), gValue.mInvitedWay.c_str(),
                      gValue.mVersion.c_str());
        dialog->SetUrl(gValue.mOfficialWeb + path);
    }
    if (!dialog->Create(kDialogPopupTemplate, this))
        return;
    dialog->ShowWindow(SW_RESTORE);
    m_popupWindows.push_back(dialog->m_hWnd);
}

void UIMain::OpenUIBubble(const TPushMsg& msg)
{
    if (MainHooks().openBubble)
        MainHooks().openBubble(msg);
}

void UIMain::UpdateTrayIcon()
{
    if (MainHooks().updateTrayIcon)
        MainHooks().updateTrayIcon(*this);
}

void UIMain::OnOK()
{
    PassKeyToPage(IDOK);
}

void UIMain::OnCancel()
{
    PassKeyToPage(IDCANCEL);
}

void UIMain::PassKeyToPage(UINT command)
{
    // Enter or Escape in a page's box arrives here: the page shown acts on
    // it (the main panel above the pages has nothing to do with it). A page
    // that hands the command back up finds this one busy.
    static bool passing = false;
    if (passing)
        return;
    for (auto& [sceneId, page] : m_scenes) {
        if (sceneId != kScenePanel && page->m_hWnd != nullptr && ::IsWindowVisible(page->m_hWnd)) {
            passing = true;
            page->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
            passing = false;
            return;
        }
    }
}

CWnd* UIMain::Scene(int id) const
{
    auto it = m_scenes.find(id);
    return it == m_scenes.end() ? nullptr : it->second;
}

CWnd* UIMain::Popup(const std::string& className) const
{
    auto it = m_popups.find(className);
    return it == m_popups.end() ? nullptr : it->second;
}

void UIMain::AddScene(int id, std::unique_ptr<CWnd> page)
{
    m_scenes[id] = page.get();
    m_owned.push_back(std::move(page));
}

void UIMain::AddPopup(const std::string& className, std::unique_ptr<CWnd> popup)
{
    m_popups[className] = popup.get();
    m_owned.push_back(std::move(popup));
}

// ---- window messages -----------------------------------------------------

void UIMain::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& skin = gSkin[kSkin_uimain];
    const auto& image = gValue.mLoginState == "loginOK" ? skin.bgImage : skin.bgImage2;
    if (image && image->Ok())
        dc.DrawImage(*image, 0, 0);
}

void UIMain::OnTimer(WPARAM id, LPARAM)
{
    if (MainHooks().onTimer) {
        MainHooks().onTimer(*this, static_cast<UINT_PTR>(id));
        return;
    }
    if (id == kTimerBubble) {
        // Until the timers are plugged in, the queued bubbles (the greeting,
        // the sign-on reminder) are shown here, one per turn.
        KillTimer(kTimerBubble);
        if (m_bubbles.empty())
            return;
        const TPushMsg msg = m_bubbles.front();
        m_bubbles.pop_front();
        OpenUIBubble(msg);
        if (!m_bubbles.empty())
            SetTimer(kTimerBubble, kBubbleGapMs);
    }
}

void UIMain::OnMove(WPARAM, LPARAM)
{
    RECT rc;
    GetWindowRect(&rc);
    if (MainHooks().tipBarMove)
        MainHooks().tipBarMove(TipBarRect(rc));
    if (MainHooks().moveSidePopups)
        MainHooks().moveSidePopups(rc);
    // During a call the corner pop-ups keep off the window wherever it goes.
    if (gSNPhone != nullptr && gSNPhone->CallUnderWay())
        KeepCornerClearOf(rc);
}

RECT UIMain::TipBarRect(const RECT& main)
{
    // Under the main panel's tabs, one pixel in from the left edge.
    return RECT{main.left + 1, main.top + 149, main.left + 1 + 319, main.top + 149 + 20};
}

void UIMain::OnShowWindow(WPARAM show, LPARAM)
{
    // Shown on the sign-in page: the window comes to the front with the
    // keyboard in the account box, once it is on screen.
    if (show && gValue.mLoginState != "loginOK")
        PostMessage(kMsgFocusSignIn);
    // After the focus: the box comes up above the window.
    if (show && !m_storeTrouble.empty())
        PostMessage(kMsgStoreTrouble);
    if (!show) {
        m_tipBarWasVisible = MainHooks().tipBarVisible && MainHooks().tipBarVisible();
        if (MainHooks().tipBarShow)
            MainHooks().tipBarShow(false);
    } else if (MainHooks().tipBarMainShown && MainHooks().tipBarMainShown()) {
        // A call status that came while the window sat in the tray shows now.
    } else if (m_tipBarWasVisible && MainHooks().tipBarShow) {
        MainHooks().tipBarShow(true);
    }
}

LRESULT UIMain::OnStoreTrouble(WPARAM wParam, LPARAM)
{
    if (*MessageText(wParam))
        m_storeTrouble.push_back(MessageText(wParam));
    // A box shown before the window is on screen would open beneath it; one
    // box at a time, the next once the user has read the one before. While a
    // call is up the boxes wait (the call panel tells what concerns the call):
    // a box would take the click meant for the hang-up button. The panel
    // posts this message again when the call is over.
    if (!::IsWindowVisible(m_hWnd) || m_showingStoreTrouble || zqphone_state >= 2)
        return 0;
    m_showingStoreTrouble = true;
    while (!m_storeTrouble.empty()) {
        const std::string text = m_storeTrouble.front();
        m_storeTrouble.erase(m_storeTrouble.begin());
        UIMsgbox::Show(0, text);
    }
    m_showingStoreTrouble = false;
    // The keyboard back in the sign-in form, which the box kept from it.
    if (gValue.mLoginState != "loginOK")
        PostMessage(kMsgFocusSignIn);
    return 0;
}

LRESULT UIMain::OnLinkTrouble(WPARAM wParam, LPARAM lParam)
{
    if (gSNPhone == nullptr || !gSNPhone->CallUnderWay())
        return OnStoreTrouble(wParam, lParam);
    // A modal box over the call panel would take the click meant for the
    // hang-up button: the note stands beside the window and waits for nobody.
    RECT main;
    GetWindowRect(&main);
    m_linkNote = UIMsgbox::ShowNote(MessageText(wParam), this, main);
    return 0;
}

LRESULT UIMain::OnFocusSignIn(WPARAM, LPARAM)
{
    CWnd* login = Scene(SCENE_LOGIN);
    if (login == nullptr || login->m_hWnd == nullptr || !::IsWindowVisible(login->m_hWnd))
        return 0;
    // A message box waiting for its answer stays in front of the window.
    if (UIMsgbox* box = UIMsgbox::Current(); box != nullptr && box->m_hWnd != nullptr) {
        ::SetForegroundWindow(box->m_hWnd);
        return 0;
    }
    ::SetForegroundWindow(m_hWnd);
    if (gSNLogin != nullptr)
        gSNLogin->FocusForm();
    return 0;
}

LRESULT UIMain::OnMouseWheel(WPARAM, LPARAM)
{
    if (m_wheelPage == SCENE_HISTORY || m_wheelPage == SCENE_CONTACT)
        if (CWnd* page = Scene(m_wheelPage); page != nullptr && page->m_hWnd != nullptr)
            page->SetFocus();
    return 0;
}

void UIMain::OnTitleButton(UINT id)
{
    switch (id) {
    case kIdMainHelp:
        OpenOperatorPage("/about/khbz.htm");
        break;
    case kIdMainClose:
        PostMessage(WM_CLOSE);
        break;
    case kIdMainMini:
        // The window lives on in the tray; the tip bar hides with it (and
        // comes back with it), the side pop-ups hide too.
        ShowWindow(SW_HIDE);
        if (MainHooks().hideSidePopups)
            MainHooks().hideSidePopups();
        break;
    case kIdMainMenu:
        if (MainHooks().showMainMenu)
            MainHooks().showMainMenu(*this);
        break;
    default:
        break;
    }
}

LRESULT UIMain::OnCopyData(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (record != nullptr && record->lpData != nullptr && record->cbData > 0) {
        std::string text(static_cast<const char*>(record->lpData), record->cbData);
        if (auto nul = text.find('\0'); nul != std::string::npos)
            text.resize(nul);
        int action = 0;
        // A link from a second start acts only for a signed-in user, and only
        // when it names a page.
        if (gValue.mLoginState == "loginOK" && PageActionOf(ParseInlineLink(text), &action))
            OpenPage(action);
    }
    return DefWindowProc(WM_COPYDATA, wParam, lParam);
}

LRESULT UIMain::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (MainHooks().trayNotify)
        MainHooks().trayNotify(*this, wParam, lParam);
    return 0;
}

LRESULT UIMain::OnWebComplete(WPARAM, LPARAM)
{
    if (gValue.mLoginState == "loginOK" && m_adStrip) {
        ShowStrip(m_adStrip.get(), true);
        Invalidate(1);
    }
    return 0;
}

// ---- the phone layer ------------------------------------------------------

void zqphone_callback(int event, int code, const char* text)
{
    zqlog_write("zqphone_callback:state=%d, event=%d, code=%d, something=%s", zqphone_state.load(), event, code,
                text ? text : "");
    // Straight to the dial pad: DeliverPhoneEvent is safe on this thread and
    // posts the event to the dial pad's window, in order.
    SNPhone::DeliverPhoneEvent(event, code, text);
    if (MainHooks().phoneEvent)
        MainHooks().phoneEvent(event, code, text ? text : "");
}
