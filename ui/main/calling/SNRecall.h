// The callback page (SCENE_RECALL): the operator rings the user's own mobile
// and then the called number ("Recall" server task). With a bound mobile the
// page offers a number box with the recent numbers, an optional keypad and
// a call button; without one it shows a form that binds a mobile with an
// SMS code ("SendBindMobile", "BindMobile"). Every request writes a row to
// the call history.
//
// UI thread only; the tasks run on their task objects' workers and report
// through WM_TASK_RESULT.
#pragma once

#include "service/ZQmobrv.h"
#include "store/TContact.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UICombo.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"
#include "ui/main/calling/CallRules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SNRecall : public UIScene {
public:
    static constexpr UINT_PTR kTimerSuccess = 99;  // 4000 ms of the success note
    static constexpr UINT kIdTariff = 10000;
    static constexpr UINT kIdSendCode = 10002;
    static constexpr UINT kIdMobileBox = 10003;
    static constexpr UINT kIdCodeBox = 10004;
    static constexpr UINT kIdBind = 10005;
    static constexpr UINT kIdRates = 10006;
    static constexpr UINT kIdOwnNumber = 10007;
    static constexpr UINT kIdKeypad = 10008;
    static constexpr UINT kIdCall = 10009;
    static constexpr UINT kIdChangeMobile = 10010;
    static constexpr UINT kIdDelete = 10011;
    static constexpr UINT kIdSuccess = 10012;
    static constexpr UINT kIdFirstKey = 10013;  // '1'..'9', '*', '0', '#'
    static constexpr UINT kIdLastKey = 10024;
    static constexpr UINT kIdNumberBox = 10026;

    SNRecall();
    ~SNRecall() override;

    // Refills the number box with the five most recent distinct numbers.
    void LoadHistory();
    // Puts gValue.mCallee into the number box and asks for the callback, unchecked.
    // While an earlier callback waits for its answer, only says so.
    void CallbackNumber();
    // The same for callee, which becomes gValue.mCallee unless an earlier
    // callback still waits for its answer (its result reads the member).
    void CallbackNumber(const std::string& callee);
    // Asks for a callback to the number of the box (call button, Enter).
    void Call();
    void UpdateLayout();
    void SetKeypadLayout(bool hidden);
    // Sign-out: what the user typed or picked, the binding form's boxes and
    // the success note are the signed-out account's.
    void EndSession() override;

    std::uint8_t mKeypadHidden = 0;  // compact layout without keypad
    std::uint8_t mSuccessShown = 0;  // the success note shows

    // --- tests ---
    UICombo& NumberBox() { return m_number; }
    UIEdit& MobileBox() { return m_mobile; }
    UIEdit& CodeBox() { return m_code; }
    const std::vector<TRecallEntry>& Entries() const { return m_entries; }
    bool BindingFormShown() const { return (m_bind.GetStyle() & WS_VISIBLE) != 0; }
    bool SuccessShown() const { return (m_success.GetStyle() & WS_VISIBLE) != 0; }
    bool KeysShown() const { return (m_keys[0].GetStyle() & WS_VISIBLE) != 0; }
    int Reloads() const { return m_reloads; }
    bool TaskRunning() { return m_recall.Running() || m_binding.Running(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { Call(); }
    void OnPaint();
    void OnTimer(WPARAM id, LPARAM);
    void OnShowWindow(WPARAM show, LPARAM);
    void OnNumberBoxCommand(WPARAM wParam, LPARAM);
    void OnButtonCommand(WPARAM wParam, LPARAM);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnReloadHistory();
    DECLARE_MESSAGE_MAP()

private:
    void OnNumberEdited();
    void OnNumberSelected();
    void OnButtonClicked(UINT id);
    void OnButtonDoubleClicked(UINT id);
    // The request's History row; outcome is its duration text, one of the
    // callback outcomes of CallRecords.h.
    void AddHistory(const char* outcome);
    void RepaintNote();

    UIButton m_tariff, m_sendCode, m_bind, m_rates, m_keypad, m_call, m_changeMobile, m_delete;
    std::array<UIButton, 12> m_keys;
    UIEdit m_ownNumber, m_mobile, m_code, m_success;
    UICombo m_number;

    bool m_edited = false;         // the user typed or used the keypad
    bool m_selected = false;       // an entry was picked from the list
    std::string m_pickedNumber;    // GBK: the number of the picked entry
    std::vector<TRecallEntry> m_entries;
    std::vector<THistory> m_rows;  // the rows the entries came from
    int m_reloads = 0;
    ZQmobrv m_recall;   // "Recall"
    bool m_recallAsked = false;  // a "Recall" was asked for and its answer has not come
    ZQmobrv m_binding;  // "SendBindMobile", "BindMobile"
};

extern SNRecall* gSNRecall;
