// The signed-in period of the main window: sign-in, the phone's registration,
// the user's stores, the session's server tasks and their results, sign-out
// and quitting.
//
// Login state (gValue.mLoginState):
//   "normal"   -> "logining"  [LoginStart]
//   "logining" -> "loginOK"   [OnTaskResult "Login" 0 -> LoginSucceed]
//   "logining" -> "normal"    [LoginCancel; OnTaskResult "Login" failed]
//   "loginOK"  -> "normal"    [Logout]
// A success that arrives after a cancel finds "normal" and is undone
// (LoginSucceed step 1). The sign-in page is busy only in "logining".

#include "ui/main/window/UIMain.h"

#include "app/AddressQuery.h"
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "service/SocketOps.h"
#include "service/TaskResult.h"
#include "service/TaskSession.h"
#include "service/ZQmobrv.h"
#include "src/sip/ZQDetect.h"
#include "src/sip/zqphone.h"
#include "store/ContactStatements.h"
#include "store/zqcontact.h"
#include "store/zqrecordkey.h"
#include "ui/popups/FloatTips.h"
#include "ui/account/SNAccount.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/UIWeb.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/contacts/ContactRules.h"
#include "ui/main/window/MainRules.h"
#include "ui/main/window/MainTimers.h"
#include "ui/main/signin/SNLogin.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/settings/SNNews.h"


#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace platform::ui;

namespace {

// The phone layer wants an int-returning callback; the main window's is void.
int PhoneCallback(int event, int code, const char* text)
{
    zqphone_callback(event, code, text);
    return 0;
}

bool IsLoginOK()
{
    return gValue.mLoginState == "loginOK";
}

std::string PersonValue(const char* key)
{
    std::string value;
    zqperson_read(key, value);
    return value;
}

int LocalHhmm()
{
    const platform::SystemTime t = platform::GetLocalTime();
    return t.wHour * 100 + t.wMinute;
}

} // namespace

int& UIMain::CpcWaitMs()
{
    static int ms = 10000;
    return ms;
}

void UIMain::StartTask(const char* name, HWND owner)
{
    auto& task = m_tasks[name];
    if (!task)
        task = std::make_unique<ZQmobrv>();
    task->Start(owner != nullptr ? owner : m_hWnd, name);
}

void UIMain::ReadSystemValues()
{
    std::string text;
    zqsyscfg_read("bestip", text);
    TBestServer best;
    best.mBestIp = text;
    zqsyscfg_read("bestport", text);
    best.mBestPort = std::atoi(text.c_str());
    gValue.mBest.Set(best);
    zqsyscfg_read("userstatus", text);
    const int status = std::atoi(text.c_str());
    zqsyscfg_read("installtime", text);
    // installtime holds a 32-bit tick count written with "%d".
    const int64_t install = static_cast<uint32_t>(std::atoi(text.c_str()));
    gValue.mUserStatus = StartupUserStatus(status, platform::GetTickCount(), install);
    if (gValue.mUserStatus != status)
        zqsyscfg_write("userstatus", std::to_string(gValue.mUserStatus).c_str());
}

void UIMain::StartStartupTasks()
{
    if (gValue.mInvitedBy.empty() && gValue.mChannelId.empty()) {
        StartTask("GetCPC");
        // The worker writes the invitation values; they are read only once it
        // has finished, so the wait is for the worker, bounded as before.
        ZQmobrv* cpc = m_tasks["GetCPC"].get();
        WaitServingSends([cpc] { return !cpc->Running(); }, static_cast<UINT>(CpcWaitMs()));
        if (cpc->Running() || (gValue.mInvitedBy.empty() && gValue.mChannelId.empty())) {
            if (cpc->Running())
                cpc->Stop();
            if (gValue.mInvitedBy.empty() && gValue.mChannelId.empty()) {
                gValue.mInvitedFlag = "1";
                gValue.mChannelId = "1089";
            }
        }
    }
    if (gValue.mInvitedFlag == "1")
        gValue.mInvitedBy = gValue.mChannelId;
    std::string reported;
    zqsyscfg_read("isReport", reported);
    if (std::atoi(reported.c_str()) == 0) {
        StartTask("SendInstallInfo");
        zqsyscfg_write("isReport", "1");
        zqsyscfg_write("installtime", std::to_string(static_cast<int>(platform::GetTickCount())).c_str());
    }
    StartTask("GetErrorLogConfig");
    StartTask("GetStaticConf");
    StartTask("TCPLink");
}

void UIMain::LoginStart()
{
    if (CWnd* reg = Popup("UIRegister"); reg != nullptr && reg->m_hWnd != nullptr)
        reg->PostMessage(WM_CLOSE);
    // The web sign-in pop-ups hand nothing over once a sign-in has started.
    if (MainHooks().closeWebLoginPopups)
        MainHooks().closeWebLoginPopups();
    gValue.mLoginState = "logining";
    // A new session: the sign-in and every task of the signed-in period
    // belong to it (service/TaskSession.h). The balance is this account's
    // from here on: the sign-in's answer fills it, or this user's file.
    BeginTaskSession();
    gValue.mBalance.Set({});
    SetTimer(kTimerTrayBlink, 800);
    if (gSNLogin != nullptr)
        gSNLogin->SetPanelMode(kLoginPanelBusy);
    StartTask("Login");
    zqlog_write("UIMain:LoginStart!");
}

void UIMain::LoginCancel()
{
    zqlog_write("UIMain:LoginCancel!");
    gValue.mLoginState = "normal";
    // The sign-in's session ends: nothing it started writes anything now.
    EndTaskSession();
    if (gValue.mBalance.Get().empty())
        gValue.mBalance.Set("0.00");
    // Stop cancels the request's waits and joins the worker; its answer is
    // never posted.
    if (auto it = m_tasks.find("Login"); it != m_tasks.end())
        it->second->Stop();
    zqphone_unregister();
    KillTimer(kTimerTrayBlink);
    UpdateTrayIcon();
    if (gSNLogin != nullptr) {
        gSNLogin->SetPanelMode(kLoginPanelForm);
        // The fields lost the keyboard when the busy form disabled them: it
        // goes back to the account box, as when the page first shows.
        if (::IsWindowVisible(gSNLogin->m_hWnd))
            gSNLogin->FocusForm();
    }
    Invalidate(1);
}

void UIMain::ApplyPersonSettings()
{
    std::string record = PersonValue("recordpath");
    if (record.empty()) {
        record = platform::DocumentsFolder() + "/" + gValue.mRecordFolder;
        zqperson_write("recordpath", record.c_str());
    }
    platform::CreateFolderPath(record.back() == '/' ? record : record + "/");
    if (PersonValue("msgquit").empty())
        zqperson_write("msgquit", "true");
    ::SetWindowPos(m_hWnd, PersonValue("foreground") == "true" ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE);
    const std::string money = PersonValue("money");
    if (!money.empty())
        gValue.mBalance.Set(money);
    else if (gValue.mBalance.Get().empty())
        gValue.mBalance.Set("0.00");
    if (gSNMain != nullptr)
        gSNMain->Refresh(0);
}

void UIMain::LoginSucceed()
{
    if (gValue.mLoginState == "normal") {
        // The user cancelled while the answer travelled.
        LoginCancel();
        return;
    }
    zqlog_write("UIMain:LoginSucceed!");
    gValue.mLoginState = "loginOK";
    // The pages that show this account are this session's: made now, before
    // the phone's events (the dial pad hears them) and the session's tasks.
    MakeSessionPages();
    const uint64_t session = CurrentTaskSession();
    StartTask("TCPLogin");

    const TBestServer best = gValue.mBest.Get();
    if (!best.mBestIp.empty() && best.mBestPort != 0) {
        zqphone_register(best.mBestIp.c_str(), gValue.mUid.Get().c_str(), gValue.mPassword.c_str(), PhoneCallback);
    } else {
        // The detector takes the servers of the static configuration itself,
        // waiting for them when that answer has not arrived yet.
        m_detect->Clear();
        m_detect->Start(m_hWnd);
    }
    KillTimer(kTimerTrayBlink);
    UpdateTrayIcon();

    std::string folder;
    if (zqcontact_user_folder(platform::DocumentsFolder() + "/" + gValue.mDataFolder, gValue.mUid.Get(), folder) == 0) {
        ZQContactOptions options;
        options.callService = gValue.pc_call_service == "1";
        options.servicePhone = gValue.mServicePhone;
        options.serviceQQ = gValue.mServiceQQ;
        options.companyName = gValue.mCompanyName;
        options.recordKey = RecordKey();
        zqcontact_open(folder, options);
        // The service number of the operator's configuration: written only
        // when it changed, not on every sign-in.
        RefreshServiceContact(gValue.mServicePhoneNew);
        if (!gValue.mServicePhoneNew.empty() && gValue.mServicePhoneNew != gValue.mServicePhone) {
            gValue.mServicePhone = gValue.mServicePhoneNew;
            zqappcfg_write_phone(gValue.mServicePhone.c_str());
        }
        zqperson_init((folder + "person.ini").c_str());
        // The balance of the sign-in's answer goes into this user's own file.
        if (const std::string balance = gValue.mBalance.Get(); !balance.empty())
            zqperson_write("money", balance.c_str());
    } else {
        // person.ini still names the last session's user: this one's
        // settings must not land in that file.
        zqperson_init("");
        zqlog_write("UIMain:no user folder for this uid");
    }
    if (gSNLogin != nullptr)
        gSNLogin->SaveLoginInfo();

    m_timers->StripOpensFreeCallPage();
    if (m_adStrip) {
        // The strip shows the new-user page from sign-in on, and its page
        // complete shows the strip: it is not left empty until the first
        // advertisement step ten seconds later.
        m_adStrip->Navigate(gValue.mOfficialWeb + kNewUserAdvertPage);
    }
    ApplyPersonSettings();
    StartLoginTasks();

    if (gSNMain != nullptr) {
        gSNMain->Refresh(-1);
        gSNMain->Refresh(0);
    }
    if (MainHooks().refreshDialPad)
        MainHooks().refreshDialPad();
    if (auto* news = dynamic_cast<SNNews*>(Scene(SCENE_WEB))) {
        char path[1024];
        std::snprintf(path, sizeof path,
                      "/client/newsale.html?u=%s&uid=%s&brandid=%s&account=%s&accountType=%s&sessionkey=%s"
                      "&psystem=mini&cversion=%s",
                      gValue.mOfferUserType.c_str(), gValue.mUid.Get().c_str(), gValue.mBrandId.c_str(),
                      gValue.GetAccount().c_str(), gValue.mAccountType.c_str(), gValue.mSessionKey.c_str(),
                      gValue.mVersion.c_str());
        news->Navigate(gValue.mOfficialWeb + path);
    }
    m_close.Invalidate(1);
    m_mini.Invalidate(1);
    m_menu.Invalidate(1);
    m_help.Invalidate(1);
    if (MainHooks().loadSignOnState)
        MainHooks().loadSignOnState();
    if (gSNMain != nullptr)
        gSNMain->UpdateSignOnIcon();
    if (MainHooks().reloadHistory)
        MainHooks().reloadHistory();
    if (MainHooks().loadRecallHistory)
        MainHooks().loadRecallHistory();

    TPushMsg greeting;
    greeting.width = 300;
    greeting.height = 200;
    greeting.kind = 0;
    greeting.content = GreetingText(gValue.mFirstLogin.Get() == "1", LocalHhmm());
    m_bubbles.push_back(greeting);
    const bool signedOnToday = std::atoi(PersonValue("signon").c_str()) == gValue.mToday;
    if (MainHooks().setSignOnBadge)
        MainHooks().setSignOnBadge(!signedOnToday);

    m_timers->StartInfoTimer();
    m_timers->StartSignedInTimers();
    // Nothing else starts the bubble timer: the queue is shown from here on.
    m_timers->StartSessionTimer(kTimerBubble, kBubbleGapMs);
    ShowScene(SCENE_PHONE);
    Invalidate(1);

    if (gValue.mFirstLogin.Get() == "1" && gValue.mMobile.Get().empty() && gValue.mEmail.Get().empty()) {
        gValue.mPrefillOldPassword = 1;
        char text[512];
        // The user is shown the password the service gave the new account,
        // once, so that it can be changed; it is never logged.
        std::snprintf(text, sizeof text, "您的UID是%s,密码是%s,现在就去修改一下密码!", gValue.mUid.Get().c_str(),
                      gValue.mPassword.c_str());
        // The box may outlive the session (a SIP refusal, or the tray's
        // account switch, signs out under it): its answer then opens nothing.
        if (UIMsgbox::Show(4, text) == IDYES && IsLoginOK() && CurrentTaskSession() == session)
            ShowScene(SCENE_PASSWORD);
    }
    if (!IsLoginOK() || CurrentTaskSession() != session)
        return;
    if (gValue.mFirstLogin.Get() == "1" && !gValue.mMobile.Get().empty() && gSNMain != nullptr)
        gSNMain->StartFreeCall();
}

void UIMain::StartLoginTasks()
{
    StartTask("CheckContact");
    StartTask("GetSysNotice");
    // The main window hears these two itself: it hands the balance on to the
    // panel and refreshes the account page from both.
    StartTask("Balance");
    StartTask("QueryShowNum");
    StartTask("UserAction");
    StartTask("ConfigMoreUI");
    StartTask("GetAdvertConf");
    StartTask("CheckUpdate");
    // The account page shows the credits, and the family tab's + needs them;
    // the family tab shows the numbers the service holds.
    StartTask("Quertinter");
    StartTask("CheckFamilyNumber");
}

void UIMain::StartDownloadContact()
{
    if (m_downloadingContact)
        return;
    m_downloadingContact = true;
    StartTask("DownloadContact");
}

void UIMain::QueryBalance()
{
    // The balance is the signed-in account's: after a sign-out (a call it
    // ended reports its end later) there is nobody to ask for.
    if (!IsLoginOK())
        return;
    StartTask("Balance", gSNMain != nullptr ? gSNMain->m_hWnd : nullptr);
}

LRESULT UIMain::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    const std::string name = MessageText(wParam);
    const int result = static_cast<int>(lParam);
    zqlog_write("UIMain:taskname=%s, result=%d", name.c_str(), result);
    // What a session's answers show belongs to that session: one that comes
    // after its sign-out (the SIP server's refusal signs out within a second
    // of the sign-in) shows nothing over the sign-in form.
    const bool signedOut = !IsLoginOK();
    if (name == "CheckUpdate") {
        if (result == 0 && !gValue.mNewVersion.empty())
            zqsyscfg_write("update", "force");
    } else if (name == "Login") {
        if (result != 0) {
            LoginCancel();
            std::string reason = TaskResultReason();
            UIMsgbox::Show(0, reason.empty() ? "服务器连接超时" : reason);
            // The service refused the password ("密码错误"): the user types
            // it again, so the keyboard goes where it is wanted.
            if (reason.find("密码") != std::string::npos && gSNLogin != nullptr &&
                ::IsWindowVisible(gSNLogin->m_hWnd))
                gSNLogin->FocusPasswordToRetype();
        } else {
            LoginSucceed();
        }
    } else if (name == "Quertinter") {
        if (result != 0)
            zqlog_write("查询积分出错,code%d", result);
        else if (gSNAccount != nullptr && gSNAccount->m_hWnd != nullptr)
            gSNAccount->UpdateAccountInfo();
    } else if (name == "CheckFamilyNumber") {
        // The Family table now holds the service's number: the family tab shows it.
        if (result == 0 && MainHooks().reloadContacts)
            MainHooks().reloadContacts();
    } else if (name == "Balance" || name == "CheckQQVIP" || name == "QueryShowNum" || name == "familynumber") {
        OnAccountAnswer(name, result);
    } else if (name == "CheckContact") {
        if (result == 0 && !signedOut)
            OnCheckContact();
        m_checkContactAsked = false;
    } else if (name == "DownloadContact") {
        m_downloadingContact = false;
        if (result == 0 && MainHooks().reloadContacts)
            MainHooks().reloadContacts();
    } else if (name == "GetSysNotice") {
        if (!signedOut)
            OnSysNotice();
    } else if (name == "GetErrorLogConfig") {
        if (result == 0 && gValue.mErrLogUpFlag == 0)
            StartTask("ErrorLogUpLoad");
    } else if (name == "TCPMsg") {
        if (result == 1 && !signedOut)
            m_timers->StartPushMessageTimer();
    } else if (name == "ConfigMoreUI") {
        if (!signedOut && gValue.mUserStatus <= 5 && std::atoi(PersonValue("signon").c_str()) != gValue.mToday) {
            TPushMsg msg;
            msg.width = 300;
            msg.height = 200;
            msg.title = "签到分享赚话费";
            msg.content = "主人,签到送话费,快去抢话费.";
            msg.buttonText = "就去签到";
            msg.target = "3006";  // the sign-on page, inside the program
            msg.targetType = "in";
            m_bubbles.push_back(msg);
        }
    } else if (name == "GetAtvMnyStatus") {
        if (MainHooks().rewardPopupOpen && MainHooks().rewardPopupOpen() && gValue.mActFirstLoginTime != "None" &&
            !gValue.mActFirstLoginTime.empty() && gValue.mActIsRebind == "n") {
            // The pop-up runs no worker of its own here, so there is none to stop.
            zqperson_write("GetAtvMnyStatus", "1");
        }
    } else if (name == "GetAdvertConf") {
        if (result != 0)
            zqlog_write("获取广告位配置信息异常");
    }
    return 0;
}

void UIMain::OnAccountAnswer(const std::string& name, int result)
{
    const bool panel = gSNMain != nullptr && gSNMain->m_hWnd != nullptr;
    if (name == "Balance") {
        // The panel shows whatever balance there is, answer or not.
        if (panel)
            ::PostMessage(gSNMain->m_hWnd, WM_TASK_RESULT, 0, result, MakeTextPayload(name));
    } else if (result == 0 && panel) {
        gSNMain->Refresh(SNMain::CurrentTab());
        gSNMain->UpdateVip();
    }
    if (result != 0 || gSNAccount == nullptr || gSNAccount->m_hWnd == nullptr)
        return;
    if (name == "Balance")
        gSNAccount->UpdateAccountInfo();
    else if (name == "QueryShowNum")
        gSNAccount->UpdateShowNum();
    else if (name == "CheckQQVIP")
        gSNAccount->UpdateQQVIP();
}

void UIMain::OnCheckContact()
{
    const int n = std::atoi(gValue.mContactNum.c_str());
    const bool asked = m_checkContactAsked;
    if (PersonValue("autocontact") == "true") {
        StartDownloadContact();
        return;
    }
    if (n == 0) {
        const char* text = "您还没有备份通讯录,点击下载手机版立即备份";
        if (MainHooks().tipBarSay)
            MainHooks().tipBarSay(101, text);
        if (asked && UIMsgbox::Show(4, text) == IDYES)
            OpenOperatorPage("/download.htm");
        return;
    }
    std::vector<TContact> rows;
    zqcontact_query(contact_sql::kCountContacts, rows);
    // The two built-in contacts are not on the server.
    const int fresh = n + 2 - static_cast<int>(rows.size());
    if (fresh > 0) {
        char text[128];
        std::snprintf(text, sizeof text, "新增%d个手机联系人,点击立即同步", fresh);
        if (MainHooks().tipBarSay)
            MainHooks().tipBarSay(101, text);
    } else if (asked) {
        UIMsgbox::Show(0, "已经是最新的通讯录\n不需要同步");
    }
}

void UIMain::OnSysNotice()
{
    const TPushMsg& notice = gValue.mSysNotice.Get();
    if (notice.kind == -1 && notice.content.empty())
        return;
    m_timers->StartSysNoticeTimer();
    if (notice.kind == 2 && m_adStrip) {
        char tail[1024];
        std::snprintf(tail, sizeof tail, "account=%s&accountType=%s&cversion=%s&sessionkey=%s&rand=%d",
                      gValue.GetAccount().c_str(), gValue.mAccountType.c_str(), gValue.mVersion.c_str(),
                      gValue.mSessionKey.c_str(), ZQValue::WebLinkRand());
        std::string address = WithQueryFields(notice.target, tail);
        for (size_t at = address.find("xyh"); at != std::string::npos; at = address.find("xyh", at + 10))
            address.replace(at, 3, "xingyonghu");
        m_adStrip->Navigate(address);
    }
    // A notice that leads to a web page is also offered on the tip bar; a
    // click there opens that page (the bar reads the target from the notice).
    if (notice.targetType == "out" && !notice.target.empty() && MainHooks().tipBarSay)
        MainHooks().tipBarSay(kTipWebLink, notice.title.empty() ? notice.content : notice.title);
}

LRESULT UIMain::OnDetectResult(WPARAM, LPARAM)
{
    // Posted before a sign-out stopped the detection: nobody to register.
    if (!IsLoginOK())
        return 0;
    const TBestServer best = gValue.mBest.Get();
    if (best.mBestIp.empty() || best.mBestPort == 0) {
        zqlog_write("没有最优服务器!\n");
        return 0;
    }
    zqphone_register(best.mBestIp.c_str(), gValue.mUid.Get().c_str(), gValue.mPassword.c_str(), PhoneCallback);
    return 0;
}

LRESULT UIMain::OnVpsRegistered(WPARAM, LPARAM)
{
    zqlog_write_vps("vps注册成功！");
    const TBestServer best = gValue.mBest.Get();
    zqsyscfg_write("bestip", best.mBestIp.c_str());
    zqsyscfg_write("bestport", std::to_string(best.mBestPort).c_str());
    return 0;
}

void UIMain::StopMainTimers()
{
    m_timers->StopForLogout();
    // A late "GetAdvertConf" of this session adds nothing to the lists that
    // sign-out empties next.
    if (auto it = m_tasks.find("GetAdvertConf"); it != m_tasks.end())
        it->second->Stop();
}

int UIMain::Logout(bool toLogin)
{
    if (zqphone_state > 1 && UIMsgbox::Show(4, "正在通话中\r\n确定要退出程序吗?") == IDNO)
        return 1;
    gValue.mLoginState = "normal";
    // Every task of the session ends here, or its late answer changes
    // nothing (service/TaskSession.h).
    EndTaskSession();
    UpdateTrayIcon();
    StopMainTimers();
    // The tip bar's (110), bubble's (120) and pages' (123-127) timers stop with
    // the reset of their owners.
    if (MainHooks().logoutReset)
        MainHooks().logoutReset(*this);
    // Every page lets go of what it holds of the account (the dial page
    // writes the row of a call the sign-out ends), before the user's store
    // closes below.
    for (const auto& [id, page] : m_scenes)
        if (auto* scene = dynamic_cast<UIScene*>(page); scene != nullptr && scene->m_hWnd != nullptr)
            scene->EndSession();

    for (HWND hwnd : m_popupWindows)
        ::PostMessage(hwnd, WM_CLOSE, 0, 0);
    m_popupWindows.clear();
    for (HWND hwnd : m_popupWindows2)
        ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    m_popupWindows2.clear();
    m_bubbles.clear();
    if (MainHooks().tipBarShow)
        MainHooks().tipBarShow(false);
    // The account's pages go with its session (UIMainPages.cpp): nothing a
    // page holds reaches the next account.
    RetireSessionPages();

    // Whatever the phone's state: a detection, a probe or a REGISTER not yet
    // answered ends with the session, so the signed-out account never
    // registers afterwards.
    m_detect->Stop();
    if (zqphone_unregister() == 0)
        zqphone_state = 0;
    zqcontact_close();
    // person.ini is the signed-out user's: nothing of it is read or written
    // in the next session.
    zqperson_init("");
    m_downloadingContact = false;
    m_checkContactAsked = false;
    if (toLogin) {
        if (gSNLogin != nullptr)
            gSNLogin->SetPanelMode(kLoginPanelForm);
        ShowScene(SCENE_LOGIN);
        if (m_adStrip)
            m_adStrip->Show(false);
        Invalidate(1);
    }
    // The push login is forgotten whether or not its link is up.
    tcp_logout();
    // Last, once nothing of the sign-out needs them: the session's values,
    // what signed its requests included, go whole (app/SessionValues.h).
    gValue.EndSession();
    return 0;
}

void UIMain::Quit()
{
    if (gValue.mLoginState == "logining")
        LoginCancel();
    if (IsLoginOK() && Logout(false) != 0)
        return;
    if (MainHooks().removeTrayIcon)
        MainHooks().removeTrayIcon(*this);
    DestroyWindow();
}

void UIMain::OnClose()
{
    if (!IsLoginOK()) {
        Quit();
        return;
    }
    if (PersonValue("msgquit") != "true") {
        Quit();
        zqlog_write("UIMain OnClose 3 -- ok!");
        return;
    }
    // Without the quit dialog the close button quits.
    const int answer = MainHooks().runQuitDialog ? MainHooks().runQuitDialog(*this) : IDQUIT;
    if (answer != IDQUIT)
        return;
    zqperson_write("msgquit", PersonValue("showtip") == "true" ? "false" : "true");
    Quit();
}
