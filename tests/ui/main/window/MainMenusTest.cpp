// The two menus: which entries each state and brand switch gives, in which
// order, and what each command does.
#include "tests/ui/main/window/AroundFixture.h"

#include "app/zqsettings.h"

#include <gtest/gtest.h>

using aroundtest::AroundTest;
using platform::ui::PopupMenu;

namespace {

// The menu as lines: "id text", "-" for a separator, "[text]" opening a
// sub-menu and "]" closing it.
std::vector<std::string> Lines(const PopupMenu& menu)
{
    std::vector<std::string> out;
    for (const PopupMenu::Item& item : menu.Items()) {
        if (item.kind == PopupMenu::Kind::kSeparator) {
            out.push_back("-");
        } else if (item.kind == PopupMenu::Kind::kSubMenu) {
            out.push_back("[" + item.text);
            // Each nested item is flattened by recursion, and every level adds two more spaces of
            // indent, so a sub-menu inside a sub-menu would read as four spaces before "id text".
            for (const std::string& line : Lines(*item.sub))
                out.push_back("  " + line);
            out.push_back("]");
        } else {
            // Commands print their numeric id before their text: id 1004 with text "打开主面板" becomes
            // the line "1004 打开主面板".
            out.push_back(std::to_string(item.id) + " " + item.text);
        }
    }
    return out;
}

using Lines_t = std::vector<std::string>;

// Uses the shared fixture as it is: login state "normal", every brand switch "1", a recording main
// window, and a desktop opener that only records addresses.
class MainMenus : public AroundTest {};

TEST_F(MainMenus, TheTrayMenuOffersOnlyOpenAndQuitWhileSignedOut)
{
    // "logining" counts as signed out here. It gives the same two entries as "normal".
    for (const char* state : {"normal", "logining"}) {
        gValue.mLoginState = state;
        PopupMenu menu;
        BuildTrayMenu(menu);
        EXPECT_EQ(Lines(menu), (Lines_t{"1004 打开主面板", "1006 退出软件"})) << state;
    }
}

TEST_F(MainMenus, TheTrayMenuWhileSignedInHasHelpAndSwitchingAccounts)
{
    gValue.mLoginState = "loginOK";
    PopupMenu menu;
    BuildTrayMenu(menu);
    EXPECT_EQ(Lines(menu), (Lines_t{"[帮助中心", "  1001 使用帮助", "  1002 塔沃官网", "  1003 关于塔沃", "]",
                                    "1004 打开主面板", "1005 切换账号", "1006 退出软件"}));
}

TEST_F(MainMenus, TheMainMenuWithEverySwitchOnHoldsEveryEntryInOrder)
{
    PopupMenu menu;
    BuildMainMenu(menu);
    // No command numbered 109 appears in the expected list. The help sub-menu's own line shows
    // only its text, and its entries run from 110 to 112.
    EXPECT_EQ(Lines(menu), (Lines_t{"100 账户充值", "101 话单详情", "102 充值记录", "103 邀请好友送话费", "-",
                                    "104 添加联系人", "105 下载通讯录", "-", "106 我的账户", "107 检查更新",
                                    "108 系统设置", "[使用帮助", "  110 帮助中心", "  111 塔沃官网",
                                    "  112 关于塔沃", "]", "113 意见反馈", "114 QQ客服", "-", "115 更改账号",
                                    "116 退出软件"}));
}

TEST_F(MainMenus, SwitchesOffLeaveTheirEntriesOutOfBothMenus)
{
    aroundtest::SetSwitches("0");
    gValue.mLoginState = "loginOK";
    PopupMenu mainMenu, trayMenu;
    BuildMainMenu(mainMenu);
    BuildTrayMenu(trayMenu);
    // The leading separator stays even though every entry above it is gone. 107, 112, 113 and 114
    // drop out along with the account entries.
    EXPECT_EQ(Lines(mainMenu), (Lines_t{"-", "104 添加联系人", "105 下载通讯录", "-", "106 我的账户", "108 系统设置",
                                        "[使用帮助", "  110 帮助中心", "  111 塔沃官网", "]", "-",
                                        "115 更改账号", "116 退出软件"}));
    // Not "1" is off, whatever else it says.
    gValue.pc_about = "true";
    PopupMenu again;
    BuildTrayMenu(again);
    // FindCommand gives 0 when no entry has that text.
    EXPECT_EQ(again.FindCommand("关于塔沃"), 0u);
}

TEST_F(MainMenus, CommandsReachTheMainWindowAndTheWebSite)
{
    struct Case {
        bool tray;
        UINT id;
        const char* call;    // expected call on the main window, or ""
        const char* address; // expected start of the opened address, or ""
    } cases[] = {
        {true, kTrayHelp, "", "http://127.0.0.1:9/about/khbz.htm?"},
        {true, kTrayWebsite, "", "http://127.0.0.1:9/index.htm?"},
        {true, kTrayAbout, "OpenDialog UIAboutMe", ""},
        {true, kTraySwitchAccount, "Logout true", ""},
        {true, kTrayQuit, "Quit", ""},
        {false, kMenuRecharge, "", "http://127.0.0.1:9/paycenter?"},
        {false, kMenuCallRecords, "", "http://127.0.0.1:9/callrecords.act?"},
        {false, kMenuRechargeRecords, "", "http://127.0.0.1:9/orderinfo.act?"},
        {false, kMenuInvite, "", "http://127.0.0.1:9/free/index.htm?"},
        {false, kMenuAddContact, "ShowScene 10010", ""},
        {false, kMenuMyAccount, "ShowScene 3009", ""},
        {false, kMenuCheckUpdate, "OpenDialog UIUpdate", ""},
        {false, kMenuSettings, "ShowScene 3011", ""},
        {false, kMenuHelpCentre, "", "http://127.0.0.1:9/about/khbz.htm?"},
        {false, kMenuWebsite, "", "http://127.0.0.1:9/index.htm?"},
        {false, kMenuAbout, "OpenDialog UIAboutMe", ""},
        {false, kMenuFeedback, "ShowScene 10017", ""},
        {false, kMenuQQService, "", "tencent://message/?uin=10000"},
        {false, kMenuChangeAccount, "Logout true", ""},
    };
    for (const Case& c : cases) {
        // Both recorders are cleared for each case, so every expectation sees only what that one
        // command did.
        m_main.calls.clear();
        m_opened.clear();
        if (c.tray)
            PerformTrayCommand(c.id);
        else
            PerformMainMenuCommand(c.id);
        // An empty expected call means the command must leave the main window untouched.
        if (*c.call)
            EXPECT_EQ(m_main.calls, Lines_t{c.call}) << c.id;
        else
            EXPECT_TRUE(m_main.calls.empty()) << c.id;
        if (*c.address) {
            ASSERT_EQ(m_opened.size(), 1u) << c.id;
            // rfind at position 0 checks a prefix. The opened address must begin with the expected
            // text, and the query after "?" is not compared.
            EXPECT_EQ(m_opened[0].rfind(c.address, 0), 0u) << c.id << ": " << m_opened[0];
        } else {
            EXPECT_TRUE(m_opened.empty()) << c.id;
        }
    }
}

TEST_F(MainMenus, TheTrayMenuIsShownForTheIconAndItsChoicePerformed)
{
    gValue.mLoginState = "loginOK";
    std::vector<UINT> offered;
    // The chooser stands in for the user. It records the offered commands and picks the entry with
    // this text, which the earlier tray test shows as 1005.
    platform::ui::SetMenuChooserForTesting([&](const PopupMenu& menu) {
        offered = menu.Commands();
        return menu.FindCommand("切换账号");
    });
    ShowTrayMenu(m_owner.m_hWnd);
    // Commands lists the help sub-menu's entries 1001 to 1003 in place, ahead of the top-level
    // ones.
    EXPECT_EQ(offered, (std::vector<UINT>{1001, 1002, 1003, 1004, 1005, 1006}));
    EXPECT_EQ(m_main.calls, Lines_t{"Logout true"});

    // Dismissed: nothing happens.
    m_main.calls.clear();
    // Returning 0 is a dismissed menu.
    platform::ui::SetMenuChooserForTesting([](const PopupMenu&) { return 0u; });
    ShowMainMenu(m_owner.m_hWnd);
    EXPECT_TRUE(m_main.calls.empty());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(MainMenus, QuitFromTheMainMenuGoesThroughTheCloseHandling)
{
    // The close handling may ask first: the menu posts WM_CLOSE rather than quitting.
    uitest::RecordingWindow window;
    ASSERT_TRUE(window.Create());
    HWND saved = m_main.m_hWnd;
    // The handle is swapped so that the posted WM_CLOSE lands on a window that counts it. It is
    // put back at once, before any pumping.
    m_main.m_hWnd = window.m_hWnd;
    PerformMainMenuCommand(kMenuQuit);
    m_main.m_hWnd = saved;
    // WM_CLOSE is posted rather than sent, so it arrives only once messages are pumped.
    ASSERT_TRUE(uitest::PumpUntil([&] { return window.Count(WM_CLOSE) == 1; }));
    EXPECT_TRUE(m_main.calls.empty());
}

TEST_F(MainMenus, DownloadingContactsChecksWhatRunsAndThePersonSetting)
{
    tarvo_test::TempDir person;
    // The person settings live in their own temp file, so the "autocontact" writes stay within
    // this test. The empty path at the end detaches them again.
    zqperson_init((person.Path() + "/person.ini").c_str());
    bool running = true;
    int checks = 0;
    GetMainMenuLinks().contactDownloadRunning = [&] { return running; };
    GetMainMenuLinks().checkContactByUser = [&] { ++checks; };

    // While a download runs, the command only shows a mode-0 message box and starts nothing.
    PerformMainMenuCommand(kMenuDownloadContact);
    EXPECT_EQ(m_boxes, Lines_t{"0 正在下载通讯录..."});
    EXPECT_TRUE(m_main.calls.empty());

    running = false;
    zqperson_write("autocontact", "true");
    // With "autocontact" set to "true", the download starts directly and the user check is
    // skipped.
    PerformMainMenuCommand(kMenuDownloadContact);
    EXPECT_EQ(m_main.calls, Lines_t{"StartDownloadContact"});
    EXPECT_EQ(checks, 0);

    zqperson_write("autocontact", "false");
    PerformMainMenuCommand(kMenuDownloadContact);
    EXPECT_EQ(checks, 1);
    // With "false", the user check runs instead, and no second StartDownloadContact is recorded.
    EXPECT_EQ(m_main.calls.size(), 1u);
    zqperson_init("");
}

} // namespace
