// The main window's decisions that need no window: which tab a page
// selects, what a page action does, the greeting of the hour and the user
// status after start-up. UIMain applies them.
#pragma once

#include <cstdint>
#include <string>

// The main panel's tab for a page id: 0-5; kTabNone for the sign-in page
// (the panel is hidden); kNoSuchScene for an id no page answers.
inline constexpr int kTabNone = -1;
inline constexpr int kNoSuchScene = -2;
int SceneTab(int sceneId);

// What a page action (OpenPage) does.
struct PageActionPlan {
    enum Kind {
        kShowScene,     // ShowScene(arg)
        kPressRecharge, // WM_PRESS_RECHARGE to the main panel
        kWeb,           // the web page `page`
        kQQService,     // mQQServiceLink with the shell
        kLogout,        // Logout(true)
        kDialog,        // OpenDialog(page)
        kInfoPopup,     // the information pop-up, timer 107 stopped
        kQuit,
    } kind;
    int arg = 0;      // scene id of kShowScene
    std::string page; // web path of kWeb, class name of kDialog
};
PageActionPlan PlanPageAction(int action);

// The greeting bubble's text: first sign-in, else by the local time hhmm.
std::string GreetingText(bool firstLogin, int hhmm);

// mUserStatus after start-up: a status of 0 or less becomes 1 once 48 hours
// (172,800,000 ms) have passed since installtime (ms of the tick count).
inline constexpr int64_t kNewUserPeriodMs = 172800000;
int StartupUserStatus(int userStatus, int64_t nowMs, int64_t installMs);
