// What the dial pad, the call-state panel and the callback page reach outside
// their own folder, gathered in one place so that tests stand recorders in
// and the main window wires the pieces other screens build.
//
// Phone operations default to the phone facade and the phone API; the rest
// (tones, the dial-pad lists, the tip bar, the main panel, server detection)
// default to nothing until their owner sets them. Set them on the UI thread
// before the pages are created; every hook is called on the UI thread.
#pragma once

#include "platform/ui/DCTypes.h"
#include "platform/ui/WinTypes.h"

#include <functional>
#include <string>

class SNPhone;

struct CallingHooks {
    // --- the phone (defaults: zqphone_call, Zuv_hangup_call, Zuv_send_dtmf,
    // zqphone_record_start, zqphone_record_stop, Zuv_record_stop) ---
    std::function<int(const char* number)> call;
    std::function<int()> hangup;
    // True while the phone holds a call not yet ending (default: asks the
    // phone API for its current call's state).
    std::function<bool()> callInProgress;
    std::function<int(char key)> sendDtmf;
    std::function<int(const char* folder)> recordStart;
    std::function<int()> recordStop;     // the record button's stop
    std::function<int()> zuvRecordStop;  // the call-state panel's stop when a call is over
    // True when the media engine found no sound device (default: asks the
    // facade's engine).
    std::function<bool()> soundDeviceMissing;

    // --- sounds: key tones and call tones by their WAVE resource number
    // (res/tones, compiled into the program); both default to nothing until
    // the main window's wiring (PhoneWiring.cpp) plays them ---
    std::function<void(int resource)> playTone;
    std::function<void()> stopTone;

    // --- the desktop (defaults: OpenInBrowser and OpenFolder of
    // ui/host/DesktopOpen.h, which tell the user when the desktop could not) ---
    std::function<void(const std::string& address)> openAddress;
    std::function<void(const std::string& folder)> openFolder;

    // --- the SIP server detection the main window owns ---
    std::function<void()> restartDetection;  // ZQDetect::Start with the main window
    std::function<void()> stopDetection;     // ZQDetect::Stop

    // --- the tip bar: queue a call-status tip and let the bar take page 1000
    // (shows it) or 3011 (hidden); drop the call-status tip ---
    std::function<void(const std::string& tip, int page)> callTip;
    std::function<void()> removeCallTip;

    // --- the dial-pad lists: made as children of the dial page once; shown
    // inside the rectangle given in the dial page's client coordinates:
    // 0 recent calls, 1 contacts, 2 search results, 3 the recent calls
    // (their three rows) over the contacts, -1 none ---
    std::function<void(SNPhone* phone)> createLists;
    std::function<void(int list, const RECT& place)> showList;
    std::function<void(const std::string& text)> searchList;

    // --- a call this page placed began (true, once it was handed to the
    // phone) or is over (false): the main window keeps the corner pop-ups
    // off the call-state panel meanwhile (default: nothing) ---
    std::function<void(bool up)> callUnderWay;

    // --- the main panel: receiver of the "Balance" result after a call and
    // of WM_ACCOUNT_CHANGED after a binding (default: the main window) ---
    std::function<HWND()> mainPanel;

    // The rates page's site; empty: the operator's web site (mOfficialWeb).
    std::string ratesSite;
    // ms the call-state panel waits after the answer before recording on its own.
    int autoRecordDelayMs = 500;
};

// The hooks in use. Reset restores the defaults.
CallingHooks& Calling();
void ResetCallingHooks();
