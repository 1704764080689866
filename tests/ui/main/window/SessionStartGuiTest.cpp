// What the main window's own sign-in sets up for the session, on a display:
// the timers the signed-in period runs (started by the sign-in itself, on
// fake time) and person.ini, which only a user's own folder may hold.
#include "tests/ui/main/SpineFixture.h"

#include "platform/Paths.h"
#include "platform/ui/MessagePayload.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/main/window/MainTimers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace platform::ui;

namespace {

using spinetest::PumpFor;

class SessionStart : public spinetest::SpineTest {
protected:
    void SetUp() override
    {
        spinetest::SpineTest::SetUp();
        if (IsSkipped())
            return;
        // No phone: the sign-in's registration has no password to send.
        gValue.mBest.Set({"127.0.0.1", 9});
        gValue.mPassword.clear();
        gValue.mInfoShowTime = 0;
        gValue.mInfoOn = 0;
        gValue.pc_sys_notice = "0";
        gValue.pc_push = "1";
    }
    void TearDown() override
    {
        if (main && gValue.mLoginState == "loginOK")
            main->Logout(false);
        spinetest::SpineTest::TearDown();
    }
    // The answer of "Login" for the uid typed or given by the service.
    void SignedIn(const std::string& uid)
    {
        gValue.mUid.Set(uid);
        gValue.mLoginState = "logining";
        ::SendMessage(main->m_hWnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("Login"));
    }
    static std::string Text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string UserFile(const std::string& uid, const char* name) const
    {
        return m_dir.Path() + "/" + gValue.mDataFolder + uid + "/" + name;
    }
};

TEST_F(SessionStart, ARefusedUidWritesNoUsersPersonFile)
{
    auto& m = MakeMain();
    SignedIn("1001");
    ASSERT_EQ(gValue.mLoginState, "loginOK");
    const std::string first = UserFile("1001", "person.ini");
    ASSERT_TRUE(platform::FileExists(first)) << "the user's own settings";
    m.Logout(true);
    std::remove(first.c_str());

    // The next account's uid cannot name a folder of its own: its sign-in
    // saves its settings nowhere, not in the last user's file.
    SignedIn("../1002");
    ASSERT_EQ(gValue.mLoginState, "loginOK");
    EXPECT_FALSE(platform::FileExists(first)) << Text(first);
    std::string autologin = "unread";
    zqperson_read("autologin", autologin);
    EXPECT_EQ(autologin, "");
}

TEST_F(SessionStart, TheSignInStartsTheSessionTimersAndTheSignOutStopsThem)
{
    uitest::FakeClock clock;
    UIMain::WireScreensAtStart() = true;
    auto& m = MakeMain();
    std::vector<UINT_PTR> fired;
    ASSERT_TRUE(MainHooks().onTimer);
    auto timers = MainHooks().onTimer;
    MainHooks().onTimer = [&](UIMain& w, UINT_PTR id) {
        if (id != kTimerTrayBlink)
            fired.push_back(id);
        timers(w, id);
    };
    auto advance = [&](int64_t ms) {
        for (int64_t done = 0; done < ms; done += 1000) {
            clock.Advance(std::min<int64_t>(1000, ms - done));
            for (int i = 0; i < 5; ++i)
                PumpMessages();
        }
    };
    auto count = [&](UINT_PTR id) { return std::count(fired.begin(), fired.end(), id); };

    SignedIn("1001");
    ASSERT_EQ(gValue.mLoginState, "loginOK");
    advance(9000);
    EXPECT_EQ(count(kTimerAdvert), 0);
    advance(1000);
    EXPECT_EQ(count(kTimerAdvert), 1) << "the advertisement step, ten seconds after the sign-in";
    EXPECT_EQ(count(kTimerStripTarget), 1);
    EXPECT_EQ(count(kTimerInfoPopup), 0);
    advance(10000);
    EXPECT_EQ(count(kTimerInfoPopup), 1) << "the information pop-up after the default 20 s";
    EXPECT_EQ(gValue.mInfoShowTime, 20);
    advance(20000);
    EXPECT_EQ(count(kTimerAdvert), 4);
    EXPECT_EQ(count(kTimerStripTarget), 1) << "once";
    EXPECT_EQ(count(kTimerInfoPopup), 1) << "once";
    EXPECT_EQ(count(kTimerBubbleQueue), 1) << "the greeting's bubble";

    // The session's answers start theirs.
    TPushMsg notice;
    notice.kind = 0;
    notice.content = "notice";
    gValue.mSysNotice.Set(notice);
    ::SendMessage(m.m_hWnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("GetSysNotice"));
    ::SendMessage(m.m_hWnd, WM_TASK_RESULT, 0, 1, MakeTextPayload("TCPMsg"));
    advance(1000);
    EXPECT_EQ(count(kTimerSysNotice), 1);
    advance(24000);
    EXPECT_EQ(count(kTimerPushMessage), 1) << "the pushed message's bubble 25 s after it came";

    // Signed out, nothing of the session fires any more.
    m.Logout(true);
    const size_t before = fired.size();
    advance(60000);
    EXPECT_EQ(fired.size(), before);
    MainHooks().onTimer = timers;
}

} // namespace
