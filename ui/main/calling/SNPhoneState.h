// The two panels under the dial pad's number box: the call-state panel
// (who is called, where the number belongs, the call's state or clock, call
// recording and a recharge or details link), shown from the moment a call is
// placed until 5 s after it ends, and the idle panel (voice test, the
// recordings folder, the rates page), shown while no call is up.
//
// Both are owned by the dial page and run on the UI thread only: the dial
// page hands phone events over to the UI thread before it calls SetState.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <string>

class SNPhoneState : public UIScene {
public:
    static constexpr UINT_PTR kTimerHide = 100;       // 5000 ms after the call is over
    static constexpr UINT_PTR kTimerAutoRecord = 101;  // the wait before recording on its own
    static constexpr UINT kIdRecord = 10003;
    static constexpr UINT kIdLink = 10004;

    // Shows the three texts (GBK) and reacts to the phone's state (zqphone_state).
    void SetState(const std::string& title, const std::string& detail, const std::string& status);
    // A line under the call's state that stays until the panel is reset
    // (GBK; empty: none), such as a call without a sound device.
    void SetNotice(const std::string& notice);
    const std::string& Notice() const { return m_notice; }

    const std::string& Title() const { return m_title; }
    const std::string& Detail() const { return m_detail; }
    const std::string& Status() const { return m_status; }
    std::string RecordText() const { return m_record.GetWindowText(); }
    std::string LinkText() const { return m_link.GetWindowText(); }
    bool LinkShown() const { return (m_link.GetStyle() & WS_VISIBLE) != 0; }
    bool RecordShown() const { return (m_record.GetStyle() & WS_VISIBLE) != 0; }
    RECT RecordRect() const;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnTimer(WPARAM id, LPARAM);
    void OnShowWindow(WPARAM show, LPARAM);
    void OnSize(WPARAM, LPARAM);
    void OnRecord();
    void OnLink();
    DECLARE_MESSAGE_MAP()

private:
    void PlaceRecord(int dy);  // the record button at (w - 195, h/2 + dy)
    // Starts recording the call into the record folder; false when it did not
    // start (a folder that cannot be written is told).
    bool StartRecording();
    // A new call is placed: the last call's record button goes.
    void ForgetRecording();

    UIButton m_record;
    UIButton m_link;
    std::string m_title;   // GBK: the callee's name or number
    std::string m_detail;  // GBK: number and location, two lines
    std::string m_status;  // GBK: the call's state or clock
    std::string m_notice;  // GBK: a warning about the call, under the state
    int m_recordDy = 65;   // pixels below the middle where the record button sits
};

class SNPhoneNormal : public UIScene {
public:
    static constexpr UINT kIdRates = 10000;
    static constexpr UINT kIdVoiceTest = 10001;
    static constexpr UINT kIdRecordings = 10002;
    static constexpr UINT kIdRates2 = 10003;
    static constexpr UINT kIdHintArea = 10004;   // dialling hint: area codes
    static constexpr UINT kIdHintInter = 10005;  // dialling hint: international calls

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    UIButton m_rates;
    UIButton m_voiceTest;
    UIButton m_recordings;
    UIButton m_more;
    UIEdit m_hintArea;
    UIEdit m_hintInter;
};
