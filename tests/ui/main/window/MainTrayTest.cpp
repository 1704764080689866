// The tray icon: tip and picture by login state, the blink while signing in
// on fake time, and what the two clicks do.
#include "tests/ui/main/window/AroundFixture.h"

#include "ui/main/window/MainTimers.h"
#include "ui/main/window/MainTray.h"

#include <gtest/gtest.h>

using aroundtest::AroundTest;

namespace {

// The fixture routes the owner window's blink ticks to MainTray::Update and its tray notifications
// to OnNotify, as the main window does.
class MainTrayTest : public AroundTest {
protected:
    void SetUp() override
    {
        AroundTest::SetUp();
        // The main window's WM_TIMER 106 and WM_TRAY_NOTIFY reach the tray.
        m_owner.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_TIMER && wParam == MainTray::kBlinkTimer)
                m_trayIcon.Update();
            if (message == WM_TRAY_NOTIFY)
                m_trayIcon.OnNotify(wParam, lParam);
        };
    }
    void TearDown() override
    {
        // Runs even when a test failed before its own Remove, so no icon is left in the fake tray
        // for the next test.
        m_trayIcon.Remove();
        AroundTest::TearDown();
    }
    // Returns nullptr when the fake tray holds no icon for this owner and kIconId.
    const platform::ui::FakeTray::Icon* Icon() const { return m_tray->Find(m_owner.m_hWnd, MainTray::kIconId); }

    uitest::FakeClock m_clock;
    MainTray m_trayIcon;
};

TEST_F(MainTrayTest, TipAndPictureFollowTheLoginState)
{
    ASSERT_TRUE(m_trayIcon.Add(m_owner.m_hWnd));
    ASSERT_NE(Icon(), nullptr);
    EXPECT_EQ(Icon()->data.tip, "Tarvo 未登录");
    // Picture 129 is the signed-out icon and 130 the signed-in one. The tip is the product name
    // plus a state word, or the account text once signed in.
    EXPECT_EQ(Icon()->data.iconId, 129);
    EXPECT_EQ(Icon()->data.uCallbackMessage, WM_TRAY_NOTIFY);

    gValue.mLoginState = "loginOK";
    m_trayIcon.Update();
    EXPECT_EQ(Icon()->data.tip, "13800000001") << "the account text of the account type";
    EXPECT_EQ(Icon()->data.iconId, 130);

    gValue.mLoginState = "normal";
    m_trayIcon.Update();
    EXPECT_EQ(Icon()->data.tip, "Tarvo 未登录");
    EXPECT_EQ(Icon()->data.iconId, 129);

    m_trayIcon.Remove();
    EXPECT_EQ(Icon(), nullptr);
}

TEST_F(MainTrayTest, TheIconBlinksEvery800msWhileSigningInAndStopsAfterwards)
{
    ASSERT_TRUE(m_trayIcon.Add(m_owner.m_hWnd));
    gValue.mLoginState = "logining";
    m_trayIcon.Update();
    EXPECT_EQ(Icon()->data.tip, "Tarvo 登录中");
    // While signing in, each kBlinkMs tick swaps the picture, starting from 130: 130, 129, 130,
    // 129, 130.
    std::vector<int> seen{Icon()->data.iconId};
    for (int tick = 0; tick < 4; ++tick) {
        const size_t before = m_owner.Count(WM_TIMER);
        m_clock.Advance(MainTray::kBlinkMs);
        // The test waits until the owner has counted one more WM_TIMER, so each iteration samples
        // exactly one blink.
        ASSERT_TRUE(uitest::PumpUntil([&] { return m_owner.Count(WM_TIMER) > before; }));
        seen.push_back(Icon()->data.iconId);
    }
    EXPECT_EQ(seen, (std::vector<int>{130, 129, 130, 129, 130}));

    gValue.mLoginState = "loginOK";
    m_trayIcon.Update();
    const size_t ticks = m_owner.Count(WM_TIMER);
    m_clock.Advance(5 * MainTray::kBlinkMs);
    for (int i = 0; i < 20; ++i)
        platform::ui::PumpMessages();
    // Once the state is "loginOK", Update stops the blink timer. No tick arrives over five
    // periods, and the picture rests at the signed-in 130.
    EXPECT_EQ(m_owner.Count(WM_TIMER), ticks) << "the blink timer stopped";
    EXPECT_EQ(Icon()->data.iconId, 130);
}

TEST_F(MainTrayTest, ARightClickShowsTheTrayMenuAndALeftClickRestoresTheWindow)
{
    ASSERT_TRUE(m_trayIcon.Add(m_owner.m_hWnd));
    int restored = 0;
    GetMainMenuLinks().restoreMainWindow = [&] { ++restored; };
    std::vector<UINT> offered;
    // The chooser records the commands the menu offered and picks kTrayQuit, so the right click
    // ends in a "Quit" call.
    platform::ui::SetMenuChooserForTesting([&](const platform::ui::PopupMenu& menu) {
        offered = menu.Commands();
        return static_cast<UINT>(kTrayQuit);
    });
    ASSERT_TRUE(m_tray->Click(m_owner.m_hWnd, MainTray::kIconId, WM_RBUTTONUP));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !m_main.calls.empty(); }));
    EXPECT_EQ(offered, (std::vector<UINT>{1004, 1006}));
    EXPECT_EQ(m_main.calls, std::vector<std::string>{"Quit"});

    ASSERT_TRUE(m_tray->Click(m_owner.m_hWnd, MainTray::kIconId, WM_LBUTTONDOWN));
    ASSERT_TRUE(uitest::PumpUntil([&] { return restored == 1; }));
    // Other mouse messages and other icons do nothing.
    m_trayIcon.OnNotify(MainTray::kIconId, WM_MOUSEMOVE);
    // Only a left button down on kIconId restores the window. A mouse move, or a click on another
    // icon id (10006), changes nothing.
    m_trayIcon.OnNotify(10006, WM_LBUTTONDOWN);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(m_main.calls.size(), 1u);
}

} // namespace
