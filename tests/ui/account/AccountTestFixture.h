// The account pages' test bench: a display (Xvfb), the operator double on
// loopback, a recording main window standing in for gUIMain, a main panel
// window that keeps what it is told, and recorders for the message box, the
// desktop browser and the QQ pop-up. gValue starts as a signed-in demo
// account with every brand switch on.
#pragma once

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/ui/MessagePayload.h"
#include "service/ServiceSettings.h"
#include "store/request_sign.h"
#include "store/zqaction.h"
#include "tests/TempDir.h"
#include "tests/OperatorDouble.h"
#include "tests/ui/framework/gui/GuiFixture.h"
#include "ui/account/AccountSeams.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMain.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace accttest {

// Stands in for the main window: keeps every page action it is asked for.
class RecordingMain : public UIMain {
public:
    RecordingMain()
    {
        m_nWidth = 320;
        m_nHeight = 676;
    }
    std::vector<int> scenes;   // ShowScene ids, in order
    std::vector<int> pages;    // OpenPage actions
    std::vector<bool> logouts; // Logout(toLogin)
    void ShowScene(int id) override { scenes.push_back(id); }
    void OpenPage(int action) override { pages.push_back(action); }
    int Logout(bool toLogin) override
    {
        logouts.push_back(toLogin);
        return 0;
    }
    using UIMain::CreatePages;
    // Only the window: the real start-up (every page, the start-up tasks, the
    // sign-in page shown) is not what these tests are about.
    BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }
};

// Stands in for the main panel's window.
class PanelWindow : public CWnd {
public:
    std::vector<std::pair<UINT, std::string>> got; // message, task name (WM_TASK_RESULT)
    std::vector<LPARAM> results;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TASK_RESULT) {
            got.emplace_back(message, platform::ui::MessageText(wParam));
            results.push_back(lParam);
        } else if (message == WM_ACCOUNT_CHANGED) {
            got.emplace_back(message, "");
            results.push_back(lParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct Box {
    int mode;
    std::string text;
};

inline tarvo_test::OperatorDouble* gDouble = nullptr;

class AccountPageTest : public guitest::GuiTest {
protected:
    static void SetUpTestSuite() { guitest::GuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite()
    {
        delete gDouble;
        gDouble = nullptr;
    }

    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        if (IsSkipped())
            return;
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        ServiceTiming t;
        t.retryPauseMs = 1;
        t.connectTimeoutMs = 2000;
        t.receiveTimeoutMs = 2000;
        t.httpsConnectTimeoutMs = 2000;
        t.httpsTotalTimeoutMs = 2000;
        SetServiceTiming(t);
        zqperson_init(m_dir.File("person.ini").c_str());
        zqlog_init((m_dir.Path() + "/").c_str());

        // The demo account; until a test asks for the double, requests go to
        // a closed loopback port and fail at once.
        ZQValue& v = gValue;
        v.mBrandId = "tarvo";
        v.mVersion = "1.0.0";
        v.mUserAgent = "UA";
        v.mAccountType = "uid";
        v.mUid.Set("1001");
        v.mPassword = "tarvo123";
        v.mPasswordMd5 = "2392229b0c17dedaff2fefdc9b4d1a14";
        v.mSign.Set(TSignToken {});
        v.mAgwHttp = "http://127.0.0.1:9/";
        v.mAgwHttps = "http://127.0.0.1:9/";
        v.mOfficialWeb = "http://web.test";
        v.mLoginState = "normal";
        v.mSessionKey = "SK-secret";
        v.mInvitedBy = "ib";
        v.mInvitedFlag = "if";
        v.mMobile.Set({});
        v.mEmail.Set({});
        v.mShowNumStatus.Set("false");
        v.mShowNumFee.Set("0.00");
        v.mBalance.Set("0.00");
        v.mCredits.Set(0);
        v.mVipValidTime.Set({});
        v.mIsQQVip = 0;
        v.mBindMobile.clear();
        v.mBindCode.clear();
        v.mBindEmail.clear();
        v.mNewPassword.clear();
        v.mPrefillOldPassword = 0;
        for (std::string* sw : {&v.pc_account_info, &v.pc_sign, &v.pc_info_pop, &v.pc_sys_notice, &v.pc_discount,
                                &v.pc_push, &v.pc_ideaback, &v.pc_account_info_uid, &v.pc_account_info_mob,
                                &v.pc_account_info_balance, &v.pc_credit, &v.pc_vip, &v.pc_account_bind_email,
                                &v.pc_account_bind_other, &v.pc_account_set_findpwd, &v.pc_account_set_changepwd,
                                &v.pc_account_set_bindmob, &v.pc_show_num, &v.pc_account_info_rechange})
            *sw = "1";

        UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
            boxes.push_back({mode, text});
            return mode == 4 ? m_yesNo : IDOK;
        };
        account::MainPanelWindow() = [this] { return m_panel.m_hWnd; };
        SetDesktopOpenForTesting([this](const std::string& address) {
            opened.push_back(address);
            return 0;
        });
        account::QQBindPopup() = [this](CWnd*, const std::string& address) { qqPopups.push_back(address); };
        std::vector<TAction> drop;
        zqaction_take(drop);

        ASSERT_TRUE(m_main.Create(kDialogPopupTemplate, nullptr));
        m_main.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_main.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_panel.Create());
    }

    void TearDown() override
    {
        UIMsgbox::TestAnswer() = nullptr;
        account::MainPanelWindow() = nullptr;
        SetDesktopOpenForTesting(nullptr);
        account::QQBindPopup() = nullptr;
        m_panel.DestroyWindow();
        m_main.DestroyWindow();
        zqlog_uninit();
        zqperson_init("");
        SetServiceTiming(ServiceTiming {});
        guitest::GuiTest::TearDown();
    }

    // Starts the operator double once per test program (it takes seconds),
    // resets it, and points the requests at it.
    bool UseDouble()
    {
        if (gDouble == nullptr) {
            gDouble = new tarvo_test::OperatorDouble;
            if (!gDouble->Start()) {
                delete gDouble;
                gDouble = nullptr;
                return false;
            }
        }
        if (gDouble->Control("POST", "/reset").isNull())
            return false;
        const Json::Value& s = gDouble->State();
        gValue.mBrandId = s["brand"].asString();
        gValue.mUid.Set(s["account"]["uid"].asString());
        gValue.mPassword = s["account"]["password"].asString();
        gValue.mPasswordMd5 = s["account"]["password_md5"].asString();
        gValue.mAgwHttp = gDouble->Url("api_http");
        gValue.mAgwHttps = gDouble->Url("api_https");
        return true;
    }

    // A page made as the main window makes it: a hidden child, which places
    // itself in the page area; Show sends it WM_SHOWWINDOW as ShowScene does.
    template <class Page>
    std::unique_ptr<Page> MakePage()
    {
        auto p = std::make_unique<Page>();
        EXPECT_TRUE(p->Create(kDialogChildTemplate, &m_main));
        return p;
    }
    static void Show(CWnd& page)
    {
        page.ShowWindow(SW_HIDE);
        page.ShowWindow(SW_SHOW);
    }
    static void Click(CWnd& page, UINT id) { page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // Pumps until n boxes were shown (the task answers arrive by post).
    bool WaitBoxes(size_t n) { return guitest::PumpUntil([&] { return boxes.size() >= n; }, 8000); }
    // Pumps until the panel has been told n things.
    bool WaitPanel(size_t n) { return guitest::PumpUntil([&] { return m_panel.got.size() >= n; }, 8000); }

    // The API requests the double received on a path.
    Json::Value Requests(const std::string& path) { return gDouble->Requests(path); }
    // The service answers the path with this code and reason from now on.
    bool Refuse(const std::string& path, int code, const std::string& reasonUtf8 = "refused")
    {
        Json::Value faults;
        faults["api_faults"][path]["mode"] = "code";
        faults["api_faults"][path]["code"] = code;
        faults["api_faults"][path]["reason"] = reasonUtf8;
        return !gDouble->Control("POST", "/knobs", faults).isNull();
    }
    std::vector<std::pair<int, int>> Actions()
    {
        std::vector<TAction> taken;
        zqaction_take(taken);
        std::vector<std::pair<int, int>> out;
        for (const TAction& a : taken)
            out.emplace_back(a.adpid, a.adid);
        return out;
    }
    std::string LogText()
    {
        std::ifstream in(m_dir.File("log.log"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    tarvo_test::TempDir m_dir;
    RecordingMain m_main;
    PanelWindow m_panel;
    int m_yesNo = IDYES;                // what Yes/No boxes answer
    std::vector<Box> boxes;             // message boxes shown, in order
    std::vector<std::string> opened;    // addresses handed to the browser
    std::vector<std::string> qqPopups;  // addresses of the QQ pop-up
};

} // namespace accttest
