// The program's one top-level window and its main loop. It owns every page and
// pop-up, shows one page at a time (ShowScene), performs page actions
// (OpenPage), opens its pop-ups by class name (OpenDialog), runs sign-in and
// sign-out, and hands the phone layer's events to the dial pad.
//
// Pages and pop-ups reach it only through the MainWindowHost interface
// (gMainHost, ui/host), which it implements; the rest of the program's
// screens in this folder use gUIMain. A page's tests can stand a recording
// main window in.
//
// Pages are made in UIMainPages.cpp, each created hidden as a child of the
// main window and registered under its scene id: the machine's pages (the
// sign-in page, the settings) and the pop-ups (registered under their class
// name) at start in CreatePages; the pages that show an account when a
// sign-in succeeds (MakeSessionPages), retired at its sign-out. With no
// session running ShowScene shows the sign-in page for any page of an
// account; with one running it never shows the sign-in page.
//
// The screens of other parts of the program (tray, menus, timers, tip bar,
// bubbles, dial pad, lists) are reached through MainHooks() (UIMainHooks.h).
#pragma once

#include "app/TPushMsg.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/host/MainWindowHost.h"
#include "ui/main/window/MainTimers.h"
#include "ui/host/SceneId.h"
#include "ui/main/window/UIMainHooks.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIWeb;
class ZQmobrv;
class ZQDetect;
class MainTray;
class MainTimers;
struct UIMainWired;
class UIMsgbox;

// Command ids of the title-bar buttons and the advertisement strip.
inline constexpr UINT kIdMainClose = 10000;
inline constexpr UINT kIdMainMini = 10001;
inline constexpr UINT kIdMainMenu = 10002;
inline constexpr UINT kIdMainHelp = 10003;
inline constexpr UINT kIdMainAdStrip = 10004;

// Posted to itself when the window shows on the sign-in page: bring it to
// the front and put the keyboard in the sign-in form.
inline constexpr UINT kMsgFocusSignIn = WM_APP + 1;
// Posted to itself at a sign-out: the retired pages of the session that
// ended are destroyed once no modal loop runs.
inline constexpr UINT kMsgDestroyRetiredPages = WM_APP + 4;
// Posted to it with the words (a text payload, GBK) when the desktop could
// not open a link or folder.
inline constexpr UINT kMsgLinkTrouble = WM_APP + 3;

// Timers of the main window: the ids are MainTimers.h's.
inline constexpr UINT_PTR kTimerBubble = kTimerBubbleQueue;
inline constexpr UINT_PTR kTimerPushBubble = kTimerPushMessage;
inline constexpr UINT_PTR kTimerAdvertTarget = kTimerStripTarget;
// The first queued bubble shows this long after sign-in, the next ones this
// long apart (ms).
inline constexpr UINT kBubbleGapMs = 30000;

class UIMain : public UIDialog, public MainWindowHost {
public:
    UIMain();
    ~UIMain() override;

    // --- what pages, pop-ups and menus call ---
    void ShowScene(int id) override;
    void OpenPage(int action) override;
    void OpenDialog(const char* className) override;
    void OpenUIBubble(const TPushMsg& msg) override;
    void LoginStart() override;
    void LoginCancel() override;
    void StartDownloadContact() override;
    void QueryBalance() override;
    // Signs out; non-zero when the user keeps the call going instead.
    int Logout(bool toLogin) override;
    void Quit() override;
    void UpdateTrayIcon() override;
    CWnd& HostWindow() override { return *this; }

    // Where the tip bar sits for a main window at this screen rectangle.
    static RECT TipBarRect(const RECT& main);

    // The page registered under a scene id, or null (a page of an account
    // while no session runs).
    CWnd* Scene(int id) const;
    // Makes the pages that show an account, hidden (UIMainPages.cpp); the
    // sign-in's success calls it. Nothing when they are made already.
    void MakeSessionPages();
    // The sign-out: the account's pages leave the table and every global
    // that names them, hidden; they are destroyed from the loop once no
    // handler of theirs can be running (kMsgDestroyRetiredPages).
    void RetireSessionPages();
    bool SessionPagesMade() const;
    // The pop-up registered under a class name, or null.
    CWnd* Popup(const std::string& className) const;
    // The tray icon and the main window's timers (MainTray.h, MainTimers.h).
    MainTray& Tray() { return *m_tray; }
    MainTimers& Timers() { return *m_timers; }

    // --- the sign-in flow (UIMainSession.cpp) ---
    void LoginSucceed();
    void StartStartupTasks();
    void StartLoginTasks();
    // Starts a task on the main window's task object of that name; owner
    // the main window unless another window is given.
    void StartTask(const char* name, HWND owner = nullptr);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnDetectResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnVpsRegistered(WPARAM wParam, LPARAM lParam);
    // The SIP server refused the password the service took (UIMainRefusal.cpp):
    // the sign-in is undone as a refused one is, and nothing of it is kept.
    void SignInRefusedBySip();

    // Windows of open pop-ups: posted WM_CLOSE at sign-out (first list),
    // sent WM_CLOSE (second list).
    std::vector<HWND> m_popupWindows;
    std::vector<HWND> m_popupWindows2;
    std::deque<TPushMsg> m_bubbles;   // bubbles waiting to be shown
    int m_adPage = 1;                 // the page whose advertisements rotate
    int m_wheelPage = 0;              // 0 history, 1000 contacts, else nobody
    bool m_downloadingContact = false; // "DownloadContact" runs
    bool m_checkContactAsked = false;  // the running "CheckContact" was asked for by the user
    std::vector<std::string> m_storeTrouble; // store messages not shown yet (GBK)
    bool m_showingStoreTrouble = false;      // a store message box is up

    // Tests: no web views (strip, news page) are made.
    static bool& WebViewsEnabled();
    // Tests: the bounded wait of StartStartupTasks for "GetCPC", ms.
    static int& CpcWaitMs();
    // Whether the window connects the screens' hooks at start (WireScreens).
    // Tests of one screen turn it off and set the hooks they watch themselves.
    static bool& WireScreensAtStart();

protected:
    BOOL OnInitDialog() override;
    void SetCornerRegion() override;
    // Enter and Escape reach the top-level window: the page shown takes
    // them (Escape cancels a running sign-in on the sign-in page).
    void OnOK() override;
    void OnCancel() override;

    // Makes every page and pop-up (UIMainPages.cpp); called by OnInitDialog.
    void CreatePages();
    // Takes ownership of a page already created as a hidden child.
    void AddScene(int id, std::unique_ptr<CWnd> page);
    // Takes ownership of a pop-up; it is created when first opened.
    void AddPopup(const std::string& className, std::unique_ptr<CWnd> popup);
    // Connects every screen's hooks to the pages and pop-ups just made, and
    // takes them back (UIMainWiring.cpp).
    void WireScreens();
    void UnwireScreens();

    std::map<int, CWnd*> m_scenes;
    std::map<std::string, CWnd*> m_popups;
    std::vector<std::unique_ptr<CWnd>> m_owned;  // the machine's pages and pop-ups, destroyed in reverse order
    std::vector<std::unique_ptr<CWnd>> m_sessionPages;  // the running session's pages, in order of making
    std::vector<std::unique_ptr<CWnd>> m_retiredPages;  // an ended session's pages, not yet destroyed

    UIButton m_close, m_mini, m_menu, m_help;     // title-bar buttons
    std::unique_ptr<UIWeb> m_adStrip;             // advertisement strip (10004)
    std::map<std::string, std::unique_ptr<ZQmobrv>> m_tasks; // one task object per task name
    std::unique_ptr<ZQDetect> m_detect;           // SIP server detection
    bool m_tipBarWasVisible = false;              // the tip bar's state when the window hid
    std::unique_ptr<MainTray> m_tray;             // the notification-area icon
    std::unique_ptr<MainTimers> m_timers;         // what the window's timers do
    std::unique_ptr<UIMsgbox> m_linkNote;         // the last link trouble told during a call
    // The pop-ups the wiring makes (web sign-in, QQ binding, countdown).
    std::shared_ptr<UIMainWired> m_wired;
    bool m_screensWired = false;                  // WireScreens ran

private:
    void ReadSystemValues();
    void ApplyPersonSettings();
    void OnPaint();
    void OnClose();
    void OnTimer(WPARAM id, LPARAM);
    void OnMove(WPARAM, LPARAM);
    void OnShowWindow(WPARAM show, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    LRESULT OnFocusSignIn(WPARAM, LPARAM);
    LRESULT DestroyRetiredPages(WPARAM, LPARAM);
    // A store is damaged or the data folder cannot be written: the text says so.
    LRESULT OnStoreTrouble(WPARAM wParam, LPARAM);
    // A link or folder the desktop could not open: told as a store's trouble
    // is, but while a call is up in a note beside the window, which takes
    // no click meant for the call.
    LRESULT OnLinkTrouble(WPARAM wParam, LPARAM lParam);
    void OnTitleButton(UINT id);
    LRESULT OnCopyData(WPARAM, LPARAM);
    LRESULT OnTrayNotify(WPARAM, LPARAM);
    LRESULT OnWebComplete(WPARAM, LPARAM);
    void OnCheckContact();
    // "Balance", "QueryShowNum", "CheckQQVIP", "familynumber": the panel and
    // the account page show the new values.
    void OnAccountAnswer(const std::string& name, int result);
    void OnSysNotice();
    void StopMainTimers();
    // Hands a dialog key's command (IDOK, IDCANCEL) to the page shown.
    void PassKeyToPage(UINT command);
    DECLARE_MESSAGE_MAP()
};

extern UIMain* gUIMain;

// The application callback handed to the phone layer; runs on its event thread.
void zqphone_callback(int event, int code, const char* text);
