// The main window's two pop-up menus: the main menu behind the title bar's
// menu button (10002) and the tray menu on the notification-area icon. Each
// is built from the login state and the brand switches, shown at the pointer,
// and the command the user picks is performed at once.
//
// Building and performing are separate so that tests check the items of each
// state without showing a menu. Entries a brand switch hides are not in the
// menu, so their commands cannot arrive.
//
// What belongs to other screens (the contact editor, the contact download
// flag, the user's own contact check) is reached through MainMenuLinks, which
// the main window fills in; an empty link does nothing. UI thread only.
#pragma once

#include "platform/ui/PopupMenu.h"

#include <functional>
#include <string>

// Tray menu commands.
enum TrayMenuCommand : UINT {
    kTrayHelp = 1001,          // "使用帮助": web help centre
    kTrayWebsite = 1002,       // "{mini name}官网"
    kTrayAbout = 1003,         // "关于{mini name}": the about box
    kTrayOpenMain = 1004,      // "打开主面板"
    kTraySwitchAccount = 1005, // "切换账号"
    kTrayQuit = 1006,          // "退出软件"
};

// Main menu commands.
enum MainMenuCommand : UINT {
    kMenuRecharge = 100,
    kMenuCallRecords = 101,
    kMenuRechargeRecords = 102,
    kMenuInvite = 103,
    kMenuAddContact = 104,
    kMenuDownloadContact = 105,
    kMenuMyAccount = 106,
    kMenuCheckUpdate = 107,
    kMenuSettings = 108,
    kMenuHelpCentre = 110,
    kMenuWebsite = 111,
    kMenuAbout = 112,
    kMenuFeedback = 113,
    kMenuQQService = 114,
    kMenuChangeAccount = 115,
    kMenuQuit = 116,
};

// What the menus need of screens that are not theirs. Set by the main window.
struct MainMenuLinks {
    // Restore the main window and make it the foreground window (tray 1004).
    std::function<void()> restoreMainWindow;
    // Open the contact editor for a new contact (main menu 104). Empty: show
    // the editor's page.
    std::function<void()> newContact;
    // True while "DownloadContact" runs (main menu 105).
    std::function<bool()> contactDownloadRunning;
    // Start "CheckContact" as asked for by the user (main menu 105).
    std::function<void()> checkContactByUser;
};
MainMenuLinks& GetMainMenuLinks();

// The menus as the current state asks for them (gValue: login state, brand
// switches, short product name).
void BuildTrayMenu(platform::ui::PopupMenu& menu);
void BuildMainMenu(platform::ui::PopupMenu& menu);

// Perform one command (0 does nothing).
void PerformTrayCommand(UINT id);
void PerformMainMenuCommand(UINT id);

// Build, show at the pointer for owner, and perform what was picked.
// The main window's handlers call these: WM_TRAY_NOTIFY with WM_RBUTTONUP
// (through MainTray::OnNotify) and WM_COMMAND 10002.
void ShowTrayMenu(HWND owner);
void ShowMainMenu(HWND owner);
