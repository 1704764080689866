// Tray icon and pop-up menus through their test seams (no display).
#include <gtest/gtest.h>

#include "platform/ui/PopupMenu.h"
#include "platform/ui/TrayIcon.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::ui::FakeTray;
using platform::ui::NotifyIconData;
using platform::ui::PopupMenu;

namespace {

// Installs a FakeTray before each test. tray is a non-owning pointer to the fake that the backend
// now holds.
class TrayTest : public uitest::UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        auto fake = std::make_unique<FakeTray>();
        tray = fake.get();
        platform::ui::SetTrayBackend(std::move(fake));
        ASSERT_TRUE(owner.Create());
    }
    void TearDown() override {
        platform::ui::SetTrayBackend(nullptr);
        platform::ui::SetMenuChooserForTesting(nullptr);
        UiThreadTest::TearDown();
    }
    // Every record uses the same owner and uID 10005. The icon bytes follow the icon id, e.g. 129
    // gives "icon-129".
    NotifyIconData Record(const char* tip, int icon) {
        NotifyIconData d;
        d.hWnd = owner.m_hWnd;
        d.uID = 10005;
        d.uCallbackMessage = WM_TRAY_NOTIFY;
        d.iconId = icon;
        d.iconBytes = "icon-" + std::to_string(icon);
        d.tip = tip;
        return d;
    }

    FakeTray* tray = nullptr;
    uitest::RecordingWindow owner;
};

TEST_F(TrayTest, AddModifyAndDeleteFollowTheShellsRules) {
    // NIM_MODIFY needs an icon already added, and a second NIM_ADD for the same owner and uID is
    // refused.
    EXPECT_FALSE(Shell_NotifyIcon(platform::ui::NIM_MODIFY, Record("x", 129)));  // not there yet
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_ADD, Record("Tarvo 未登录", 129)));
    EXPECT_FALSE(Shell_NotifyIcon(platform::ui::NIM_ADD, Record("again", 129)));
    NotifyIconData change = Record("Tarvo 登录中", 130);
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_MODIFY, change));
    change.iconBytes.clear();  // no icon given: the icon stays
    change.tip = "13800138000";
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_MODIFY, change));
    const FakeTray::Icon* icon = tray->Find(owner.m_hWnd, 10005);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->data.tip, "13800138000");
    EXPECT_EQ(icon->data.iconId, 130);
    // changes counts the two successful NIM_MODIFY calls.
    EXPECT_EQ(icon->changes, 2);
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_DELETE, change));
    EXPECT_EQ(tray->Find(owner.m_hWnd, 10005), nullptr);
    // Deleting an icon that is gone returns false.
    EXPECT_FALSE(Shell_NotifyIcon(platform::ui::NIM_DELETE, change));
}

TEST_F(TrayTest, ClicksReachTheOwnerAsTheCallbackMessage) {
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_ADD, Record("t", 129)));
    // Click posts the callback message with wParam = uID and lParam = the mouse message.
    ASSERT_TRUE(tray->Click(owner.m_hWnd, 10005, WM_LBUTTONDOWN));
    ASSERT_TRUE(tray->Click(owner.m_hWnd, 10005, WM_RBUTTONUP));
    // An unknown uID returns false and posts nothing, so the count stays at 2.
    EXPECT_FALSE(tray->Click(owner.m_hWnd, 10006, WM_RBUTTONUP));
    ASSERT_TRUE(uitest::PumpUntil([&] { return owner.Count(WM_TRAY_NOTIFY) == 2; }));
    std::vector<std::pair<WPARAM, LPARAM>> got;
    for (const auto& r : owner.received) {
        if (r.message == WM_TRAY_NOTIFY) got.emplace_back(r.wParam, r.lParam);
    }
    EXPECT_EQ(got, (std::vector<std::pair<WPARAM, LPARAM>>{{10005, 513}, {10005, 517}}));
}

TEST_F(TrayTest, MenusReturnTheCommandTheUserChose) {
    PopupMenu menu;
    PopupMenu& help = menu.AppendSubMenu("帮助中心");
    help.AppendItem(1001, "使用帮助");
    help.AppendItem(1002, "Tarvo官网");
    menu.AppendItem(1004, "打开主面板");
    menu.AppendSeparator();
    menu.AppendItem(1006, "退出软件");
    // Commands lists every command id in menu order, those of the submenu included, and skips the
    // submenu entry and the separator.
    EXPECT_EQ(menu.Commands(), (std::vector<UINT>{1001, 1002, 1004, 1006}));
    // Items holds the four top-level entries: submenu, item, separator and item.
    EXPECT_EQ(menu.Items().size(), 4u);

    std::vector<std::string> shownTexts;
    // The chooser takes the place of showing the menu. Its return value becomes Track's result,
    // here the command found by its text.
    platform::ui::SetMenuChooserForTesting([&](const PopupMenu& m) {
        for (const auto& item : m.Items()) shownTexts.push_back(item.text);
        return m.FindCommand("使用帮助");
    });
    EXPECT_EQ(menu.Track(owner.m_hWnd), 1001u);
    // The separator shows as an empty text.
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"帮助中心", "打开主面板", "", "退出软件"}));
    platform::ui::SetMenuChooserForTesting([](const PopupMenu&) { return 0u; });  // dismissed
    EXPECT_EQ(menu.Track(owner.m_hWnd), 0u);
}

}  // namespace
