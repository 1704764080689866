// Where the main window meets the screens that other parts of the program
// build: the tray, menus and timers, the dial pad, the lists, the account
// centre, the tip bar, bubbles and small pop-ups. Whoever builds one of them
// sets its hook once, before the main window is created; every hook left
// empty does nothing, so the main window runs (and is tested) alone.
//
// All hooks run on the UI thread except phoneEvent, which runs on the phone
// layer's event thread (the dial pad hops to the UI thread itself).
#pragma once

#include "platform/ui/Messages.h"

#include <functional>
#include <string>

class UIMain;
class CWnd;
struct TPushMsg;

struct UIMainHooks {
    // --- tray, menus, timers, advertisements ---
    std::function<void(UIMain&)> addTrayIcon;              // while the window is built
    std::function<void(UIMain&)> removeTrayIcon;           // by Quit
    std::function<void(UIMain&)> updateTrayIcon;           // tip and icon from the login state
    std::function<void(UIMain&, WPARAM, LPARAM)> trayNotify; // WM_TRAY_NOTIFY
    std::function<void(UIMain&)> showMainMenu;             // title-bar menu button
    std::function<void(UIMain&, UINT_PTR)> onTimer;        // the main window's timers
    std::function<void(UIMain&)> showInfoPopup;            // page action 3037
    // The sign-out reset of the advertisement lists, the information and
    // advertisement pop-ups and the main panel's countdown.
    std::function<void(UIMain&)> logoutReset;

    // --- dial pad and callback calls ---
    // The phone layer's events (event, code, text); phone event thread.
    std::function<void(int event, int code, const std::string& text)> phoneEvent;
    std::function<void()> refreshDialPad;   // the dial pad's panel and call panel after sign-in
    std::function<void()> loadRecallHistory; // SNRecall::LoadHistory
    std::function<void()> setRecallKeypadHidden; // the callback tab hides the callback page's keypad

    // --- lists ---
    std::function<void()> reloadHistory;    // call history list after sign-in
    std::function<void()> reloadContacts;   // contacts page after "DownloadContact"

    // --- account pages ---
    std::function<void()> loadSignOnState;              // SNSignOn::LoadSignOnState
    std::function<void(bool badge)> setSignOnBadge;     // the account centre's sign-on row
    std::function<bool()> rewardPopupOpen;              // the new-user gift pop-up (UIGetBalanceOne) is open

    // --- tip bar, bubbles, pop-ups ---
    std::function<void(int sceneId)> tipBarScene;       // the page shown
    std::function<void(int kind, const std::string& text)> tipBarSay;
    std::function<void(bool show)> tipBarShow;          // hide / restore
    std::function<bool()> tipBarVisible;
    std::function<bool()> tipBarMainShown;              // a tip that waited shows; false: none
    std::function<void(const RECT& rc)> tipBarMove;     // screen rectangle it takes
    std::function<void(const TPushMsg&)> openBubble;    // OpenUIBubble's fill, create and restore
    std::function<int(UIMain&)> runQuitDialog;          // UIQuit, modal; 101 quits. Empty: quit
    // The sign-in page's web sign-in pop-ups (QQ 0, RenRen 1, Sina Weibo 2):
    // open one unless it is open already.
    std::function<void(CWnd& page, int provider, const std::string& address, const std::string& title)>
        openWebLoginPopup;
    // Closes those that are open (a sign-in has started).
    std::function<void()> closeWebLoginPopups;
    // The main panel's countdown pop-up: create once (parent, returns its
    // window) and show or hide it.
    std::function<HWND(CWnd& panel)> createCountdownPopup;
    std::function<void(bool show)> showCountdownPopup;
    // The side pop-ups follow the main window (its screen rectangle) and hide
    // with it when it is minimised.
    std::function<void(const RECT& main)> moveSidePopups;
    std::function<void()> hideSidePopups;
};

// The one set of hooks.
UIMainHooks& MainHooks();
