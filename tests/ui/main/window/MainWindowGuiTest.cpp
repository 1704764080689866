// The main window, the sign-in page and the main panel on a real display:
// which page shows, what page actions and second starts do, the sign-in
// form's checks and saved logins, sign-out, and the two pages rendered.
#include "tests/ui/main/SpineFixture.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Input.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Timers.h"
#include "src/sip/zqphone.h"
#include "store/md5.h"
#include "ui/main/window/MainRules.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/settings/SNNews.h"

#include <atomic>

using namespace platform::ui;

namespace {

using spinetest::PumpFor;
using spinetest::PumpUntil;

class MainWindowGui : public spinetest::SpineTest {
protected:
    void SendCopyData(const std::string& text)
    {
        COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        main->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }
    void TypeLogin(const std::string& account, const std::string& password)
    {
        gSNLogin->m_account.SetWindowText(account);
        gSNLogin->m_password.SetWindowText(password);
    }
};

TEST_F(MainWindowGui, ShowSceneShowsOnePageAndSelectsItsTab)
{
    std::vector<int> told;
    MainHooks().tipBarScene = [&](int id) { told.push_back(id); };
    auto& m = MakeMain();
    CWnd* news = nullptr;
    // Start: the sign-in page alone, without the menu and help buttons.
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_FALSE(Visible(gSNMain));
    EXPECT_FALSE(Visible(&m.m_menu));
    EXPECT_FALSE(Visible(&m.m_help));
    // No session: a page of an account shows the sign-in page instead, and
    // none of them is made.
    m.ShowScene(SCENE_PHONE);
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_EQ(gSNMain, nullptr);
    EXPECT_EQ(m.Scene(SCENE_PHONE), nullptr);

    SignedInPages(m);
    news = m.Scene(SCENE_WEB);
    m.ShowScene(SCENE_PHONE);
    EXPECT_TRUE(Visible(gSNMain));
    EXPECT_FALSE(Visible(gSNLogin));
    EXPECT_TRUE(Visible(&m.m_menu));
    EXPECT_TRUE(Visible(&m.m_help));
    EXPECT_EQ(SNMain::CurrentTab(), 0);
    EXPECT_TRUE(gSNMain->m_tabs[0].GetCheck());

    m.ShowScene(SCENE_HISTORY);
    EXPECT_EQ(SNMain::CurrentTab(), 1);
    EXPECT_FALSE(gSNMain->m_tabs[0].GetCheck());
    EXPECT_TRUE(gSNMain->m_tabs[1].GetCheck());
    EXPECT_EQ(m.m_wheelPage, SCENE_HISTORY);
    EXPECT_EQ(m.m_adPage, SCENE_HISTORY);

    m.ShowScene(SCENE_WEB);
    EXPECT_TRUE(Visible(news));
    EXPECT_EQ(SNMain::CurrentTab(), 3);

    // No page answers 3026: everything below the panel is hidden.
    m.ShowScene(3026);
    EXPECT_FALSE(Visible(news));
    EXPECT_TRUE(Visible(gSNMain));
    EXPECT_EQ(SNMain::CurrentTab(), 3);

    m.ShowScene(SCENE_ACCOUNT);
    EXPECT_EQ(m.m_wheelPage, SCENE_ACCOUNTCENTER);

    // The sign-in page never comes over a running session.
    m.ShowScene(SCENE_LOGIN);
    EXPECT_FALSE(Visible(gSNLogin));
    EXPECT_TRUE(Visible(m.Scene(SCENE_ACCOUNT)));

    gValue.mLoginState = "normal";
    m.ShowScene(SCENE_LOGIN);
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_FALSE(Visible(gSNMain));
    EXPECT_FALSE(Visible(&m.m_menu));
    EXPECT_FALSE(Visible(&m.m_help));
    EXPECT_EQ(told, (std::vector<int>{SCENE_LOGIN, SCENE_LOGIN, SCENE_PHONE, SCENE_HISTORY, SCENE_WEB, 3026,
                                      SCENE_ACCOUNT, SCENE_LOGIN}));
}

TEST_F(MainWindowGui, PageActionsOpenPagesOrTheBrowser)
{
    auto& m = SignedInPages(MakeMain());
    gValue.mQQServiceLink = "tencent://message/?uin=1&site=&menu=yes";
    m.OpenPage(3005);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/paycenter"), std::string::npos);
    EXPECT_EQ(opened[0].find(gValue.mOfficialWeb), 0u);
    m.OpenPage(4242); // unknown: the pay centre too
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].find("/paycenter"), std::string::npos);
    m.OpenPage(3019);
    EXPECT_NE(opened.back().find("/about/khbz.htm"), std::string::npos);
    m.OpenPage(3018);
    EXPECT_EQ(opened.back(), gValue.mQQServiceLink);
    m.OpenPage(3001); // the panel's recharge button
    EXPECT_NE(opened.back().find("/paycenter"), std::string::npos);
    EXPECT_EQ(opened.size(), 5u);

    m.OpenPage(1000);
    EXPECT_EQ(SNMain::CurrentTab(), 2);
    m.OpenPage(3009);
    EXPECT_EQ(SNMain::CurrentTab(), 4);
    // The title bar's help button opens the help centre.
    Click(m.m_help);
    EXPECT_NE(opened.back().find("/about/khbz.htm"), std::string::npos);
    EXPECT_EQ(opened.size(), 6u);
}

TEST_F(MainWindowGui, ASecondStartsLinkActsOnlyForASignedInUser)
{
    auto& m = MakeMain();
    const std::string link = "app://inline?param={\"page\":\"3005\"}";
    SendCopyData(link);
    EXPECT_TRUE(opened.empty());
    gValue.mLoginState = "logining";
    SendCopyData(link);
    EXPECT_TRUE(opened.empty());
    gValue.mLoginState = "loginOK";
    SendCopyData(link);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/paycenter"), std::string::npos);
    SendCopyData("http://example.invalid/not-inline");
    // The link with bytes after a NUL that the sender counted in.
    static constexpr char kWithTail[] = "app://inline?param={\"page\":\"3005\"}\0junk";
    SendCopyData(std::string(kWithTail, sizeof kWithTail - 1));
    EXPECT_EQ(opened.size(), 2u);
    (void)m;
}

TEST_F(MainWindowGui, ALinkToTheSignInPageAsksASignedInUserToSignOutFirst)
{
    auto& m = SignedInPages(MakeMain());
    m.ShowScene(SCENE_CONTACT);
    // "No": the session and the page shown stay.
    boxAnswer = IDNO;
    m.OpenPage(SCENE_LOGIN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "您已登录,要退出当前账号重新登录吗?");
    EXPECT_EQ(gValue.mLoginState, "loginOK");
    EXPECT_TRUE(Visible(m.Scene(SCENE_CONTACT)));
    EXPECT_FALSE(Visible(gSNLogin));
    // "Yes": signed out, on the sign-in page with its form.
    boxAnswer = IDYES;
    m.OpenPage(SCENE_LOGIN);
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    // Signed out, the link shows the sign-in page without asking.
    m.OpenPage(SCENE_LOGIN);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Visible(gSNLogin));
}

TEST_F(MainWindowGui, TheSignInFormChecksWhatWasTyped)
{
    auto& m = MakeMain();
    struct Case {
        const char* account;
        const char* password;
        const char* box; // "" when the sign-in starts
    } cases[] = {
        {"", "pw", "请输入UID/手机号/邮箱账号"},
        {"   ", "pw", "请输入UID/手机号/邮箱账号"},
        {"1001", "", "请输入您的密码"},
        {"abcdef", "pw", "账号输入错误!"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        TypeLogin(c.account, c.password);
        Click(gSNLogin->m_login);
        ASSERT_EQ(boxes.size(), 1u) << c.account;
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(m.loginStarts, 0);
    }
    boxes.clear();
    TypeLogin("  10001  ", " pw ");
    Click(gSNLogin->m_login);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(m.loginStarts, 1);
    EXPECT_EQ(gSNLogin->m_account.GetWindowText(), "10001");
    EXPECT_EQ(gValue.mAccountType, "uid");
    EXPECT_EQ(gValue.mUid.Get(), "10001");
    EXPECT_EQ(gValue.mPassword, " pw "); // passwords are not trimmed
    EXPECT_EQ(gValue.mPasswordMd5, Md5Hex(" pw "));
    EXPECT_EQ(gValue.mSessionKey, Md5Hex(" pw ") + "&sessionKeyType=pwd");

    TypeLogin("demo@tarvo.test", "x");
    Click(gSNLogin->m_login);
    EXPECT_EQ(gValue.mAccountType, "email");
    EXPECT_EQ(gValue.mEmail.Get(), "demo@tarvo.test");
    EXPECT_EQ(gValue.mUid.Get(), "10001"); // the other kinds keep their values
    EXPECT_EQ(m.loginStarts, 2);

    // While signing in, a second sign-in does nothing.
    gValue.mLoginState = "logining";
    Click(gSNLogin->m_login);
    gSNLogin->PostMessage(WM_AUTO_LOGIN);
    PumpFor(30);
    EXPECT_EQ(m.loginStarts, 2);
}

TEST_F(MainWindowGui, SavedLoginsFillTheFormAndTheBoxesGoTogether)
{
    auto& m = MakeMain();
    SNLogin& page = *gSNLogin;
    page.SetLoginForm("13800000001", "pw1", false, false, false);
    Click(page.m_autoLogin); // ticking auto-login ticks the hidden remember box
    EXPECT_TRUE(page.m_autoLogin.GetCheck());
    EXPECT_TRUE(page.m_remember.GetCheck());
    page.SaveLoginInfo();
    page.SetLoginForm(" 1002 ", "pw2", false, false, false);
    page.SaveLoginInfo();

    page.LoadSavedLogins(0); // newest first
    EXPECT_EQ(page.m_account.GetWindowText(), "1002");
    EXPECT_EQ(page.m_password.GetWindowText(), ""); // not remembered
    EXPECT_FALSE(page.m_autoLogin.GetCheck());
    EXPECT_EQ(page.m_account.GetCount(), 2);
    page.LoadSavedLogins(1);
    EXPECT_EQ(page.m_account.GetWindowText(), "13800000001");
    EXPECT_EQ(page.m_password.GetWindowText(), "pw1");
    EXPECT_TRUE(page.m_autoLogin.GetCheck());
    EXPECT_TRUE(page.m_remember.GetCheck());
    // Clearing the remember box clears auto-login; clearing auto-login keeps remember.
    Click(page.m_autoLogin);
    EXPECT_TRUE(page.m_remember.GetCheck());
    Click(page.m_autoLogin);
    Click(page.m_remember);
    EXPECT_FALSE(page.m_autoLogin.GetCheck());
    page.LoadSavedLogins(7);
    EXPECT_EQ(page.m_account.GetWindowText(), "");
    EXPECT_EQ(page.m_account.GetCount(), 0);

    // A web sign-in fills the form, signs in by itself and is saved remembered.
    LoginByWeb("web@tarvo.test", "secret", "unused");
    EXPECT_TRUE(PumpUntil([&] { return m.loginStarts == 1; }));
    page.SaveLoginInfo();
    EXPECT_EQ(gValue.mWebLogin, 0);
    std::vector<TLoginInfo> rows;
    zqlogininfo_load(rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].account, "web@tarvo.test");
    EXPECT_EQ(rows[0].rememberPW, "true");
    EXPECT_EQ(rows[0].autologin, "false");

    // Another account typed over a remembered login with auto-login (and a
    // web hand-over's flag left by one that did not sign in): the switches
    // start as on a fresh form, and its password is not kept unasked.
    page.LoadSavedLogins(2); // 13800000001: remembered, auto-login
    ASSERT_TRUE(page.m_autoLogin.GetCheck());
    gValue.mWebLogin = 1;
    page.m_account.SetWindowText("1003");
    page.SendMessage(WM_COMMAND, MAKEWPARAM(kIdLoginAccount, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(page.m_account.m_hWnd));
    EXPECT_FALSE(page.m_autoLogin.GetCheck());
    EXPECT_FALSE(page.m_remember.GetCheck());
    EXPECT_EQ(page.m_password.GetWindowText(), "");
    page.m_password.SetWindowText("pw3");
    page.SaveLoginInfo();
    rows.clear();
    zqlogininfo_load(rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].account, "1003");
    EXPECT_EQ(rows[0].password, "");
    EXPECT_EQ(rows[0].rememberPW, "false");
    EXPECT_EQ(rows[0].autologin, "false");
}

TEST_F(MainWindowGui, AWebHandOverCountsOnlyOnTheSignInForm)
{
    auto& m = MakeMain();
    SNLogin& page = *gSNLogin;
    // Signing in, and signed in: the form, the saved login and the session
    // stay as they are, and no sign-in starts.
    for (const char* state : {"logining", "loginOK"}) {
        SCOPED_TRACE(state);
        page.SetLoginForm("1001", "tarvo123", false, false, false);
        gValue.mLoginState = state;
        gValue.mWebLogin = 0;
        LoginByWeb("web@tarvo.test", "secret", "unused");
        PumpFor(50);
        EXPECT_EQ(page.m_account.GetWindowText(), "1001");
        EXPECT_EQ(page.m_password.GetWindowText(), "tarvo123");
        EXPECT_EQ(gValue.mWebLogin, 0);
        EXPECT_EQ(m.loginStarts, 0);
    }
    gValue.mLoginState = "normal";
}

TEST_F(MainWindowGui, AutoLoginHappensOnlyAtTheFirstShowing)
{
    {
        zqlogininfo_open(m_dir.Path() + "/My tarvo/tarvo/");
        TLoginInfo row{0, "1001", "tarvo123", "true", "true"};
        zqlogininfo_save(row);
        zqlogininfo_close();
    }
    SNLogin::FirstShow() = true;
    auto& m = MakeMain();
    EXPECT_TRUE(PumpUntil([&] { return m.loginStarts == 1; }));
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    m.ShowScene(SCENE_PHONE);
    m.ShowScene(SCENE_LOGIN);
    PumpFor(50);
    EXPECT_EQ(m.loginStarts, 1);
    EXPECT_EQ(gSNLogin->m_account.GetWindowText(), "1001");
}

TEST_F(MainWindowGui, AFailedSignInSaysWhyAndGoesBackToTheForm)
{
    auto& m = MakeMain();
    m.realLogin = true;
    TypeLogin("1001", "tarvo123");
    Click(gSNLogin->m_login);
    EXPECT_EQ(gValue.mLoginState, "logining");
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelBusy);
    EXPECT_FALSE(Visible(&gSNLogin->m_login));
    EXPECT_TRUE(Visible(&gSNLogin->m_cancel));
    // Nobody listens on the service port: the transport fails.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 15000));
    EXPECT_EQ(boxes[0], "服务器连接超时");
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    EXPECT_TRUE(Visible(&gSNLogin->m_login));
}

TEST_F(MainWindowGui, ASuccessAfterACancelLeavesTheUserSignedOut)
{
    auto& m = MakeMain();
    m.realLogin = true;
    TypeLogin("1001", "tarvo123");
    Click(gSNLogin->m_login);
    Click(gSNLogin->m_cancel);
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    // The answer that was already on its way.
    ::SendMessage(m.m_hWnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("Login"));
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_FALSE(Visible(gSNMain));
}

TEST_F(MainWindowGui, EscapeCancelsARunningSignInAndOnlyThat)
{
    auto& m = MakeMain();
    m.realLogin = true;
    const auto escape = [&] {
        EXPECT_TRUE(DeliverKeyInput(m.m_hWnd, KeyInput{true, VK_ESCAPE, 0}));
        DeliverKeyInput(m.m_hWnd, KeyInput{false, VK_ESCAPE, 0});
    };
    // Escape while signed out does nothing.
    escape();
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(m.loginStarts, 0);
    // The key pressed on the main window (the busy page's focus is its
    // cancel button) cancels as the cancel button does.
    TypeLogin("1001", "tarvo123");
    Click(gSNLogin->m_login);
    ASSERT_EQ(gValue.mLoginState, "logining");
    escape();
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    EXPECT_TRUE(Visible(&gSNLogin->m_login));
    EXPECT_FALSE(Visible(&gSNLogin->m_cancel));
    EXPECT_EQ(m.loginStarts, 1);
    // Signed in, Escape on a page changes nothing.
    SignedInPages(m);
    m.ShowScene(SCENE_PHONE);
    escape();
    EXPECT_EQ(gValue.mLoginState, "loginOK");
    EXPECT_TRUE(Visible(gSNMain));
}

TEST_F(MainWindowGui, SignOutReturnsToTheSignInPageUnlessACallIsKept)
{
    auto& m = SignedInPages(MakeMain());
    const auto vipIconAsMade = gSNMain->m_vip.m_imgNormal;
    gValue.mFirstLogin.Set("1");
    m.m_bubbles.push_back(TPushMsg{});
    m.ShowScene(SCENE_PHONE);
    // The first account is a member: the panel's icon says so.
    gValue.mVipValidTime.Set("2027-01-01");
    gSNMain->UpdateVip();
    ASSERT_NE(gSNMain->m_vip.m_imgNormal, vipIconAsMade);
    zqphone_state = 3; // a call is up
    boxAnswer = IDNO;
    EXPECT_EQ(m.Logout(true), 1);
    EXPECT_EQ(gValue.mLoginState, "loginOK");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "正在通话中\r\n确定要退出程序吗?");
    zqphone_state = 0;
    EXPECT_EQ(m.Logout(true), 0);
    EXPECT_EQ(gValue.mLoginState, "normal");
    EXPECT_TRUE(m.m_bubbles.empty());
    EXPECT_EQ(gValue.mFirstLogin.Get(), "");
    EXPECT_TRUE(Visible(gSNLogin));
    EXPECT_EQ(gSNLogin->PanelMode(), kLoginPanelForm);
    // The account's pages went with the session: none is left to show or to
    // reach, and the next sign-in makes them anew.
    EXPECT_EQ(m.Scene(SCENE_PHONE), nullptr);
    EXPECT_EQ(gSNMain, nullptr);
    EXPECT_EQ(gSNPhone, nullptr);
    m.ShowScene(SCENE_PHONE);
    EXPECT_TRUE(Visible(gSNLogin));
    PumpFor(30);
    SignedInPages(m);
    EXPECT_NE(m.Scene(SCENE_PHONE), nullptr);
    // The new panel checks the tab of the page shown, as the first one did,
    // and shows no membership until the next account's answer tells of one.
    m.ShowScene(SCENE_PHONE);
    EXPECT_TRUE(gSNMain->m_tabs[0].GetCheck());
    EXPECT_EQ(gSNMain->m_vip.m_imgNormal, vipIconAsMade);
}

TEST_F(MainWindowGui, ARegisteredServerIsRememberedAndReadBackAtStart)
{
    auto& m = MakeMain();
    gValue.mBest.Set({"127.0.0.1", 5070});
    m.SendMessage(WM_VPS_REGISTERED);
    std::string ip, port;
    zqsyscfg_read("bestip", ip);
    zqsyscfg_read("bestport", port);
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, "5070");
    main.reset();
    gValue.mBest.Set({});
    MakeMain();
    const TBestServer best = gValue.mBest.Get();
    EXPECT_EQ(best.mBestIp, "127.0.0.1");
    EXPECT_EQ(best.mBestPort, 5070);
}

TEST_F(MainWindowGui, QueuedBubblesShowOneATurn)
{
    std::vector<std::string> shown;
    MainHooks().openBubble = [&](const TPushMsg& msg) { shown.push_back(msg.content); };
    auto& m = MakeMain();
    TPushMsg a, b;
    a.content = "first";
    b.content = "second";
    m.m_bubbles = {a, b};
    m.SendMessage(WM_TIMER, kTimerBubble);
    EXPECT_EQ(shown, std::vector<std::string>{"first"});
    m.SendMessage(WM_TIMER, kTimerBubble);
    m.SendMessage(WM_TIMER, kTimerBubble); // an empty queue shows nothing
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
}

TEST_F(MainWindowGui, CloseWhileSignedOutQuits)
{
    int trayRemoved = 0;
    MainHooks().removeTrayIcon = [&](UIMain&) { ++trayRemoved; };
    auto& m = MakeMain();
    m.SendMessage(WM_CLOSE);
    EXPECT_EQ(m.m_hWnd, nullptr);
    EXPECT_EQ(trayRemoved, 1);
}

TEST_F(MainWindowGui, ThePanelShowsBalanceMembershipAndBrandSwitches)
{
    gValue.pc_sys_notice = "0";
    gValue.pc_discount = "0";
    gValue.pc_vip = "0";
    auto& m = MakeMain();
    gValue.mMobile.Set("13800000001");
    SignedInPages(m);
    m.ShowScene(SCENE_PHONE);
    EXPECT_FALSE(Visible(&gSNMain->m_message)); // push on, but neither notices nor discounts
    EXPECT_FALSE(Visible(&gSNMain->m_vip));
    EXPECT_TRUE(Visible(&gSNMain->m_signOn));
    EXPECT_EQ(gSNMain->m_bindMobile.m_imgNormal, gSkin[kSkin_snmain_bindmobile].bgImage2);
    gValue.pc_sys_notice = "1";
    gSNMain->Refresh(0);
    EXPECT_FALSE(Visible(&gSNMain->m_message)); // hidden controls stay hidden

    // Any balance answer, refused or not, shows what mBalance holds.
    gValue.mBalance.Set("3.40");
    ::SendMessage(gSNMain->m_hWnd, WM_TASK_RESULT, 0, 101, MakeTextPayload("Balance"));
    EXPECT_EQ(gSNMain->m_balance.GetWindowText(), "3.40元");
    // No membership answer yet: the icon stays as created.
    const auto created = gSNMain->m_vip.m_imgNormal;
    gSNMain->UpdateVip();
    EXPECT_EQ(gSNMain->m_vip.m_imgNormal, created);
    gValue.mVipValidTime.Set("您还不是VIP用户");
    gSNMain->UpdateVip();
    EXPECT_EQ(gSNMain->m_vip.m_imgNormal, gSkin[kSkin_snmain_vip].bgImage);
    gValue.mVipValidTime.Set("2027-01-01");
    gSNMain->UpdateVip();
    EXPECT_EQ(gSNMain->m_vip.m_imgNormal, gSkin[kSkin_snmain_vip].bgImage2);
}

TEST_F(MainWindowGui, ASignOutUnderTheFreeCallNoticeLeavesNoCountdown)
{
    int popups = 0;
    MainHooks().createCountdownPopup = [&](CWnd&) {
        ++popups;
        return main->m_hWnd;
    };
    auto& m = SignedInPages(MakeMain());
    m.ShowScene(SCENE_PHONE);
    SNMain* panel = gSNMain;
    panel->StartFreeCall();
    // The account is signed out while the notice waits for its answer (the
    // SIP server's refusal, the tray's account switch).
    UIMsgbox::TestAnswer() = [&](int, const std::string& text) {
        boxes.push_back(text);
        m.Logout(true);
        return IDOK;
    };
    panel->SendMessage(WM_TIMER, kTimerFreeCallNotice);
    EXPECT_EQ(boxes, std::vector<std::string>{"快，30分钟倒计时免费打电话，赶紧打！！！"});
    EXPECT_FALSE(panel->CountdownRunning()) << "no countdown for nobody";
    EXPECT_EQ(popups, 0);
    // The retired panel goes once nothing of it runs any more.
    EXPECT_TRUE(PumpUntil([&] { return m.Scene(-100) == nullptr && gSNMain == nullptr; }));
    EXPECT_TRUE(Visible(gSNLogin));
}

TEST_F(MainWindowGui, TheFreeCallCountdownRunsAndEnds)
{
    int popups = 0;
    MainHooks().createCountdownPopup = [&](CWnd&) {
        ++popups;
        return main->m_hWnd; // any live window stands in for the pop-up
    };
    auto& m = SignedInPages(MakeMain());
    m.ShowScene(SCENE_PHONE);
    gSNMain->StartFreeCall();
    EXPECT_EQ(gValue.mAdShowing, 1);
    const auto panelRect = [](CWnd& w) {
        RECT rc;
        w.GetWindowRect(&rc);
        POINT origin{rc.left, rc.top};
        gSNMain->ScreenToClient(&origin);
        return RECT{origin.x, origin.y, origin.x + rc.Width(), origin.y + rc.Height()};
    };
    EXPECT_EQ(panelRect(gSNMain->m_vip).left, gSkin[kSkin_snmain_vip].X);
    // Timer 124's turn (5 s after the start), delivered at once.
    gSNMain->SendMessage(WM_TIMER, kTimerFreeCallNotice);
    EXPECT_TRUE(gSNMain->CountdownRunning());
    // With the countdown showing, no two of the panel's controls overlap.
    std::vector<std::pair<const char*, RECT>> shown = {{"countdown", gSkin[kSkin_snmain_Thirtycountdown].rect}};
    for (auto [name, button] : std::initializer_list<std::pair<const char*, UIButton*>>{
             {"head", &gSNMain->m_head}, {"uid", &gSNMain->m_uid}, {"idcenter", &gSNMain->m_idCenter},
             {"balance", &gSNMain->m_balance}, {"bindmobile", &gSNMain->m_bindMobile}, {"vip", &gSNMain->m_vip},
             {"message", &gSNMain->m_message}, {"signon", &gSNMain->m_signOn}, {"charge", &gSNMain->m_charge}})
        shown.emplace_back(name, panelRect(*button));
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const RECT a = shown[i].second, b = shown[j].second;
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << shown[i].first << " overlaps " << shown[j].first;
        }
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "快，30分钟倒计时免费打电话，赶紧打！！！");
    gSNMain->StartCountdown(); // the pop-up exists: no second one
    EXPECT_EQ(popups, 1);
    gSNMain->SendMessage(WM_COUNTDOWN_END);
    EXPECT_FALSE(gSNMain->CountdownRunning());
    gSNMain->RestoreIconLayout();
    EXPECT_EQ(gValue.mAdShowing, 0);
    EXPECT_EQ(panelRect(gSNMain->m_vip).left, gSkin[kSkin_snmain_vip].X);
    m.m_popupWindows.clear();
}

// Blue enough to be the primary button or the header (0x00BBGGRR).
bool Bluish(COLORREF c)
{
    return GetBValue(c) > GetRValue(c) + 40;
}

TEST_F(MainWindowGui, TheSignInPageAndTheMainPanelRender)
{
    auto& m = MakeMain();
    RECT rc;
    m.GetWindowRect(&rc);
    ASSERT_EQ(rc.Width(), 320);
    ASSERT_EQ(rc.Height(), 676);
    platform::Bitmap signIn(rc.Width(), rc.Height());
    ASSERT_TRUE(RenderWindow(m.m_hWnd, signIn));
    signIn.SavePng(TARVO_BINARY_ROOT "/spine-sign-in.png");
    const TSkinElement& login = gSkin[kSkin_login_login];
    const int loginY = gSkin[kSkin_login].Y + login.Y + login.Higth / 2;
    EXPECT_TRUE(Bluish(signIn.GetPixel(login.X + 12, loginY)));

    gValue.mLoginState = "loginOK";
    gValue.mUid.Set("1001");
    gValue.mBalance.Set("12.50");
    SignedInPages(m);
    gSNMain->Refresh(-1);
    m.ShowScene(SCENE_PHONE);
    m.Invalidate(1);
    PumpFor(50);
    EXPECT_EQ(gSNMain->m_balance.GetWindowText(), "12.50元");
    EXPECT_EQ(gSNMain->m_uid.GetWindowText(), "1001");
    platform::Bitmap panel(rc.Width(), rc.Height());
    ASSERT_TRUE(RenderWindow(m.m_hWnd, panel));
    panel.SavePng(TARVO_BINARY_ROOT "/spine-main-panel.png");
    // The header's accent fills the panel's top; the sign-in button is gone.
    const TSkinElement& head = gSkin[kSkin_snmain];
    EXPECT_TRUE(Bluish(panel.GetPixel(150, head.Y + 8)));
    int changed = 0;
    for (int y = 200; y < 400; y += 4)
        for (int x = 0; x < 320; x += 4)
            changed += panel.GetPixel(x, y) != signIn.GetPixel(x, y);
    EXPECT_GT(changed, 100);
}

} // namespace
