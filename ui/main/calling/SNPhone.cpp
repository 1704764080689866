// The dial page's call cycle:
//
//   idle --DialNumber/Call--> calling --2302--> talking --2600..2603--> idle
//     |   (phone state 0:        |                           (history row,
//     |    pending call, 1001,   +--2303..2315, other 3/5-->  balance, panel
//     |    timer 129)                 failure: idle again     hides after 5 s)
//     +--timer 129 while still unregistered: ResetCallPanel (the pending
//        call forgotten) and the user told to dial again
//
// What the page shows, by layout and panel mode:
//   keypad layout   idle: keys + idle panel; results: keys + results under
//                   the call row; call: call-state panel, or the keys while
//                   the layout toggle has them up (their digits go as DTMF)
//   compact layout  idle: recent calls over the address book; results: the
//                   results; call: as in the keypad layout; the call row
//                   sits at the page's foot
//
// Phone events come in on the phone's event thread and are posted here as
// WM_PHONE_EVENT, in order; every reaction runs on the UI thread.
#include "ui/main/calling/SNPhone.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/DC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Timers.h"
#include "platform/ui/UiThread.h"
#include "src/sip/zqphone.h"
#include "store/zqaction.h"
#include "store/zqlocation.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ComboTyping.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/window/UIMain.h"

using namespace platform::ui;

SNPhone* gSNPhone = nullptr;
std::atomic<HWND> SNPhone::s_window {nullptr};

namespace {

constexpr char kKeyChars[12] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'};
constexpr int kKeySkins[12] = {kSkin_snphone_one,  kSkin_snphone_two,   kSkin_snphone_three, kSkin_snphone_four,
                               kSkin_snphone_five, kSkin_snphone_six,   kSkin_snphone_seven, kSkin_snphone_eight,
                               kSkin_snphone_nine, kSkin_snphone_start, kSkin_snphone_zero,  kSkin_snphone_numbersign};

// The WAVE resource of a key's tone; 0 for none.
int KeyTone(char c)
{
    if (c >= '0' && c <= '9')
        return 134 + (c - '0');
    if (c == '#')
        return 144;
    if (c == '*')
        return 145;
    return 0;
}

void StopTone()
{
    if (Calling().stopTone)
        Calling().stopTone();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
}

} // namespace

const MessageMap* SNPhone::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNPhone::OnPaint>(WM_PAINT),
        OnMessage<&SNPhone::OnTimer>(WM_TIMER),
        OnMessage<&SNPhone::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNPhone::OnPhoneEventMessage>(WM_PHONE_EVENT),
        OnMessage<&SNPhone::OnReloadHistory>(WM_RELOAD_HISTORY),
        OnCommand<&SNPhone::OnNumberBoxCommand>(kIdNumberBox),
        OnCommandRange<&SNPhone::OnCommandButton>(kIdLayout, kIdLastKey),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNPhone::SNPhone()
{
    gSNPhone = this;
}

SNPhone::~SNPhone()
{
    // A newer dial pad (the next session's) keeps the phone's events.
    HWND mine = m_eventWindow;
    s_window.compare_exchange_strong(mine, nullptr);
    m_task.Stop();
    m_task2.Stop();
    if (gSNPhone == this)
        gSNPhone = nullptr;
}

void SNPhone::DeliverPhoneEvent(int event, int code, const char* text)
{
    const HWND hwnd = s_window.load();
    if (hwnd == nullptr)
        return;
    // Always posted, even on the UI thread: the facade reports a refused number
    // from inside zqphone_call, before Call has finished its own bookkeeping.
    ::PostMessage(hwnd, WM_PHONE_EVENT, 0, 0, MakeValuePayload(PhoneEvent {event, code, text ? text : ""}));
}

BOOL SNPhone::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_snphone].rect);
    CreateSkinCombo(m_number, this, gSkin[kSkin_snphone_ccombobox], kIdNumberBox);
    m_number.SetCueText("手机号或带区号的座机号");
    for (int i = 0; i < 12; ++i)
        CreateSkinButton(m_keys[i], this, gSkin[kKeySkins[i]], kIdFirstKey + i, 1);
    CreateSkinButton(m_layout, this, gSkin[kSkin_snphone_keyboard], kIdLayout, 1);
    CreateSkinButton(m_call, this, gSkin[kSkin_snphone_call], kIdCall, 1);
    CreateSkinButton(m_delete, this, gSkin[kSkin_snphone_clear], kIdDelete, 1);
    m_hidden.Create(WS_CHILD, RECT {0, 0, 1, 1}, this, kIdHidden);

    m_state.Create(kDialogChildTemplate, this);
    m_state.MoveWindow(gSkin[kSkin_snphonestate].rect);
    m_normal.Create(kDialogChildTemplate, this);
    m_normal.MoveWindow(gSkin[kSkin_snphonenormal].rect);
    if (Calling().createLists)
        Calling().createLists(this);

    m_eventWindow = m_hWnd;
    s_window = m_hWnd;
    ApplyLayout();
    return 1;
}

int SNPhone::CompactShift() const
{
    const TSkinElement& call = gSkin[kSkin_snphone_call];
    const int shift = gSkin[kSkin_snphone].Higth - 8 - (call.Y + call.Higth);
    return shift > 0 ? shift : 0;
}

RECT SNPhone::PanelRect() const
{
    const TSkinElement& st = gSkin[kSkin_snphonestate];
    if (m_panelMode == kPanelCall)
        return st.rect;
    if (m_keypadLayout)
        return m_panelMode == kPanelResults ? gSkin[kSkin_snphonenormal].rect : st.rect;
    // Compact: the lists reach down to the call row at the page's foot.
    const int bottom = gSkin[kSkin_snphone_call].Y + CompactShift() - 6;
    return RECT {st.rect.left, st.rect.top, st.rect.right, bottom > st.rect.bottom ? bottom : st.rect.bottom};
}

void SNPhone::ApplyLayout()
{
    const bool idle = m_panelMode == kPanelIdle;
    const bool call = m_panelMode == kPanelCall;
    const bool keys = call ? m_callKeypad : m_keypadLayout;
    for (UIButton& key : m_keys)
        key.ShowWindow(keys ? SW_SHOW : SW_HIDE);
    m_state.ShowWindow(call && !m_callKeypad ? SW_SHOW : SW_HIDE);
    m_normal.ShowWindow(m_keypadLayout && idle ? SW_SHOW : SW_HIDE);
    const int shift = m_keypadLayout ? 0 : CompactShift();
    for (auto [button, skin] : {std::pair {&m_layout, kSkin_snphone_keyboard}, std::pair {&m_call, kSkin_snphone_call}}) {
        RECT rc = gSkin[skin].rect;
        rc.top += shift;
        rc.bottom += shift;
        button->MoveWindow(rc);
    }
    int list = -1;
    if (m_panelMode == kPanelResults)
        list = 2;
    else if (idle && !m_keypadLayout)
        list = 3;
    m_listShown = list;
    if (Calling().showList)
        Calling().showList(list, PanelRect());
    Invalidate(1);
}

void SNPhone::ShowPanel(int mode)
{
    m_panelMode = mode;
    ApplyLayout();
}

void SNPhone::ShowCallState()
{
    if (!m_callKeypad)
        return;
    m_callKeypad = false;
    ApplyLayout();
}

bool SNPhone::ShowsHangupImage() const
{
    return m_call.m_imgNormal != nullptr && m_call.m_imgNormal == gSkin[kSkin_snphone_hungup].bgImage;
}

void SNPhone::SetCallImage(bool hangup)
{
    const TSkinElement& el = gSkin[hangup ? kSkin_snphone_hungup : kSkin_snphone_call];
    m_call.m_imgNormal = el.bgImage;
    m_call.SetTipText(el.TipText);
    m_call.Invalidate(1);
}

void SNPhone::ResetCallPanel()
{
    // A dial that waited for the registration is over with the panel: it
    // is not made later (nor after the next sign-in).
    m_pending.clear();
    m_pendingDial.reset();
    KillTimer(TIMER_CONNECT);
    m_state.SetNotice("");
    m_number.SetWindowText("");
    m_lastText.clear();
    // The emptied box has nothing to dial: no earlier pick stands in for it.
    m_fromBox = false;
    m_fromList = false;
    m_selected.clear();
    m_keypadLayout = true;
    m_callKeypad = false;
    m_panelMode = kPanelIdle;
    SetCallImage(false);
    m_idle = true;
    ApplyLayout();
}

void SNPhone::EndSession()
{
    // The page goes with the session: the phone's later events are not its.
    HWND mine = m_eventWindow;
    s_window.compare_exchange_strong(mine, nullptr);
    const bool hadCall = m_haveCall;
    // A call the sign-out (or quitting) ends keeps its record: its row is
    // written with the time talked, into the user's store before it closes.
    // The phone's own end of it comes later and finds no call of the page's.
    if (m_haveCall) {
        m_haveCall = false;
        if (m_answered)
            m_callSeconds = (UiNowMs() - m_answerMs) / 1000;
        m_current.duration = FormatCallClock(m_answered ? m_callSeconds : 0);
        WriteHistoryRow(m_current);
        if (zqphone_state >= 2) {
            zqphone_state = 1;
            if (Calling().hangup)
                Calling().hangup();
            zqlog_write_vps("Zuv_hangup_call:挂断!");
        }
        StopTone();
    }
    ResetCallPanel();
    KillTimer(TIMER_CALLTIME);
    m_current = THistory {};
    // The corner pop-ups' step-aside for the call ends with it.
    if (hadCall)
        OwnCallOver();
    m_recent.clear();
    m_answered = false;
    m_callSeconds = 0;
}

void SNPhone::SetDialText(const std::string& number)
{
    m_number.SetWindowText(number);
    m_lastText = number;
    m_typing = false;
    // The call button dials what the box shows.
    m_fromBox = true;
    m_fromList = false;
}

// ---- dialling ------------------------------------------------------------

void SNPhone::DialNumber()
{
    std::string number = m_fromBox ? m_number.GetWindowText() : std::string();
    if (m_fromList)
        number = m_selected;
    std::string dialled;
    const std::string message = CheckDialNumber(number, &dialled);
    if (!message.empty()) {
        UIMsgbox::Show(0, message);
        return;
    }
    CallNumber(dialled);
}

void SNPhone::CallNumber(const std::string& number)
{
    if (!gValue.mMobile.Get().empty() && number == gValue.mMobile.Get()) {
        UIMsgbox::Show(0, OwnNumberMessage());
        return;
    }
    m_number.SetWindowText(number);
    TContact con;
    if (FindContactByNumber(number, &con)) {
        Call(con, con.mobile == number ? 1 : 2);
        return;
    }
    THistory his;
    his.number = number;
    Call(his);
}

void SNPhone::Call(const TContact& con, long index)
{
    THistory his;
    his.contactID = con.id;
    his.kuaipin = con.kuaipin;
    his.pinyin = con.pinyin;
    his.nickname = con.nickname;
    if (index == 1) {
        his.numberType = "mobile";
        his.number = con.mobile;
    } else {
        his.numberType = "fixphone";
        his.number = con.fixphone;
    }
    zqlog_write("通讯录发起直拨呼叫到SNPhone::Call(TContact con, long index) index = %ld", index);
    Call(his);
}

void SNPhone::Call(int familyId, const std::string& name, const std::string& number)
{
    THistory his;
    // The call is the family number's, not that of the contact whose id the
    // family row's may equal.
    his.contactID = FamilyCallId(familyId);
    his.nickname = name;
    his.number = number;
    his.numberType = "mobile";
    Call(his);
}

void SNPhone::Call(THistory his)
{
    const int state = zqphone_state;
    if (state == 0) {
        // The call is kept whole and made as it is once the phone registers:
        // a dial from a contact or the history leaves the number box as it
        // was, so the box cannot say later what was dialled. The box shows the
        // number now, as it does for a call placed at once.
        m_pendingDial = his;
        if (!his.number.empty()) {
            m_number.SetWindowText(his.number);
            m_lastText = his.number;
        }
        m_pending = m_number.GetWindowText();
        if (m_pending.empty())
            m_pending = his.nickname;
        if (m_pending.empty())
            m_pending = his.number;
        if (gUIMain)
            gUIMain->ShowScene(SCENE_PHONE);
        OnPhoneEvent(3, 1001, "正在连接中...");
        return;
    }
    if (state >= 2) {
        UIMsgbox::Show(0, "正在通话中\n不能拨打其他号码!");
        return;
    }
    zqlog_write("SNPhone::Call(THistory his)状态 = %d", state);
    m_callKeypad = false;
    m_current = his;
    m_haveCall = true;
    m_current.moment = CallMoment();
    m_current.duration = "00:00:00";
    m_callSeconds = 0;
    m_answered = false;
    m_state.SetNotice("");
    m_display = std::string(his.contactID != 0 ? his.number : "") + "\r\n" + zqlocation_lookup(his.number.c_str());
    m_number.SetWindowText(his.number);
    m_lastText = his.number;
    m_state.SetState(his.nickname.empty() ? his.number : his.nickname, m_display, "正在呼叫");
    std::string dialled = his.number;
    ReplaceAll(dialled, "+86", "0086");
    ReplaceAll(dialled, "+086", "0086");
    const int rc = Calling().call ? Calling().call(dialled.c_str()) : 1;
    if (rc != 0) {
        m_haveCall = false;
        m_current = THistory {};
        UIMsgbox::Show(0, "正在连接服务，请稍候重拔....");
        return;
    }
    ShowPanel(kPanelCall);
    if (gUIMain)
        gUIMain->ShowScene(SCENE_PHONE);
    SetCallImage(true);
    m_idle = false;
    if (Calling().callUnderWay)
        Calling().callUnderWay(true);
}

void SNPhone::OnOK()
{
    if (m_idle)
        DialNumber();
}

// ---- phone events --------------------------------------------------------

void SNPhone::OnPhoneEvent(int event, int code, const char* text)
{
    if (!IsUiThread()) {
        DeliverPhoneEvent(event, code, text);
        return;
    }
    HandlePhoneEvent(event, code, text ? text : "");
}

LRESULT SNPhone::OnPhoneEventMessage(WPARAM wParam, LPARAM)
{
    const auto* e = reinterpret_cast<const PhoneEvent*>(wParam);
    if (e != nullptr)
        HandlePhoneEvent(e->event, e->code, e->text);
    return 0;
}

std::string SNPhone::PanelTitle() const
{
    return m_current.contactID != 0 ? m_current.nickname : m_current.number;
}

void SNPhone::Tip(const std::string& status, int page)
{
    // The page is on screen only while the main window is too: hidden in the
    // tray, the tip bar carries the call's status.
    if ((IsShown() && ::IsWindowVisible(m_hWnd)) || gValue.mLoginState != "loginOK")
        return;
    if (Calling().callTip)
        Calling().callTip(status, page);
}

void SNPhone::HandlePhoneEvent(int event, int code, [[maybe_unused]] const std::string& text)
{
    const bool quiet = event == 0 || event == 2 || event == 4 || event == 6 || event == 7;
    const bool registration = code >= 2100 && code <= 2104;
    if (!quiet && !registration && m_regFailures >= 4) {
        zqlog_write_vps("注册VPS失败次数达到5次,网络可能有问题,停止注册,追查原因");
        m_regFailures = 0;
        if (Calling().stopDetection)
            Calling().stopDetection();
    }
    if (quiet)
        return;

    if (event == 1) {
        switch (code) {
        case 2100:
            KillTimer(TIMER_CONNECT);
            if (m_pendingDial) {
                THistory his = std::move(*m_pendingDial);
                m_pendingDial.reset();
                m_pending.clear();
                Call(std::move(his));
            }
            if (gValue.mLoginState != "normal" && gUIMain)
                gUIMain->PostMessage(WM_VPS_REGISTERED);
            break;
        case 2101:
            // The SIP server refused the password. Signed in already (the
            // registration follows the sign-in), the session ends and the
            // sign-in page comes back, as after a refused sign-in; a dial pad
            // left up would fail every call without a word.
            if (gUIMain)
                gUIMain->SignInRefusedBySip();
            UIMsgbox::Show(0, "账号或密码错误，请重新登录!");
            break;
        case 2102:
            if (Calling().restartDetection)
                Calling().restartDetection();
            zqlog_write_vps("注册VPS失败,原因:注册超时!");
            ++m_regFailures;
            break;
        case 2103:
            zqlog_write_vps("注册VPS失败,原因:OTPS服务器异常!");
            ++m_regFailures;
            break;
        case 2104:
            if (Calling().restartDetection)
                Calling().restartDetection();
            zqlog_write_vps("注册VPS失败,原因:注册失败!");
            ++m_regFailures;
            break;
        default:
            break;
        }
        return;
    }

    if (event == 3) {
        switch (code) {
        case 1001: {
            const std::string status = "正在连接中..";
            ShowPanel(kPanelCall);
            m_state.SetState(m_pending, "", status);
            SetTimer(TIMER_CONNECT, 5000);
            Tip(status, 3011);
            return;
        }
        case 2300:
        case 2301:
        case 2302: {
            if (code != 2300)
                StopTone();
            const std::string status = code == 2300 ? "正在呼叫.." : code == 2301 ? "正在呼叫...." : "已接通对方";
            // The call is connected once: a later "connected" (a re-INVITE's
            // answer, a repeated 200) keeps the clock of the first.
            const bool answer = code == 2302 && !m_answered;
            if (answer) {
                SetTimer(TIMER_CALLTIME, 1000);
                m_answerMs = UiNowMs();
                m_answered = true;
                m_callSeconds = 0;
            }
            m_state.SetState(PanelTitle(), m_display, status);
            if (answer && Calling().soundDeviceMissing && Calling().soundDeviceMissing()) {
                zqlog_write_vps("未找到声音设备,本次通话既听不到对方也不能讲话");
                m_state.SetNotice("未找到声音设备，本次通话没有声音");
            }
            if (code == 2302) {
                SetCallImage(true);
                m_idle = false;
            }
            Tip(status, code == 2302 ? 1000 : 3011);
            return;
        }
        default:
            StopTone();
            if (gUIMain)
                gUIMain->QueryBalance();
            CallFailure(CallFailureText(code));
            return;
        }
    }

    if (event == 5) {
        StopTone();
        if (gUIMain)
            gUIMain->QueryBalance();
        static const char* const kEnds[] = {"我方已挂机", "对方已挂机", "RTP超时挂断", "账户余额不足"};
        if (code >= 2600 && code <= 2603)
            CallEnd(kEnds[code - 2600]);
        else
            CallFailure("");
        return;
    }
}

void SNPhone::CallFailure(const std::string& status)
{
    KillTimer(TIMER_CALLTIME);
    m_answered = false;
    m_current.duration = "00:00:00";
    // A call this page did not place (an incoming call it never took), or
    // one already ended, leaves no row and no status: it would be blank.
    if (!m_haveCall)
        return;
    OwnCallOver();
    if (gValue.mLoginState == "normal")
        return;
    WriteHistoryRow(m_current);
    ShowCallState();
    m_state.SetState(PanelTitle(), m_display, status);
    SetCallImage(false);
    m_idle = true;
    ShowCalledNumber();
    m_current = THistory {};
    Tip(status, 3011);
}

void SNPhone::CallEnd(const std::string& status)
{
    if (!m_haveCall)
        return;
    OwnCallOver();
    if (gValue.mLoginState == "normal")
        return;
    KillTimer(TIMER_CALLTIME);
    // The talk time is the clock's, not the last tick's: a tick may have been
    // held up or missed while the call went on.
    if (m_answered)
        m_callSeconds = (UiNowMs() - m_answerMs) / 1000;
    m_answered = false;
    m_current.duration = FormatCallClock(m_callSeconds);
    WriteHistoryRow(m_current);
    ShowCallState();
    m_task.Start(Calling().mainPanel ? Calling().mainPanel() : nullptr, "Balance");
    m_state.SetState(PanelTitle(), m_display, status);
    SetCallImage(false);
    m_idle = true;
    ShowCalledNumber();
    m_current = THistory {};
    Tip(status, 1000);
}

void SNPhone::OwnCallOver()
{
    m_haveCall = false;
    if (Calling().callUnderWay)
        Calling().callUnderWay(false);
}

void SNPhone::ShowCalledNumber()
{
    // The keys typed during the call went as tones into the number box: the
    // call over, the box holds the number that was called again, so that the
    // call button dials that number and not the number with the tones.
    m_lastText = m_current.number;
    m_number.SetWindowText(m_current.number);
    m_typing = false;
    m_fromBox = true;
    m_fromList = false;
}

void SNPhone::OnTimer(WPARAM id, LPARAM)
{
    if (id == TIMER_CALLTIME) {
        m_callSeconds = (UiNowMs() - m_answerMs) / 1000;
        m_state.SetState(PanelTitle(), m_display, FormatCallClock(m_callSeconds));
    } else if (id == TIMER_CONNECT) {
        KillTimer(TIMER_CONNECT);
        if (zqphone_state == 0) {
            ResetCallPanel();
            // The phone did not register in time: the call was not made.
            UIMsgbox::Show(0, "正在连接服务，请稍候重拔....");
        }
    }
}

// ---- the number box and the buttons ----------------------------------------

void SNPhone::OnNumberBoxCommand(WPARAM wParam, LPARAM)
{
    const UINT code = HIWORD(wParam);
    // The box reports the keypad's and the delete button's own changes too,
    // after they were handled: only a text not seen yet is an edit.
    if (code == CBN_EDITCHANGE && m_number.GetWindowText() != m_lastText)
        OnNumberEdited();
    else if (code == CBN_SELCHANGE)
        OnNumberSelected();
}

void SNPhone::OnNumberEdited()
{
    m_fromBox = true;
    m_fromList = false;
    m_typing = true;
    const std::string text = m_number.GetWindowText();
    if (text.size() > m_lastText.size()) {
        // The character before the caret once the typing is done: the last
        // one of what came in, wherever in the text that went (the field
        // tells of the change before it moves its caret).
        size_t same = 0;
        while (same < m_lastText.size() && text[same] == m_lastText[same])
            ++same;
        const char c = text[same + (text.size() - m_lastText.size()) - 1];
        if (zqphone_state == 4) {
            if (Calling().sendDtmf)
                Calling().sendDtmf(c);
            m_lastText = text;
            return;
        }
        StopTone();
        if (const int tone = KeyTone(c); tone != 0 && Calling().playTone)
            Calling().playTone(tone);
    }
    m_lastText = text;
    if (zqphone_state != 1)
        return;
    if (text.empty()) {
        ShowPanel(kPanelIdle);
    } else if (m_typing) {
        m_panelMode = kPanelResults;
        ApplyLayout();
        if (Calling().searchList)
            Calling().searchList(text);
    }
}

void SNPhone::OnNumberSelected()
{
    m_fromList = true;
    m_fromBox = false;
    auto it = m_recent.find(m_number.GetCurSel());
    if (it != m_recent.end())
        m_selected = it->second.number;
}

void SNPhone::OnKey(int index)
{
    m_typing = true;
    TypeAtCaret(m_number, std::string_view(&kKeyChars[index], 1));
    OnNumberEdited();
    m_number.Invalidate(1);
    if (++m_keyPresses >= 6) {
        zqaction_add(3042, 5);
        m_keyPresses = 0;
    }
}

void SNPhone::OnCommandButton(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id >= kIdFirstKey && id <= kIdLastKey) {
        OnKey(static_cast<int>(id - kIdFirstKey));
        return;
    }
    switch (id) {
    case kIdDelete:
        if (code == BN_DOUBLECLICKED) {
            m_number.SetWindowText("");
            OnNumberEdited();
            m_number.SetFocus();
            return;
        }
        if (zqphone_state == 1) {
            // The caret as it stood: taking the focus may select the whole text.
            const DWORD caret = m_number.GetEditSel();
            m_number.SetFocus();
            m_number.SetEditSel(static_cast<int>(caret & 0xFFFF), static_cast<int>(caret >> 16));
            if (BackspaceAtCaret(m_number))
                OnNumberEdited();
        }
        zqaction_add(3042, 4);
        return;
    case kIdCall:
        if (m_idle) {
            DialNumber();
            zqaction_add(3042, 6);
        } else if (zqphone_state == 1) {
            ResetCallPanel();
        } else {
            // With no call left in the phone (its end is still on its way to
            // the page, or never came) nothing would answer the hang-up: the
            // page ends the call itself, at once. An answered call ends as a
            // hang-up of the user's, with its talk time; the end that comes
            // later finds no call of the page's.
            const bool callUp = !Calling().callInProgress || Calling().callInProgress();
            zqphone_state = 1;
            if (Calling().hangup)
                Calling().hangup();
            zqlog_write_vps("Zuv_hangup_call:挂断!");
            if (!callUp && m_answered) {
                StopTone();
                CallEnd("我方已挂机");
            } else if (!callUp) {
                CallFailure("");
                ResetCallPanel();
            }
        }
        return;
    case kIdLayout:
        // During a call the toggle brings the keys up over the call-state
        // panel and back; otherwise it switches the layout.
        if (m_panelMode == kPanelCall)
            m_callKeypad = !m_callKeypad;
        else
            m_keypadLayout = !m_keypadLayout;
        ApplyLayout();
        return;
    default:
        return;
    }
}

LRESULT SNPhone::OnReloadHistory()
{
    Loadhistoryinfo();
    return 0;
}

void SNPhone::Loadhistoryinfo()
{
    m_number.ResetContent();
    m_recent.clear();
    for (const TRecallEntry& e : RecentEntries(LoadRecentHistory())) {
        const int index = m_number.AddString(EntryLabel(e));
        TRecallEntry entry = e;
        entry.index = index;
        m_recent[index] = entry;
    }
    zqlog_write("SNPhone Loadhistoryinfo刷新,次数 %d", ++m_reloads);
}

void SNPhone::OnShowWindow(WPARAM show, LPARAM)
{
    m_bShow = static_cast<int>(show);
    if (show && Calling().removeCallTip)
        Calling().removeCallTip();
}

void SNPhone::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, 0xF9F6F4);
    const TSkinElement& page = gSkin[kSkin_snphone];
    if (page.bgImage && page.bgImage->Ok())
        dc.DrawImage(*page.bgImage, 0, 0);
    const TSkinElement& strip = gSkin[m_keypadLayout ? kSkin_snphone_editnumber : kSkin_snphone_editnumberkeyclose];
    if (strip.bgImage && strip.bgImage->Ok())
        dc.DrawImage(*strip.bgImage, strip.X, strip.Y, strip.Width, strip.Higth, 0, 0, strip.bgImage->Width(),
                     strip.bgImage->Height());
}
