/*
 * Builds and runs the tray menu and the main window's menu: Show* fills a PopupMenu, Track returns
 * the chosen id, and Perform* dispatches it. The tray menu's entries depend on whether the state
 * is "loginOK", and many main-menu entries appear only when their gValue switch is exactly "1".
 * Actions open operator pages, call gUIMain, or call hooks held in the single MainMenuLinks
 * instance. An unset hook falls back to gUIMain or does nothing, and every use of gUIMain is
 * guarded against null.
 */
#include "ui/main/window/MainMenus.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMain.h"

namespace {

// Only "loginOK" counts; a sign-in still under way does not.
bool SignedIn() { return gValue.mLoginState == "loginOK"; }

// A restoreMainWindow hook, when set, replaces the built-in restore, raise and foreground steps
// entirely.
void RestoreMainWindow()
{
    MainMenuLinks& links = GetMainMenuLinks();
    if (links.restoreMainWindow) {
        links.restoreMainWindow();
        return;
    }
    if (gUIMain && gUIMain->m_hWnd) {
        gUIMain->ShowWindow(SW_RESTORE);
        ::BringWindowToTop(gUIMain->m_hWnd);
        ::SetForegroundWindow(gUIMain->m_hWnd);
    }
}

// Checks are made in order: a download already running only shows a notice; an "autocontact"
// setting of "true" starts the download directly; anything else goes to the checkContactByUser
// hook, and nothing happens if no hook is set.
void DownloadContactByUser()
{
    MainMenuLinks& links = GetMainMenuLinks();
    if (links.contactDownloadRunning && links.contactDownloadRunning()) {
        UIMsgbox::Show(0, "正在下载通讯录...");
        return;
    }
    std::string autoContact;
    zqperson_read("autocontact", autoContact);
    if (autoContact == "true") {
        if (gUIMain)
            gUIMain->StartDownloadContact();
        return;
    }
    if (links.checkContactByUser)
        links.checkContactByUser();
}

} // namespace

// One instance per process, created on first call; its hooks stay empty until someone assigns
// them.
MainMenuLinks& GetMainMenuLinks()
{
    static MainMenuLinks links;
    return links;
}

// When signed out, the menu has only the open-main and quit entries; when signed in, the help
// sub-menu comes first and the switch-account entry is added before quit.
void BuildTrayMenu(platform::ui::PopupMenu& menu)
{
    if (SignedIn()) {
        platform::ui::PopupMenu& help = menu.AppendSubMenu("帮助中心");
        help.AppendItem(kTrayHelp, "使用帮助");
        help.AppendItem(kTrayWebsite, gValue.mMiniSoftwareName + "官网");
        if (gValue.pc_about == "1")
            help.AppendItem(kTrayAbout, "关于" + gValue.mMiniSoftwareName);
    }
    menu.AppendItem(kTrayOpenMain, "打开主面板");
    if (SignedIn())
        menu.AppendItem(kTraySwitchAccount, "切换账号");
    menu.AppendItem(kTrayQuit, "退出软件");
}

// The first separator is appended unconditionally, so with all four account switches off the menu
// begins with a separator.
void BuildMainMenu(platform::ui::PopupMenu& menu)
{
    const std::string& mini = gValue.mMiniSoftwareName;
    if (gValue.pc_account_info_rechange == "1")
        menu.AppendItem(kMenuRecharge, "账户充值");
    if (gValue.pc_account_info_datail == "1")
        menu.AppendItem(kMenuCallRecords, "话单详情");
    if (gValue.pc_account_info_recharge_detail == "1")
        menu.AppendItem(kMenuRechargeRecords, "充值记录");
    if (gValue.pc_invite_friend == "1")
        menu.AppendItem(kMenuInvite, "邀请好友送话费");
    menu.AppendSeparator();
    menu.AppendItem(kMenuAddContact, "添加联系人");
    menu.AppendItem(kMenuDownloadContact, "下载通讯录");
    menu.AppendSeparator();
    menu.AppendItem(kMenuMyAccount, "我的账户");
    if (gValue.pc_update == "1")
        menu.AppendItem(kMenuCheckUpdate, "检查更新");
    menu.AppendItem(kMenuSettings, "系统设置");
    // The help sub-menu follows the settings entry.
    platform::ui::PopupMenu& help = menu.AppendSubMenu("使用帮助");
    help.AppendItem(kMenuHelpCentre, "帮助中心");
    help.AppendItem(kMenuWebsite, mini + "官网");
    if (gValue.pc_about == "1")
        help.AppendItem(kMenuAbout, "关于" + mini);
    // Feedback and QQ service are added to the top-level menu after the help sub-menu, not inside
    // it.
    if (gValue.pc_ideaback == "1")
        menu.AppendItem(kMenuFeedback, "意见反馈");
    if (gValue.pc_qq_service == "1")
        menu.AppendItem(kMenuQQService, "QQ客服");
    menu.AppendSeparator();
    menu.AppendItem(kMenuChangeAccount, "更改账号");
    menu.AppendItem(kMenuQuit, "退出软件");
}

void PerformTrayCommand(UINT id)
{
    switch (id) {
    case kTrayHelp:
        OpenOperatorPage("/about/khbz.htm");
        break;
    case kTrayWebsite:
        OpenOperatorPage("/index.htm");
        break;
    case kTrayAbout:
        if (gUIMain)
            gUIMain->OpenDialog("UIAboutMe");
        break;
    case kTrayOpenMain:
        RestoreMainWindow();
        break;
    case kTraySwitchAccount:
        if (gUIMain)
            gUIMain->Logout(true);
        break;
    case kTrayQuit:
        if (gUIMain)
            gUIMain->Quit();
        break;
    default:
        break;
    }
}

void PerformMainMenuCommand(UINT id)
{
    switch (id) {
    case kMenuRecharge:
        OpenOperatorPage("/paycenter");
        break;
    case kMenuCallRecords:
        OpenOperatorPage("/callrecords.act");
        break;
    case kMenuRechargeRecords:
        OpenOperatorPage("/orderinfo.act");
        break;
    case kMenuInvite:
        OpenOperatorPage("/free/index.htm");
        break;
    // The newContact hook takes precedence; SCENE_INSERT is shown only when no hook is set.
    case kMenuAddContact:
        if (GetMainMenuLinks().newContact)
            GetMainMenuLinks().newContact();
        else if (gUIMain)
            gUIMain->ShowScene(SCENE_INSERT);
        break;
    case kMenuDownloadContact:
        DownloadContactByUser();
        break;
    case kMenuMyAccount:
        if (gUIMain)
            gUIMain->ShowScene(SCENE_ACCOUNT);
        break;
    case kMenuCheckUpdate:
        if (gUIMain)
            gUIMain->OpenDialog("UIUpdate");
        break;
    case kMenuSettings:
        if (gUIMain)
            gUIMain->ShowScene(SCENE_SYSSETTING);
        break;
    case kMenuHelpCentre:
        OpenOperatorPage("/about/khbz.htm");
        break;
    case kMenuWebsite:
        OpenOperatorPage("/index.htm");
        break;
    case kMenuAbout:
        if (gUIMain)
            gUIMain->OpenDialog("UIAboutMe");
        break;
    case kMenuFeedback:
        if (gUIMain)
            gUIMain->ShowScene(SCENE_IDEABACK);
        break;
    case kMenuQQService:
        OpenChatLink(gValue.mQQServiceLink);
        break;
    case kMenuChangeAccount:
        if (gUIMain)
            gUIMain->Logout(true);
        break;
    case kMenuQuit:
        // The close button's handling decides (it may ask before quitting).
        if (gUIMain && gUIMain->m_hWnd)
            ::PostMessage(gUIMain->m_hWnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// The menu exists only for this call, and the chosen command runs before the function returns.
void ShowTrayMenu(HWND owner)
{
    platform::ui::PopupMenu menu;
    BuildTrayMenu(menu);
    // An id not listed in PerformTrayCommand's switch falls to its default branch and does
    // nothing.
    PerformTrayCommand(menu.Track(owner));
}

void ShowMainMenu(HWND owner)
{
    platform::ui::PopupMenu menu;
    BuildMainMenu(menu);
    PerformMainMenuCommand(menu.Track(owner));
}
