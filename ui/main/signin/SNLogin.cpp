#include "ui/main/signin/SNLogin.h"

#include "ui/account/WebAddresses.h"

#include "app/AddressForLog.h"
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "store/md5.h"
#include "store/zqlogininfo.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIWeb.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMain.h"

#include <cstdio>

using namespace platform::ui;

SNLogin* gSNLogin = nullptr;

namespace {

std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool IsState(const char* state)
{
    return gValue.mLoginState == state;
}

void Show(CWnd& wnd, bool show)
{
    if (wnd.m_hWnd != nullptr)
        wnd.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

} // namespace

bool& SNLogin::FirstShow()
{
    static bool first = true;
    return first;
}

const MessageMap* SNLogin::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNLogin::OnDestroy>(WM_DESTROY),
        OnMessage<&SNLogin::OnPaint>(WM_PAINT),
        OnMessage<&SNLogin::OnShow>(WM_SHOWWINDOW),
        OnMessage<&SNLogin::OnLButtonDown>(WM_LBUTTONDOWN),
        OnMessage<&SNLogin::OnCommand>(WM_COMMAND),
        OnMessage<&SNLogin::OnAutoLogin>(WM_AUTO_LOGIN),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNLogin::SNLogin()
{
    gSNLogin = this;
}

SNLogin::~SNLogin()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    if (gSNLogin == this)
        gSNLogin = nullptr;
}

BOOL SNLogin::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_login].rect);
    CreateSkinCombo(m_account, this, gSkin[kSkin_login_account], kIdLoginAccount);
    CreateSkinEdit(m_password, this, kIdLoginPassword, gSkin[kSkin_login_password], 1, 0, 0);
    // The page picture draws the fields' frames; the text sits inside its
    // frame, and a click anywhere on the frame focuses the box.
    const RECT pw = gSkin[kSkin_login_password].rect;
    m_password.MoveWindow(pw.left + 12, pw.top + 4, pw.Width() - 24, pw.Height() - 8);
    m_password.CoverBox(DrawnFieldBox(pw));
    CreateSkinButton(m_register, this, gSkin[kSkin_login_registeruid], kIdLoginRegister, 1);
    CreateSkinButton(m_findPassword, this, gSkin[kSkin_login_findpassword], kIdLoginFindPassword, 1);
    CreateSkinButton(m_remember, this, gSkin[kSkin_login_remerberpassword], kIdLoginAccount, 1);
    CreateSkinButton(m_autoLogin, this, gSkin[kSkin_login_autologin], kIdLoginPassword, 1);
    CreateSkinButton(m_login, this, gSkin[kSkin_login_login], kIdLoginButton, 1);
    CreateSkinButton(m_cancel, this, gSkin[kSkin_login_cancellogin], kIdLoginCancel, 1);
    CreateSkinButton(m_qq, this, gSkin[kSkin_login_qqlogin], kIdLoginQQ, 1);
    CreateSkinButton(m_renren, this, gSkin[kSkin_login_renrenlogin], kIdLoginRenRen, 1);
    CreateSkinButton(m_sina, this, gSkin[kSkin_login_sinalogin], kIdLoginSina, 1);
    CreateSkinButton(m_newFriend, this, gSkin[kSkin_login_newfriend], kIdLoginNewFriend, 1);
    CreateSkinPicture(m_busy, this, gSkin[kSkin_login_logingif], kIdLoginBusy);
    CreateSkinButton(m_present, this, gSkin[kSkin_login_presentminutes], kIdLoginPresent, 1);
    // Tab walks the form in reading order: the two boxes, then these
    // (Space and Enter press the one it reached). The banner does nothing
    // and the cancel button has the busy panel's Escape.
    for (UIButton* b : {&m_autoLogin, &m_findPassword, &m_login, &m_register, &m_qq, &m_renren, &m_sina, &m_present})
        b->ModifyStyle(0, WS_TABSTOP);
    m_remember.ShowWindow(SW_HIDE);
    m_cancel.ShowWindow(SW_HIDE);
    zqlogininfo_open(GetDocumentsPath(gValue.mDataFolder));
    m_busyBackground = gSkin[kSkin_login_login].bgImage2;
    ApplyBrandSwitches();
    return 1;
}

void SNLogin::OnDestroy()
{
    zqlogininfo_close();
    DefWindowProc(WM_DESTROY, 0, 0);
}

void SNLogin::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& page = gSkin[kSkin_login];
    if (page.bgImage && page.bgImage->Ok())
        dc.DrawImage(*page.bgImage, 0, 0);
    if (IsState("logining") && m_busyBackground && m_busyBackground->Ok())
        dc.DrawImage(*m_busyBackground, 0, 0);
}

void SNLogin::OnShow(WPARAM show, LPARAM lParam)
{
    m_bShow = static_cast<int>(show); // what UIScene's own handler keeps
    (void)lParam;
    if (!show)
        return;
    LoadSavedLogins(0);
    if (FirstShow()) {
        FirstShow() = false;
        // A remembered password that cannot be had now (the secret store is
        // locked or gone) leaves the form to the user rather than asking.
        if (m_autoLogin.GetCheck() && !m_password.GetWindowText().empty())
            PostMessage(WM_AUTO_LOGIN);
        else
            SetPanelMode(kLoginPanelForm);
    }
}

void SNLogin::OnLButtonDown(WPARAM, LPARAM lParam)
{
    // A press on the account box's drawn frame, beside the box itself, is
    // a press on the box: the caret goes there, as in the password box.
    const RECT frame = DrawnFieldBox(gSkin[kSkin_login_account].rect);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom && m_account.m_hWnd != nullptr &&
        m_account.IsWindowVisible() && m_account.IsWindowEnabled()) {
        m_account.SetFocus();
        return;
    }
    // A press elsewhere on the page drags the main window.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam);
}

void SNLogin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const HWND from = reinterpret_cast<HWND>(lParam);
    // Enter, handed down by the main window, signs in; Escape cancels a
    // running sign-in.
    if (id == IDOK && from == nullptr) {
        OnOK();
        return;
    }
    if (id == IDCANCEL && from == nullptr) {
        OnCancel();
        return;
    }
    // The account box and the remember box share 10007, the password box and
    // the auto-login box 10006: the sender's window tells them apart.
    if (id == kIdLoginAccount && code == CBN_SELCHANGE && from == m_account.m_hWnd) {
        LoadSavedLogins(m_account.GetCurSel());
        return;
    }
    if (id == kIdLoginAccount && code == CBN_EDITCHANGE && from == m_account.m_hWnd) {
        OnAccountEdited();
        return;
    }
    if (code != BN_CLICKED || from == m_account.m_hWnd || from == m_password.m_hWnd)
        return;
    if (id >= kIdLoginButton && id <= kIdLoginPresent)
        OnButtonClicked(id);
}

LRESULT SNLogin::OnAutoLogin()
{
    DoLogin();
    return 0;
}

void SNLogin::FocusForm()
{
    if (m_account.m_hWnd != nullptr)
        m_account.SetFocus();
}

void SNLogin::FocusPasswordToRetype()
{
    if (m_password.m_hWnd == nullptr)
        return;
    m_password.SetFocus();
    m_password.SetSel(0, -1);
}

void SNLogin::OnOK()
{
    if (IsState("normal"))
        DoLogin();
}

void SNLogin::OnCancel()
{
    if (IsState("logining") && gUIMain != nullptr)
        gUIMain->LoginCancel();
}

void SNLogin::OnAccountEdited()
{
    const std::string typed = Trim(m_account.GetWindowText());
    // A saved password belongs to its account: typed for another, it would
    // be sent for that one.
    if (!m_passwordOf.empty() && typed != m_passwordOf) {
        m_passwordOf.clear();
        m_password.SetWindowText("");
    }
    // So do the saved login's switches and a web sign-in's hand-over: an
    // account typed over them starts as a fresh form does, and its password
    // is kept only when the user ticks 自动登录 for it.
    if (!m_switchesOf.empty() && typed != m_switchesOf) {
        m_switchesOf.clear();
        gValue.mWebLogin = 0;
        m_remember.SetCheck(0);
        m_autoLogin.SetCheck(0);
        m_remember.Invalidate(1);
        m_autoLogin.Invalidate(1);
    }
}

void SNLogin::LoadSavedLogins(int index)
{
    m_passwordOf.clear();
    m_switchesOf.clear();
    // The form shows a saved login now, not what a web sign-in handed over.
    gValue.mWebLogin = 0;
    m_account.ResetContent();
    m_account.SetWindowText("");
    m_password.SetWindowText("");
    m_remember.SetCheck(0);
    m_autoLogin.SetCheck(0);
    m_remember.Invalidate(1);
    m_autoLogin.Invalidate(1);
    std::vector<TLoginInfo> rows;
    zqlogininfo_query(&rows, logininfo_sql::kLoad);
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    for (const TLoginInfo& row : rows)
        m_account.AddString(row.account);
    m_account.SetCurSel(index);
    m_account.SetWindowText(rows[index].account);
    const TLoginInfo& row = rows[index];
    if (row.rememberPW == "true") {
        // The file's or the desktop's secret store's.
        const std::string password = zqlogininfo_password(row);
        m_password.SetWindowText(password);
        if (!password.empty())
            m_passwordOf = Trim(row.account);
    }
    m_remember.SetCheck(row.rememberPW == "true");
    m_autoLogin.SetCheck(row.autologin == "true");
    m_switchesOf = Trim(row.account);
    m_remember.Invalidate(1);
    m_autoLogin.Invalidate(1);
}

void SNLogin::SetLoginForm(const std::string& account, const std::string& password, bool remember, bool autoLogin,
                           bool signInNow)
{
    m_passwordOf.clear();
    m_account.SetWindowText(account);
    m_password.SetWindowText(password);
    m_passwordOf = password.empty() ? std::string() : Trim(account);
    m_switchesOf = Trim(account);
    m_remember.SetCheck(remember);
    m_autoLogin.SetCheck(autoLogin);
    m_remember.Invalidate(1);
    m_autoLogin.Invalidate(1);
    if (signInNow)
        PostMessage(WM_AUTO_LOGIN);
}

void SNLogin::DoLogin()
{
    // Only the sign-in form signs in: never over a sign-in under way or a
    // running session.
    if (!IsState("normal"))
        return;
    const std::string account = Trim(m_account.GetWindowText());
    if (account.empty()) {
        UIMsgbox::Show(0, "请输入UID/手机号/邮箱账号");
        return;
    }
    m_account.SetWindowText(account);
    const std::string password = m_password.GetWindowText();
    if (password.empty()) {
        UIMsgbox::Show(0, "请输入您的密码");
        return;
    }
    const std::string type = GetAccountType(account);
    if (type == "email") {
        gValue.mAccountType = "email";
        gValue.mEmail.Set(account);
    } else if (type == "mobile") {
        gValue.mAccountType = "mobile";
        gValue.mMobile.Set(account);
    } else if (type == "number") {
        gValue.mAccountType = "uid";
        gValue.mUid.Set(account);
    } else {
        UIMsgbox::Show(0, "账号输入错误!");
        return;
    }
    gValue.mPassword = password;
    gValue.mPasswordMd5 = Md5Hex(password);
    gValue.mSessionKey = SessionKeyOf(gValue.mPasswordMd5);
    if (gUIMain != nullptr)
        gUIMain->LoginStart();
}

void SNLogin::OpenWebLogin(int provider)
{
    static constexpr BindService kServices[] = {BindService::QQ, BindService::RenRen, BindService::Sina};
    static constexpr const char* kTitles[] = {"使用QQ登录", "使用人人账号登录", "使用新浪微博账号登录"};
    gValue.mUid.Set({});
    const std::string address = BindPageAddress(kServices[provider]);
    if (MainHooks().openWebLoginPopup)
        MainHooks().openWebLoginPopup(*this, provider, address, kTitles[provider]);
    // The address carries the session key: no value of its query is logged.
    zqlog_write("%s", AddressForLog(address).c_str());
}

void SNLogin::OnButtonClicked(UINT id)
{
    const HWND from = reinterpret_cast<HWND>(GetCurrentMessage() ? GetCurrentMessage()->lParam : 0);
    if (id == kIdLoginSina) {
        OpenWebLogin(2);
    } else if (id == kIdLoginRenRen) {
        OpenWebLogin(1);
    } else if (id == kIdLoginQQ) {
        OpenWebLogin(0);
    } else if (id == kIdLoginButton) {
        DoLogin();
    } else if (id == kIdLoginCancel) {
        if (IsState("logining") && gUIMain != nullptr)
            gUIMain->LoginCancel();
    } else if (id == kIdLoginRegister || id == kIdLoginPresent) {
        if (gUIMain != nullptr)
            gUIMain->OpenDialog("UIRegister");
    } else if (id == kIdLoginFindPassword) {
        OpenOperatorPage("/findpassword");
    } else if (id == kIdLoginPassword && (from == nullptr || from == m_autoLogin.m_hWnd)) {
        m_autoLogin.SetCheck(!m_autoLogin.GetCheck());
        if (m_autoLogin.GetCheck()) {
            m_remember.SetCheck(1);
            m_remember.Invalidate(1);
        }
        m_autoLogin.Invalidate(1);
    } else if (id == kIdLoginAccount && (from == nullptr || from == m_remember.m_hWnd)) {
        m_remember.SetCheck(!m_remember.GetCheck());
        if (!m_remember.GetCheck()) {
            m_autoLogin.SetCheck(0);
            m_autoLogin.Invalidate(1);
        }
        m_remember.Invalidate(1);
    }
}

void SNLogin::SetPanelMode(int mode)
{
    if (mode == kLoginPanelForm) {
        for (CWnd* w : std::initializer_list<CWnd*>{&m_account, &m_password, &m_autoLogin, &m_login, &m_register,
                                                     &m_findPassword, &m_present, &m_newFriend, &m_qq, &m_renren,
                                                     &m_sina})
            Show(*w, true);
        Show(m_remember, false);
        Show(m_cancel, false);
        Show(m_busy, false);
        m_account.EnableWindow(1);
        m_password.EnableWindow(1);
        m_busy.UnLoad();
        Invalidate(1);
    } else if (mode == kLoginPanelBusy) {
        // All three web sign-ins go with the form: one started while "Login"
        // runs would hand over an account that the running sign-in refuses.
        for (CWnd* w : std::initializer_list<CWnd*>{&m_remember, &m_autoLogin, &m_login, &m_register,
                                                     &m_findPassword, &m_present, &m_newFriend, &m_qq, &m_renren,
                                                     &m_sina})
            Show(*w, false);
        Show(m_cancel, true);
        Show(m_busy, true);
        Show(m_account, true);
        Show(m_password, true);
        m_account.EnableWindow(0);
        m_password.EnableWindow(0);
        if (m_busy.LoadGif(244))
            m_busy.Draw();
        if (CWnd* parent = GetParent()) {
            parent->Invalidate(1);
            parent->UpdateWindow();
        }
        Invalidate(1);
        if (m_cancel.m_hWnd != nullptr)
            m_cancel.SetFocus();
    } else {
        return;
    }
    m_panelMode = mode;
    ApplyBrandSwitches();
}

void SNLogin::ApplyBrandSwitches()
{
    if (gValue.pc_register != "1")
        Show(m_register, false);
    if (gValue.pc_register_other != "1") {
        Show(m_qq, false);
        Show(m_renren, false);
        Show(m_sina, false);
    }
}

void SNLogin::SaveLoginInfo()
{
    TLoginInfo row;
    row.account = Trim(m_account.GetWindowText());
    row.password = m_password.GetWindowText();
    row.rememberPW = m_remember.GetCheck() ? "true" : "false";
    row.autologin = m_autoLogin.GetCheck() ? "true" : "false";
    zqperson_write("autologin", row.autologin == "true" ? "true" : "false");
    // A web sign-in's hand-over is remembered only for the account it handed
    // over (a failed one leaves the flag set until the form changes).
    if (gValue.mWebLogin && row.account == m_switchesOf)
        row.rememberPW = "true";
    gValue.mWebLogin = 0;
    zqlogininfo_save(row);
}

void LoginByWeb(const std::string& account, const std::string& password, const std::string&)
{
    // A hand-over counts only on the sign-in form: while signing in it would
    // rewrite the form and the saved login, while signed in start a sign-in
    // over the running session.
    if (gValue.mLoginState != "normal")
        return;
    gValue.mWebLogin = 1;
    if (gSNLogin != nullptr)
        gSNLogin->SetLoginForm(account, password, false, false, true);
}
