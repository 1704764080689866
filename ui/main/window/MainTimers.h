// The main window's timers and the advertisement strip's rotation.
//
// Timer ids and what they do (all belong to the main window):
//   102  0 ms, once     the system-notice bubble (pc_sys_notice "1")
//   106  800 ms         the tray blink (MainTray::Update)
//   107  info s, once   the information pop-up (UIAdvert)
//   108  once           the first queued bubble (again 5 s later while a bubble is on screen)
//   102, 107, 108, 131 wait 5 s more each time they fire while a call is up
//   102, 108, 131 wait 5 s more each time they fire while a bubble is on screen
//   130  10,000 ms      one advertisement step for the current advertisement page
//   131  25,000 ms once the pushed message's bubble and a balance query
//   133  10,000 ms once clicked advertisements open their own link
//
// The main window owns one MainTimers and calls it:
//   WM_TIMER                     -> OnTimer(id)  (106 goes to the tray's Update)
//   ShowScene(0|1|1000|10018|10019) -> SetAdvertPage(id)
//   LoginSucceed step 7          -> StripOpensFreeCallPage()
//   LoginSucceed step 12, 13     -> StartInfoTimer(), StartSignedInTimers()
//   "GetSysNotice" result        -> StartSysNoticeTimer() when a notice arrived
//   "TCPMsg" result 1            -> StartPushMessageTimer()
//   page action 3037             -> ShowInfoPopupNow()
//   Logout step 2                -> StopForLogout(), then ResetAdverts()
// Every timer started here (and the bubble gap the main window starts through
// StartSessionTimer) belongs to the signed-in session that started it:
// StopForLogout stops them all, and one that fires for a session that has
// ended does nothing.
// UI thread only.
#pragma once

#include "app/TAdvert.h"
#include "app/TPushMsg.h"
#include "platform/ui/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

class UIWeb;

enum MainTimerId : UINT_PTR {
    kTimerSysNotice = 102,
    kTimerTrayBlink = 106,
    kTimerInfoPopup = 107,
    kTimerBubbleQueue = 108,
    kTimerAdvert = 130,
    kTimerPushMessage = 131,
    kTimerStripTarget = 133,
};

// The strip's page while no advertisement is shown (after mOfficialWeb).
inline constexpr char kNewUserAdvertPage[] = "/commercial/xingyonghu.htm";

inline constexpr UINT kAdvertStepMs = 10000;   // ms between advertisement steps
inline constexpr UINT kPushBubbleMs = 25000;   // ms from a pushed message to its bubble
inline constexpr UINT kStripTargetMs = 10000;  // ms from sign-in to clicked links opening themselves
inline constexpr UINT kQueuedBubbleRetryMs = 5000; // ms a queued bubble waits for the one on screen to go
inline constexpr UINT kCornerWaitsForCallMs = 5000; // ms a corner pop-up due during a call waits again

// The index into gValue.mAdverts of a page's advertisement list, or -1 when
// the page has none (dial pad "000101", callback "000102", contacts "100001",
// history "000001", account centre "300901").
int AdvertListOfPage(int scene);
// One rotation step backwards: an index below 1 wraps to the list's length,
// then one is taken off. So a list of three shows 2, 1, 0, 2, 1, 0, ...
// An index beyond the list (the list got shorter) wraps as well.
int PreviousAdvertIndex(int index, int length);
// The one-line page that shows the advertisement's picture as a link to its
// target. Values are escaped for their HTML attribute.
std::string AdvertPageHtml(const TAdvert& advert);

class MainTimers {
public:
    // What the timers reach that belongs to other screens; empty ones do nothing.
    struct Links {
        HWND owner = nullptr;   // the main window: the timers are its
        UIWeb* strip = nullptr; // the advertisement strip (control 10004), or null
        // Timer 106: the tray update.
        std::function<void()> trayUpdate;
        // Tell the main panel that the countdown ended (WM_COUNTDOWN_END).
        std::function<void()> countdownEnded;
        // Put the main panel's icons back in place (SNMain::RestoreIconLayout).
        std::function<void()> restoreIconLayout;
        // Timer 108: take the first queued bubble; false when the queue is empty.
        std::function<bool(TPushMsg& out)> takeQueuedBubble;
        // A bubble is on screen (a pushed message, a notice): a bubble due
        // (timers 102, 108, 131) must not take its place, it waits until
        // that one has gone.
        std::function<bool()> bubbleShowing;
        // A call is up (the phone busy with a call, or the dial pad's own
        // call not yet over): a pop-up due at the desktop's corner would lie
        // over the call-state panel's hang-up button, so it waits until the
        // call ends.
        std::function<bool()> callUp;
    };

    MainTimers() = default;
    explicit MainTimers(Links links) : m_links(std::move(links)) {}
    void SetLinks(Links links) { m_links = std::move(links); }
    Links& GetLinks() { return m_links; }

    // WM_TIMER of the main window. False for an id that is not one of these.
    bool OnTimer(UINT_PTR id);

    // The page whose advertisements rotate, and a fresh 10 s step timer.
    void SetAdvertPage(int scene);
    int AdvertPage() const { return m_advertPage; }

    // After sign-in: timer 107 with mInfoShowTime seconds (20 when it is 0;
    // the 20 is stored back) unless person.ini "showinfo" is "true".
    void StartInfoTimer();
    // After sign-in: a clicked advertisement opens the site's free-call page
    // (until timer 133 lets links open themselves).
    void StripOpensFreeCallPage();
    // After sign-in: timers 133 and 130, 10 s each.
    void StartSignedInTimers();
    // A system notice arrived: timer 102 fires at once.
    void StartSysNoticeTimer();
    // A pushed message arrived: timer 131 when pc_push is "1".
    void StartPushMessageTimer();

    // The information pop-up: restores it when open, else opens it when
    // mInfoOn is set. ShowInfoPopupNow also stops timer 107.
    void ShowInfoPopup();
    void ShowInfoPopupNow();

    // A timer of the main window that belongs to the session that runs now.
    void StartSessionTimer(UINT_PTR id, UINT ms) { Start(id, ms); }
    // Sign-out: stops every timer of the session (and the tray blink).
    void StopForLogout();
    // The timers of the session that run now (tests, and the sign-out).
    std::set<UINT_PTR> SessionTimers() const;
    // Sign-out: empties the five lists, indexes to 0, strip back to the
    // new-user page, countdown ended, icons back in place when shown.
    void ResetAdverts();

    // One advertisement step for the current page (timer 130).
    void AdvertStep();

private:
    void Kill(UINT_PTR id);
    // True when a call is up: the timer then fires again later.
    bool WaitForCall(UINT_PTR id);
    // True when a bubble is on screen: the timer then fires again later.
    bool WaitForShownBubble(UINT_PTR id);
    void Start(UINT_PTR id, UINT ms);
    void NavigateStrip(const std::string& address);

    Links m_links;
    std::set<UINT_PTR> m_waitingForCall; // timers put off by a call (logged once each)
    std::map<UINT_PTR, uint64_t> m_session; // running timer -> the session that started it
    int m_advertPage = 1; // scene id of the current advertisement page
};
