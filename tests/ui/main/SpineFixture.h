// A display, a temporary documents folder and a main window for the tests of
// the main window, the sign-in page and the main panel. Message boxes and
// browser openings are recorded instead of shown; no web view is made.
#pragma once

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/ui/GtkHost.h"
#include "platform/ui/MessageQueue.h"
#include "tests/TimeScale.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/UiThread.h"
#include "service/ServiceSettings.h"
#include "service/SocketOps.h"
#include "store/request_sign.h"
#include "store/zqcontact.h"
#include "store/zqlogininfo.h"
#include "tests/TempDir.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/signin/SNLogin.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/window/UIMain.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace spinetest {

inline bool PumpUntilDeadline(const std::function<bool()>& pred, std::chrono::steady_clock::time_point deadline)
{
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!gtk_main_iteration_do(FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the toolkit's loop until pred holds or boundMs (scaled with the
// build) pass; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred, int boundMs = 5000)
{
    return PumpUntilDeadline(pred,
                             std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::milliseconds(boundMs)));
}

// Runs the loop for a while.
inline void PumpFor(int ms)
{
    PumpUntilDeadline([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

// A main window whose sign-in start is counted; forwarding to the real flow
// is the test's choice.
class RecordingMain : public UIMain {
public:
    int loginStarts = 0;
    bool realLogin = false;
    void LoginStart() override
    {
        ++loginStarts;
        if (realLogin)
            UIMain::LoginStart();
    }
    using UIMain::Scene;
    using UIMain::m_menu;
    using UIMain::m_help;
    using UIMain::m_adStrip;
};

class SpineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TARVO_SHARED_DIR", TARVO_SOURCE_ROOT "/res/skin", 1);
        s_display = platform::ui::GtkInit() == 0;
        if (s_display)
            zqskin_load_file(TARVO_SOURCE_ROOT "/res/skin/config_tarvo.xml");
    }

    void SetUp() override
    {
        if (!s_display)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        setenv("TARVO_DOCUMENTS", m_dir.Path().c_str(), 1);
        zqlog_init((m_dir.Path() + "/").c_str());
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        ServiceTiming t;
        t.retryPauseMs = 1;
        t.connectTimeoutMs = 2000;
        t.receiveTimeoutMs = 5000;
        t.httpsConnectTimeoutMs = 2000;
        t.httpsTotalTimeoutMs = 5000;
        SetServiceTiming(t);
        zqsyscfg_init(m_dir.File("system.ini").c_str());
        zqsyscfg_write("isReport", "1");
        zqperson_init("");
        ResetValues();
        UIMain::WebViewsEnabled() = false;
        UIMain::WireScreensAtStart() = false; // each test sets the hooks it watches
        SNLogin::FirstShow() = false;
        SNMain::CurrentTab() = -1;
        MainHooks() = UIMainHooks{};
        SetDesktopOpenForTesting([this](const std::string& a) {
            opened.push_back(a);
            return 0;
        });
        UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
            boxes.push_back(text);
            return mode == 4 ? boxAnswer : IDOK;
        };
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
    }

    void TearDown() override
    {
        if (!s_display)
            return;
        main.reset();
        tcp_stop();
        zqcontact_close();
        zqlogininfo_close();
        platform::ui::UiThreadStop();
        UIMsgbox::TestAnswer() = nullptr;
        MainHooks() = UIMainHooks{};
        SetDesktopOpenForTesting(nullptr);
        SetServiceTiming(ServiceTiming{});
        zqperson_init("");
        zqlog_uninit();
        unsetenv("TARVO_DOCUMENTS");
    }

    // gValue as a fresh start of brand "tarvo" leaves it; the service is a
    // closed loopback port unless a test points it elsewhere.
    void ResetValues()
    {
        gValue.mBrandId = "tarvo";
        gValue.mVersion = "1.0.0";
        gValue.mSoftwareName = "Tarvo";
        gValue.mDataFolder = "My tarvo/tarvo/";
        gValue.mRecordFolder = "My tarvo/tarvo/record/";
        gValue.mOfficialWeb = "http://127.0.0.1:9";
        gValue.mAgwHttp = "http://127.0.0.1:9/";
        gValue.mAgwHttps = "https://127.0.0.1:9/";
        gValue.mLoginState = "normal";
        gValue.mChannelId = "1089"; // no invitation lookup at start
        gValue.mInvitedBy = "";
        gValue.mUid.Set(""); gValue.mMobile.Set(""); gValue.mEmail.Set("");
        gValue.mPassword = gValue.mPasswordMd5 = gValue.mSessionKey = "";
        gValue.mFirstLogin.Set("");
        gValue.mBalance.Set("0.00");
        gValue.mVipValidTime.Set("");
        gValue.mSipServers.Set({});
        gValue.mBest.Set({});
        gValue.mSign.Set(TSignToken{});
        for (std::string* s : {&gValue.pc_register, &gValue.pc_register_other, &gValue.pc_sign,
                               &gValue.pc_recharge, &gValue.pc_push, &gValue.pc_sys_notice, &gValue.pc_discount,
                               &gValue.pc_account_set_bindmob, &gValue.pc_vip})
            *s = "1";
    }

    // The main window, created and shown (its start-up shows the sign-in page).
    RecordingMain& MakeMain()
    {
        main = std::make_unique<RecordingMain>();
        EXPECT_TRUE(main->Create(kDialogPopupTemplate, nullptr));
        main->ShowWindow(SW_SHOW);
        PumpFor(50);
        return *main;
    }

    // A signed-in session's pages without a sign-in: the login state a
    // sign-in's success sets and the pages it makes. For the tests of the
    // pages and their wiring, not of the sign-in.
    RecordingMain& SignedInPages(RecordingMain& m)
    {
        gValue.mLoginState = "loginOK";
        m.MakeSessionPages();
        PumpFor(20);
        return m;
    }

    static bool Visible(const CWnd* w)
    {
        return w != nullptr && w->m_hWnd != nullptr && ::IsWindowVisible(w->m_hWnd);
    }

    void Click(UIButton& button)
    {
        button.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(button.GetDlgCtrlID()), BN_CLICKED),
                                        reinterpret_cast<LPARAM>(button.m_hWnd));
    }

    static inline bool s_display = false;
    tarvo_test::TempDir m_dir;
    std::unique_ptr<RecordingMain> main;
    std::vector<std::string> opened; // addresses handed to the browser
    std::vector<std::string> boxes;  // texts of message boxes
    int boxAnswer = IDYES;
};

} // namespace spinetest
