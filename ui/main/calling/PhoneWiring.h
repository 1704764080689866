// Where the dial pad (SNPhone with its call-state panel), the dial pad's
// lists and the callback page (SNRecall) meet the rest of the main window:
//
//   CallingHooks  detection restart/stop -> the main window's ZQDetect;
//                 main panel -> SNMain's window; lists -> the three list
//                 pages below; call tips -> the tip bar (gSNFloat)
//   MainHooks     refreshDialPad, loadRecallHistory, setRecallKeypadHidden
//   gListHooks    setDialText, callHistory, callContact -> SNPhone;
//                 hideRecallKeypad, recallNumber -> SNRecall
//   ContactHooks  CallContact, CallFamily -> SNPhone::Call;
//                 StartRecall -> SNRecall
//
// Phone events need no hook: zqphone_callback hands them straight to
// SNPhone::DeliverPhoneEvent, which is safe on the phone's event thread.
//
// A hook that is set already when the main window starts is kept (a test
// watching it, or a screen that wired itself); the main panel hook, whose
// default is the main window, is always replaced.
//
// Every hook looks the pages up through gSNPhone, gSNRecall, gSNMain,
// gSNFloat and gUIMain when it runs, so none of them points at a page that
// has gone. UI thread only.
#pragma once

class UIMain;
class SNPhone;
class SNPhoneContact;
class SNPhoneHistory;
class SNPhoneResult;

// Sets the hooks above and gives the dial pad, if it is made already, its
// three lists. The main window calls it once after its pages are made.
void WirePhoneScreens(UIMain* main);

// The dial pad's three lists (children of the dial pad, which shows one of
// them at a time); all null while no dial pad has them.
struct PhoneListPages {
    SNPhoneHistory* recent = nullptr;    // list 0: the three newest calls
    SNPhoneContact* contacts = nullptr;  // list 1: the address book
    SNPhoneResult* results = nullptr;    // list 2: what the number box matches
};
PhoneListPages WiredPhoneLists();
