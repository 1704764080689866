// What the tray, menu and timer tests share: a main window that records what
// it is asked to do, a plain window that owns the timers, fake time, a fake
// tray, a chooser standing in for the user at the menu, and the global values
// of a fresh start with the brand switches on.
#pragma once

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TrayIcon.h"
#include "tests/TempDir.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/MainMenus.h"
#include "ui/main/window/UIMain.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace aroundtest {

struct RecordingMain : UIMain {
    std::vector<std::string> calls;
    void ShowScene(int id) override { calls.push_back("ShowScene " + std::to_string(id)); }
    void OpenDialog(const char* name) override { calls.push_back(std::string("OpenDialog ") + name); }
    void OpenUIBubble(const TPushMsg& msg) override { calls.push_back("OpenUIBubble " + msg.content); }
    void StartDownloadContact() override { calls.push_back("StartDownloadContact"); }
    void QueryBalance() override { calls.push_back("QueryBalance"); }
    int Logout(bool toLogin) override
    {
        calls.push_back(std::string("Logout ") + (toLogin ? "true" : "false"));
        return 0;
    }
    void Quit() override { calls.push_back("Quit"); }
    void UpdateTrayIcon() override { calls.push_back("UpdateTrayIcon"); }
    using UIMain::AddPopup;
};

// Every switch the menus look at, on or off.
inline void SetSwitches(const char* value)
{
    for (std::string* s : {&gValue.pc_about, &gValue.pc_account_info_rechange, &gValue.pc_account_info_datail,
                           &gValue.pc_account_info_recharge_detail, &gValue.pc_invite_friend, &gValue.pc_update,
                           &gValue.pc_ideaback, &gValue.pc_qq_service, &gValue.pc_sys_notice, &gValue.pc_push})
        *s = value;
}

class AroundTest : public uitest::UiThreadTest {
protected:
    void SetUp() override
    {
        UiThreadTest::SetUp();
        gValue.mAdverts.Set(TAdvertLists {});
        gValue.mInfoOn = 0;
        gValue.mInfoShowTime = 0;
        gValue.mAdShowing = 0;
        gValue.mSoftwareName = "Tarvo";
        gValue.mMiniSoftwareName = "塔沃";
        gValue.mOfficialWeb = "http://127.0.0.1:9";
        gValue.mVersion = "1.0.0";
        gValue.mBrandId = "tarvo";
        gValue.mQQServiceLink = "tencent://message/?uin=10000&site=&menu=yes";
        gValue.mLoginState = "normal";
        gValue.mUid.Set("1001");
        gValue.mAccountType = "mobile";
        gValue.mMobile.Set("13800000001");
        SetSwitches("1");
        // Named mutexes of this test only: tests run side by side.
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        zqlog_init((m_dir.Path() + "/").c_str());
        gValue.mTempHtml = m_dir.File("temp.html");
        auto fake = std::make_unique<platform::ui::FakeTray>();
        m_tray = fake.get();
        platform::ui::SetTrayBackend(std::move(fake));
        SetDesktopOpenForTesting([this](const std::string& address) {
            m_opened.push_back(address);
            return 0;
        });
        UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
            m_boxes.push_back(std::to_string(mode) + " " + text);
            return IDOK;
        };
        ASSERT_TRUE(m_owner.Create());
    }
    void TearDown() override
    {
        platform::ui::SetMenuChooserForTesting(nullptr);
        platform::ui::SetTrayBackend(nullptr);
        SetDesktopOpenForTesting(nullptr);
        UIMsgbox::TestAnswer() = nullptr;
        GetMainMenuLinks() = {};
        zqlog_uninit();
        UiThreadTest::TearDown();
    }

    tarvo_test::TempDir m_dir;
    RecordingMain m_main;
    uitest::RecordingWindow m_owner; // stands in for the main window's handle
    platform::ui::FakeTray* m_tray = nullptr;
    std::vector<std::string> m_opened; // addresses handed to the desktop
    std::vector<std::string> m_boxes;  // "mode text" of every message box
};

} // namespace aroundtest
