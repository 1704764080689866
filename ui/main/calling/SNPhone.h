// The dial page of the main window (SCENE_PHONE): a number box with the
// recent numbers, a twelve-key keypad, the call/hang-up button and the
// panels under the keypad (idle panel, call-state panel, and the dial-pad
// lists another module makes through CallingHooks). It places direct calls
// through the phone facade, reacts to every phone event, runs the call
// clock, writes the call-history row when a call ends and asks for the
// balance.
//
// Threads: phone events arrive on the phone's event thread. DeliverPhoneEvent
// (and OnPhoneEvent called off the UI thread) posts each one to the page's
// window, so they are handled on the UI thread one at a time in the order
// they came; nothing else of the page is touched off the UI thread.
#pragma once

#include "platform/ui/Messages.h"
#include "service/ZQmobrv.h"
#include "store/TContact.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UICombo.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"
#include "ui/main/calling/CallRules.h"
#include "ui/main/calling/SNPhoneState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

// A phone event on its way to the UI thread (wParam points at a PhoneEvent).
inline constexpr UINT WM_PHONE_EVENT = WM_USER + 1101;

struct PhoneEvent {
    int event = 0;
    int code = 0;
    std::string text;  // GBK
};

class SNPhone : public UIScene {
public:
    static constexpr UINT_PTR TIMER_CALLTIME = 98;  // 1000 ms from the answer on
    static constexpr UINT_PTR TIMER_CONNECT = 129;  // 5000 ms from "connecting" on
    static constexpr UINT kIdNumberBox = 11111;
    static constexpr UINT kIdLayout = 10000;
    static constexpr UINT kIdCall = 10001;
    static constexpr UINT kIdDelete = 10002;
    static constexpr UINT kIdHidden = 10003;
    static constexpr UINT kIdFirstKey = 10004;  // '1'..'9', '*', '0', '#'
    static constexpr UINT kIdLastKey = 10015;
    static constexpr int kPanelIdle = 0, kPanelResults = 1, kPanelCall = 2;

    SNPhone();
    ~SNPhone() override;

    // Any thread: hands the phone event to the dial page's window (dropped
    // when there is none). The main window's zqphone_callback calls this.
    static void DeliverPhoneEvent(int event, int code, const char* text);

    // Places a direct call by the phone's state.
    void Call(THistory his);
    void Call(const TContact& con, long index);
    void Call(int familyId, const std::string& name, const std::string& number);
    void CallNumber(const std::string& number);
    void DialNumber();
    void SetDialText(const std::string& number);
    // Off the UI thread: posted (see DeliverPhoneEvent). On it: handled now.
    void OnPhoneEvent(int event, int code, const char* text);
    void Loadhistoryinfo();
    void ResetCallPanel();
    // At sign-out: the panel reset, and the current call and its "placed by
    // this page" flag forgotten, so that no event of the next session writes
    // the signed-out user's call into the next user's history.
    void EndSession() override;

    // --- what tests and the lists read ---
    std::string NumberText() const { return m_number.GetWindowText(); }
    bool IsIdle() const { return m_idle; }
    // A call this page placed is up: from the dial until its end (or its
    // failure) reached the page. The panel may still show the call's end
    // after that; this follows the call, not the panel.
    bool CallUnderWay() const { return m_haveCall; }
    int PanelMode() const { return m_panelMode; }
    bool KeypadLayout() const { return m_keypadLayout; }
    // The twelve keys are in view (the keypad layout, or during a call once
    // the layout toggle brought them up over the call-state panel).
    bool KeysShown() const { return (m_keys[0].GetStyle() & WS_VISIBLE) != 0; }
    bool ShowsHangupImage() const;
    const THistory& CurrentCall() const { return m_current; }
    const std::string& PendingCall() const { return m_pending; }
    // The call a dial before the registration will make once it arrives.
    const std::optional<THistory>& PendingDial() const { return m_pendingDial; }
    long long CallSeconds() const { return m_callSeconds; }
    int RegistrationFailures() const { return m_regFailures; }
    const std::map<int, TRecallEntry>& RecentNumbers() const { return m_recent; }
    int ListShown() const { return m_listShown; }
    SNPhoneState& StatePanel() { return m_state; }
    SNPhoneNormal& IdlePanel() { return m_normal; }
    UICombo& NumberBox() { return m_number; }
    // Where the shown list goes, in the page's client coordinates: the
    // call-state panel's place; under the call row for the search results in
    // the keypad layout; down to the moved call row in the compact layout.
    RECT PanelRect() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint();
    void OnTimer(WPARAM id, LPARAM);
    void OnShowWindow(WPARAM show, LPARAM);
    LRESULT OnPhoneEventMessage(WPARAM wParam, LPARAM);
    LRESULT OnReloadHistory();
    void OnCommandButton(WPARAM wParam, LPARAM);
    void OnNumberBoxCommand(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void HandlePhoneEvent(int event, int code, const std::string& text);
    void OnNumberEdited();
    void OnNumberSelected();
    void OnKey(int index);
    void CallFailure(const std::string& status);
    void CallEnd(const std::string& status);
    // The page's call is over (ended, failed, or forgotten at sign-out).
    void OwnCallOver();
    void Tip(const std::string& status, int page);
    std::string PanelTitle() const;
    void SetCallImage(bool hangup);
    void ShowPanel(int mode);
    // The call's end shows on the call-state panel, not under the keys.
    void ShowCallState();
    // The call's number back in the number box once the call is over.
    void ShowCalledNumber();
    void ApplyLayout();
    // The call row's offset in the compact layout (it moves to the page's
    // foot, leaving the lists the room the keys had).
    int CompactShift() const;

    UICombo m_number;
    std::array<UIButton, 12> m_keys;
    UIButton m_layout;
    UIButton m_call;
    UIButton m_delete;
    UIEdit m_hidden;
    SNPhoneState m_state;
    SNPhoneNormal m_normal;

    THistory m_current;          // the call being made; cleared when it ends
    std::string m_display;       // GBK "%s\r\n%s": number (for a contact) and location
    std::string m_pending;       // GBK: dialled before the phone had registered (its display text)
    std::optional<THistory> m_pendingDial;  // ... and the call itself, made when the registration comes
    bool m_haveCall = false;     // m_current is a call this page placed and has not yet ended
    int64_t m_answerMs = 0;      // UI clock at the answer, ms
    bool m_answered = false;     // the current call was answered (its clock runs from m_answerMs)
    long long m_callSeconds = 0; // talk time, s
    int m_regFailures = 0;
    int m_keyPresses = 0;
    bool m_keypadLayout = true;
    int m_panelMode = kPanelIdle;
    int m_listShown = -1;        // which dial-pad list shows, -1 none (see CallingHooks::showList)
    bool m_callKeypad = false;   // during a call: the keys over the call-state panel
    bool m_idle = true;          // the call button dials (else hangs up)
    bool m_fromBox = false;      // the number comes from the box's text
    bool m_fromList = false;     // ... from the picked recent number
    bool m_typing = false;
    std::string m_selected;      // GBK: the picked recent number
    std::string m_lastText;      // GBK: the box's text at the last change
    std::map<int, TRecallEntry> m_recent;  // by the box's list index
    int m_reloads = 0;
    ZQmobrv m_task;
    ZQmobrv m_task2;

    HWND m_eventWindow = nullptr;       // this page's window, as handed to s_window
    static std::atomic<HWND> s_window;  // the newest page's window, for the phone's event thread
};

extern SNPhone* gSNPhone;
