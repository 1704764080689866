// The callback page's forms:
//
//   binding form (no mMobile) --"BindMobile" 0--> callback form
//   callback form: compact (mKeypadHidden) <--keypad button--> with keypad
//   "Recall" 0: success note for 4 s (timer 99), then the list reloads;
//   "Recall" refused: history row "0", list reloads at once.
#include "ui/main/calling/SNRecall.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/DC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "service/TaskResult.h"
#include "src/sip/zqphone.h"
#include "store/zqaction.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ComboTyping.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/calling/CallRecords.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/window/UIMain.h"

#include <cstdio>

using namespace platform::ui;

SNRecall* gSNRecall = nullptr;

namespace {

// Key i types kKeyChars[i] and draws kKeySkins[i], and its id is kIdFirstKey + i, so both tables
// must keep this order for the twelve ids 10013..10024.
constexpr char kKeyChars[12] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'};
constexpr int kKeySkins[12] = {kSkin_snrecall_recallone,   kSkin_snrecall_recalltwo,   kSkin_snrecall_recallthree,
                               kSkin_snrecall_recallfour,  kSkin_snrecall_recallfive,  kSkin_snrecall_recallsix,
                               kSkin_snrecall_recallseven, kSkin_snrecall_recalleight, kSkin_snrecall_recallnine,
                               kSkin_snrecall_recallstart, kSkin_snrecall_recallzero,  kSkin_snrecall_recallnumbersign};

// Every note on this page goes through here, always with 0 as UIMsgbox's first argument.
void Say(const std::string& text)
{
    UIMsgbox::Show(0, text);
}

// An element without a loaded image draws nothing, so the fill colour of OnPaint shows there
// instead.
void DrawPicture(platform::DC& dc, const TSkinElement& el, int x, int y)
{
    if (el.bgImage && el.bgImage->Ok())
        dc.DrawImage(*el.bgImage, x, y);
}

} // namespace

// The range 10000..10025 routes every button, the twelve keys included, to OnButtonCommand; the
// number box (10026) lies outside it and gets its own entry for edit and selection notices. The
// map is built over UIScene's map.
const MessageMap* SNRecall::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNRecall::OnPaint>(WM_PAINT),
        OnMessage<&SNRecall::OnTimer>(WM_TIMER),
        OnMessage<&SNRecall::OnShowWindow>(WM_SHOWWINDOW),
        OnCommand<&SNRecall::OnNumberBoxCommand>(kIdNumberBox),
        OnCommandRange<&SNRecall::OnButtonCommand>(10000, 10025),
        OnMessage<&SNRecall::OnTaskResult>(WM_TASK_RESULT),
        OnMessage<&SNRecall::OnReloadHistory>(WM_RELOAD_HISTORY),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

// The newest page becomes gSNRecall; the destructor clears it only if it still names this page.
SNRecall::SNRecall()
{
    gSNRecall = this;
}

// Both task objects are stopped before the page is torn down.
SNRecall::~SNRecall()
{
    m_recall.Stop();
    m_binding.Stop();
    if (gSNRecall == this)
        gSNRecall = nullptr;
}

// Builds every control from the skin, with the success note hidden and the number box given its
// cue text, colours and font. Which form's controls show is decided later, by UpdateLayout on each
// show.
BOOL SNRecall::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_snrecall].rect);
    CreateSkinButton(m_tariff, this, gSkin[kSkin_snrecall_paymoney], kIdTariff, 1);
    CreateSkinEdit(m_ownNumber, this, kIdOwnNumber, gSkin[kSkin_snrecall_bindmobilenumber], 0, 1,
                   WS_CHILD | WS_VISIBLE | ES_READONLY);
    CreateSkinButton(m_sendCode, this, gSkin[kSkin_snrecall_sendcheckcode], kIdSendCode, 1);
    CreateSkinEdit(m_mobile, this, kIdMobileBox, gSkin[kSkin_snrecall_recallbing], 0, 0,
                   WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    CreateSkinEdit(m_code, this, kIdCodeBox, gSkin[kSkin_snrecall_identifyingcode], 0, 0,
                   WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    CreateSkinButton(m_bind, this, gSkin[kSkin_snrecall_recallbingmobile], kIdBind, 1);
    CreateSkinButton(m_rates, this, gSkin[kSkin_snrecall_recallmoredetail], kIdRates, 1);
    CreateSkinButton(m_keypad, this, gSkin[kSkin_snrecall_recallkeyboard], kIdKeypad, 1);
    CreateSkinButton(m_call, this, gSkin[kSkin_snrecall_recallcallbutton], kIdCall, 1);
    CreateSkinButton(m_changeMobile, this, gSkin[kSkin_snrecall_recallchangemobile], kIdChangeMobile, 1);
    CreateSkinButton(m_delete, this, gSkin[kSkin_snrecall_recalldeletenumber], kIdDelete, 1);
    for (int i = 0; i < 12; ++i)
        CreateSkinButton(m_keys[i], this, gSkin[kKeySkins[i]], kIdFirstKey + i, 1);
    CreateSkinEdit(m_success, this, kIdSuccess, gSkin[kSkin_snrecall_recallsuccess], 0, 1,
                   WS_CHILD | ES_READONLY | ES_MULTILINE);
    m_success.ShowWindow(SW_HIDE);  // a text panel is made visible
    const TSkinElement& box = gSkin[kSkin_snrecall_recallccomboxedit];
    CreateSkinCombo(m_number, this, box, kIdNumberBox);
    m_number.SetCueText("手机号或带区号的座机号");
    // A negative skin colour counts as unset, and the box falls back to white (0xFFFFFF).
    m_number.SetComboColors(box.bgColor >= 0 ? box.bgColor : 0xFFFFFF, 0);
    LOGFONT lf {};
    // Under the LOGFONT convention, a negative height asks for a character height of 12 rather
    // than a cell height; a weight of 400 is normal.
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
    m_number.SetLogFont(lf);
    return 1;
}

// ---- forms and layout ------------------------------------------------------

void SNRecall::UpdateLayout()
{
    // The form follows gValue.mMobile alone: empty gives the binding form, anything else the
    // callback form.
    const bool binding = gValue.mMobile.Get().empty();
    const int showBinding = binding ? SW_SHOW : SW_HIDE;
    const int showCallback = binding ? SW_HIDE : SW_SHOW;
    // The cue text and colour of m_mobile come from recallbing in the binding form and from
    // recallbing2 otherwise.
    const TSkinElement& cue = gSkin[binding ? kSkin_snrecall_recallbing : kSkin_snrecall_recallbing2];
    m_mobile.SetCueText(cue.DefText);
    m_mobile.SetEditColors(cue.bgColor >= 0 ? cue.bgColor : 0xFFFFFF, 0);
    // Only the binding form places m_mobile here; in the callback form SetKeypadLayout places it.
    if (binding)
        m_mobile.MoveWindow(gSkin[kSkin_snrecall_recallbing].rect);
    m_mobile.ShowWindow(showBinding);
    m_code.ShowWindow(showBinding);
    m_sendCode.ShowWindow(showBinding);
    m_bind.ShowWindow(showBinding);
    m_ownNumber.SetWindowText(gValue.mMobile.Get());
    m_ownNumber.ShowWindow(showCallback);
    m_changeMobile.ShowWindow(showCallback);
    m_delete.ShowWindow(showCallback);
    m_number.ShowWindow(showCallback);
    m_keypad.ShowWindow(showCallback);
    m_call.ShowWindow(showCallback);
    // The keys start hidden in both forms. In the callback form SetKeypadLayout shows them again
    // when the keypad is open, so the binding form never shows them.
    for (UIButton& key : m_keys)
        key.ShowWindow(SW_HIDE);
    // The callback form always takes the layout its flag names, so the keys
    // and the background agree with each other.
    if (!binding)
        SetKeypadLayout(mKeypadHidden != 0);
    Invalidate(1);
}

// Switches the callback form between compact (hidden) and keypad layouts. The keypad button's
// image, the box position (recallbing2 or recallbing3), the delete button's position and the keys'
// visibility all follow the argument. It never writes mKeypadHidden; callers keep that in step.
void SNRecall::SetKeypadLayout(bool hidden)
{
    const TSkinElement& keyboard = gSkin[kSkin_snrecall_recallkeyboard];
    // Clearing the checked image leaves the button with the single image chosen here.
    m_keypad.m_imgNormal = hidden ? keyboard.bgImage : keyboard.bgImage2;
    m_keypad.m_imgChecked = nullptr;
    m_keypad.Invalidate(1);
    const RECT& box = gSkin[hidden ? kSkin_snrecall_recallbing2 : kSkin_snrecall_recallbing3].rect;
    // m_mobile is moved only in the callback form, so the binding form keeps its own position.
    if (!gValue.mMobile.Get().empty())
        m_mobile.MoveWindow(box);
    m_number.MoveWindow(box);
    m_delete.MoveWindow(gSkin[hidden ? kSkin_snrecall_recalldeletenumber : kSkin_snrecall_recalldeletenumber2].rect);
    for (UIButton& key : m_keys)
        key.ShowWindow(hidden ? SW_HIDE : SW_SHOW);
    Invalidate(1);
    // Focus is taken only while the page shows, so a layout change on a hidden page does not move
    // the focus.
    if (IsWindowVisible())
        m_number.SetFocus();
}

// The layout is rebuilt on every show, because gValue.mMobile may have changed while the page was
// hidden.
void SNRecall::OnShowWindow(WPARAM show, LPARAM)
{
    m_bShow = static_cast<int>(show);
    if (show)
        UpdateLayout();
}

// Draws the plain fill and then one background per form. The binding form uses kSkin_snrecall. The
// compact form uses background 2, or 3 while the success note shows, with the recallbing strip at
// (4,366). The keypad layout uses background 3 with the strip at (4,194).
void SNRecall::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, 0xF9F6F4);
    if (gValue.mMobile.Get().empty()) {
        DrawPicture(dc, gSkin[kSkin_snrecall], 0, 0);
    } else if (mKeypadHidden) {
        DrawPicture(dc, gSkin[mSuccessShown ? kSkin_snrecall_snrecallback3 : kSkin_snrecall_snrecallback2], 0, 0);
        DrawPicture(dc, gSkin[kSkin_snrecall_recallbing], 4, 366);
    } else {
        DrawPicture(dc, gSkin[kSkin_snrecall_snrecallback3], 0, 0);
        DrawPicture(dc, gSkin[kSkin_snrecall_recallbing], 4, 194);
    }
}

// ---- the number box --------------------------------------------------------

void SNRecall::LoadHistory()
{
    // The lists and the box are emptied together, so each entry's index is the one AddString
    // returned in this fill.
    m_entries.clear();
    m_rows.clear();
    // The box empties with its list: no entry stays picked.
    m_number.ResetContent();
    m_selected = false;
    m_pickedNumber.clear();
    // Each entry shown comes from m_rows through RecentEntries and keeps its combo index, which
    // lets OnNumberSelected map a selection back to a number.
    m_rows = LoadRecentHistory();
    for (const TRecallEntry& e : RecentEntries(m_rows)) {
        TRecallEntry entry = e;
        entry.index = m_number.AddString(EntryLabel(e));
        m_entries.push_back(entry);
    }
    // The count is logged on each fill and exposed through Reloads.
    zqlog_write("SNRecall Loadhistoryinfo刷新,次数 %d", ++m_reloads);
}

LRESULT SNRecall::OnReloadHistory()
{
    LoadHistory();
    return 0;
}

// Only edit changes and selection changes are acted on; they decide which source Call reads. Other
// combo notices are ignored.
void SNRecall::OnNumberBoxCommand(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) == CBN_EDITCHANGE)
        OnNumberEdited();
    else if (HIWORD(wParam) == CBN_SELCHANGE)
        OnNumberSelected();
}

// Typing makes the box text the source and drops any earlier pick.
void SNRecall::OnNumberEdited()
{
    m_edited = true;
    m_selected = false;
}

// Finds the entry whose stored index equals the current selection. With no match, m_pickedNumber
// keeps what it held.
void SNRecall::OnNumberSelected()
{
    m_selected = true;
    m_edited = false;
    const int at = m_number.GetCurSel();
    for (const TRecallEntry& e : m_entries) {
        if (e.index == at) {
            m_pickedNumber = e.number;
            break;
        }
    }
}

// ---- requests ----------------------------------------------------------------

void SNRecall::Call()
{
    // A callback asked for and not yet answered may be ringing: a second
    // request would place and charge a second call.
    if (m_recall.RefuseWhileChangeOut("Recall")) {
        Say(kTaskStillOutText);
        return;
    }
    // With neither flag set, number stays empty and the empty-number note shows.
    std::string number;
    // Typed: what the box holds now, not what it held at the last keystroke
    // (a reload or the end of the success note empties it without one).
    if (m_edited)
        number = m_number.GetWindowText();
    else if (m_selected)
        number = m_pickedNumber;
    // The number is trimmed before any check, so a box holding only blanks counts as empty.
    number = TrimSpace(number);
    if (number.empty()) {
        Say("请输入号码再呼叫!");
        return;
    }
    // Only the kinds "mobile" and "number" from GetAccountType are accepted; any other kind gets
    // the format note and starts nothing.
    const std::string type = GetAccountType(number);
    if (type != "mobile" && type != "number") {
        Say("请填写正确的手机号!");
        return;
    }
    // AddHistory reads gValue.mCallee when the answer comes, so it is set before Start and left as
    // is until then.
    gValue.mCallee = number;
    m_recallAsked = true;
    m_recall.Start(m_hWnd, "Recall");
}

void SNRecall::EndSession()
{
    // A callback still asked for at the sign-out: its answer is the ended
    // session's and changes nothing, so the attempt is written now, into this
    // account's history while its store is open, as one whose answer was
    // lost (the call may still come).
    if (m_recallAsked)
        AddHistory(kCallbackUnconfirmed);
    m_recallAsked = false;
    // The success timer and note are dropped so the next session does not inherit them, and the
    // typed and picked input goes with them.
    KillTimer(kTimerSuccess);
    m_success.ShowWindow(SW_HIDE);
    mSuccessShown = 0;
    m_number.SetWindowText("");
    m_edited = false;
    m_selected = false;
    m_pickedNumber.clear();
    m_mobile.SetWindowText("");
    m_code.SetWindowText("");
}

// Unlike Call, it does not trim or type-check gValue.mCallee. It shows the number in the box and
// marks it as typed, so a later press of the call button reads that box.
void SNRecall::CallbackNumber()
{
    if (m_recall.RefuseWhileChangeOut("Recall")) {
        Say(kTaskStillOutText);
        return;
    }
    m_number.SetWindowText(gValue.mCallee);
    OnNumberEdited();
    m_recallAsked = true;
    m_recall.Start(m_hWnd, "Recall");
}

// The refusal is checked before mCallee is overwritten, because the pending answer's history row
// reads mCallee; CallbackNumber() then repeats the check.
void SNRecall::CallbackNumber(const std::string& callee)
{
    if (m_recall.RefuseWhileChangeOut("Recall")) {
        Say(kTaskStillOutText);
        return;
    }
    gValue.mCallee = callee;
    CallbackNumber();
}

void SNRecall::RepaintNote()
{
    // Where the success note stands (the skin puts it clear of the number
    // box in both layouts).
    const RECT note = gSkin[kSkin_snrecall_recallsuccess].rect;
    InvalidateRect(&note, 1);
}

// BN_DOUBLECLICKED goes to the double-click handler; every other button notice counts as a click.
void SNRecall::OnButtonCommand(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_DOUBLECLICKED)
        OnButtonDoubleClicked(id);
    else
        OnButtonClicked(id);
}

void SNRecall::OnButtonClicked(UINT id)
{
    // The key's index is its id minus kIdFirstKey; for example, 10023 gives index 10, which is
    // '0'. The character is typed at the caret, the box counts as typed, and only the strip behind
    // it is repainted.
    if (id >= kIdFirstKey && id <= kIdLastKey) {
        TypeAtCaret(m_number, std::string_view(&kKeyChars[id - kIdFirstKey], 1));
        OnNumberEdited();
        const RECT strip = gSkin[kSkin_snrecall_recallbing3].rect;
        InvalidateRect(&strip, 1);
        return;
    }
    // Sending the code and binding share m_binding, so neither starts while the other's answer is
    // out. Other buttons skip this check.
    if ((id == kIdSendCode || id == kIdBind) &&
        m_binding.RefuseWhileChangeOut(id == kIdBind ? "BindMobile" : "SendBindMobile")) {
        Say(kTaskStillOutText);
        return;
    }
    switch (id) {
    case kIdSendCode: {
        // The number is kept in gValue.mBindMobile for the bind step. A number of the wrong type
        // is cleared again, so Bind then refuses.
        gValue.mBindMobile = TrimSpace(m_mobile.GetWindowText());
        if (gValue.mBindMobile.empty()) {
            Say("号码为空,请填写正确的手机号!");
        } else if (GetAccountType(gValue.mBindMobile) != "mobile") {
            gValue.mBindMobile.clear();
            Say("不是合法的手机号码类型,请重新填写!");
        } else {
            m_binding.Start(m_hWnd, "SendBindMobile");
        }
        return;
    }
    case kIdBind:
        // mBindMobile is non-empty only after a send passed these checks and the server did not
        // refuse it, so Bind without it asks for a code first.
        if (gValue.mBindMobile.empty()) {
            Say("请先填写手机号, 获取验证码!");
            return;
        }
        gValue.mBindCode = TrimSpace(m_code.GetWindowText());
        if (gValue.mBindCode.empty()) {
            Say("请填入验证码!");
            return;
        }
        zqaction_add(3043, 2);
        m_binding.Start(m_hWnd, "BindMobile");
        return;
    case kIdChangeMobile:
        if (gUIMain)
            gUIMain->ShowScene(SCENE_BINDMOBILE);
        return;
    case kIdRates:
    case kIdTariff:
        // The rates address opens only when Calling().openAddress is set; otherwise both buttons
        // do nothing.
        if (Calling().openAddress)
            Calling().openAddress(RatesAddress());
        return;
    case kIdCall:
        Call();
        // The action is counted after Call, whatever Call decided.
        zqaction_add(3043, 3);
        return;
    case kIdDelete: {
        // The caret as it stood: taking the focus may select the whole text.
        const DWORD caret = m_number.GetEditSel();
        m_number.SetFocus();
        // The low word is the selection start and the high word its end; for example, 0x00050003
        // restores the selection 3..5.
        m_number.SetEditSel(static_cast<int>(caret & 0xFFFF), static_cast<int>(caret >> 16));
        // The box is marked as typed only when BackspaceAtCaret returns true.
        if (BackspaceAtCaret(m_number))
            OnNumberEdited();
        return;
    }
    case kIdKeypad:
        // mKeypadHidden is set to match the layout just applied, so OnPaint and UpdateLayout draw
        // the same one.
        if (mKeypadHidden) {
            SetKeypadLayout(false);
            mKeypadHidden = 0;
        } else {
            SetKeypadLayout(true);
            mKeypadHidden = 1;
        }
        return;
    default:
        return;
    }
}

// A double click on delete empties the whole box, but only while zqphone_state is 1. In every
// other case it is handled as a single click.
void SNRecall::OnButtonDoubleClicked(UINT id)
{
    if (id == kIdDelete && zqphone_state == 1) {
        m_number.SetFocus();
        m_number.SetWindowText("");
        // The emptied box is what a call would now read.
        OnNumberEdited();
        return;
    }
    OnButtonClicked(id);
}

// The task name comes from wParam and the result code from lParam, where 0 means success. On each
// failure TaskResultAnswerLost decides whether the answer never arrived; that case is treated as
// an unknown outcome, not a refusal.
LRESULT SNRecall::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    const std::string name = MessageText(wParam);
    const int code = static_cast<int>(lParam);
    if (name == "SendBindMobile") {
        if (code == 0) {
            Say("短信已发送, 请耐心等待...");
        } else if (TaskResultAnswerLost()) {
            Say("未收到服务器的确认,\r\n短信可能已经发送,\r\n请耐心等待...");
        } else {
            // A refused send clears mBindMobile, so Bind asks for a new code.
            gValue.mBindMobile.clear();
            Say(TaskResultFailureText(code));
        }
    } else if (name == "BindMobile") {
        if (code == 0) {
            Say("绑定手机成功!");
            m_mobile.SetWindowText("");
            m_code.SetWindowText("");
            // The main panel hears of the account change only when the hook is set and returns a
            // window.
            if (const HWND panel = Calling().mainPanel ? Calling().mainPanel() : nullptr)
                ::PostMessage(panel, WM_ACCOUNT_CHANGED, 0, 0);
            Invalidate(1);
            // UpdateLayout reads gValue.mMobile again to pick the form.
            UpdateLayout();
            if (gUIMain) {
                gUIMain->Invalidate(1);
                gUIMain->UpdateWindow();
            }
        } else if (TaskResultAnswerLost()) {
            Say("未收到服务器的确认,\r\n手机可能已经绑定,\r\n请重新登录后查看");
        } else {
            gValue.mBindCode.clear();
            Say(TaskResultFailureText(code));
        }
    } else if (name == "Recall") {
        // Any answer ends the wait, so EndSession does not write a second row for this request.
        m_recallAsked = false;
        if (code == 0) {
            // On success the row is written at once, but the lists reload only when timer 99 fires
            // 4000 ms later.
            mSuccessShown = 1;
            AddHistory(kCallbackAccepted);
            RepaintNote();
            m_success.ShowWindow(SW_SHOW);
            SetTimer(kTimerSuccess, 4000);
        } else if (TaskResultAnswerLost()) {
            // The service may have placed the call: asking again could ring
            // the phone twice and charge twice. The history keeps the
            // attempt as one whose outcome nobody knows, not as refused.
            AddHistory(kCallbackUnconfirmed);
            LoadHistory();
            // SNPhone shows the same history, so its list is reloaded at once through SendMessage
            // when its window exists.
            if (gSNPhone && gSNPhone->GetSafeHwnd())
                gSNPhone->SendMessage(WM_RELOAD_HISTORY);
            Say("未收到服务器的确认,\r\n回拨可能正在接通,\r\n请留意来电,不要重复回拨");
            zqlog_write("回拨结果未知code=%d", code);
        } else {
            AddHistory(kCallbackRefused);
            LoadHistory();
            if (gSNPhone && gSNPhone->GetSafeHwnd())
                gSNPhone->SendMessage(WM_RELOAD_HISTORY);
            Say(TaskResultFailureText(code));
            zqlog_write("回拨错误code=%d", code);
        }
    }
    return 0;
}

// Only timer 99 is handled. It is killed on its first tick, so the note shows once for 4 s before
// both lists reload.
void SNRecall::OnTimer(WPARAM id, LPARAM)
{
    if (id != kTimerSuccess)
        return;
    KillTimer(kTimerSuccess);
    m_success.ShowWindow(SW_HIDE);
    mSuccessShown = 0;
    RepaintNote();
    LoadHistory();
    if (gSNPhone && gSNPhone->GetSafeHwnd())
        gSNPhone->SendMessage(WM_RELOAD_HISTORY);
}

// Builds the row for gValue.mCallee and copies the id and name keys of a contact holding that
// number, if one is found. numberType is "mobile" when the number equals the contact's mobile and
// "fixphone" otherwise. The outcome text goes into duration.
void SNRecall::AddHistory(const char* outcome)
{
    THistory h;
    TContact con;
    if (FindContactByNumber(gValue.mCallee, &con)) {
        h.contactID = con.id;
        h.kuaipin = con.kuaipin;
        h.pinyin = con.pinyin;
        h.nickname = con.nickname;
        h.numberType = gValue.mCallee == con.mobile ? "mobile" : "fixphone";
    }
    h.number = gValue.mCallee;
    h.moment = CallMoment();
    h.duration = outcome;
    WriteHistoryRow(h);
}
