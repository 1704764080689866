#include "ui/main/calling/SNPhoneState.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/ui/DC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessageQueue.h"
#include "src/sip/zqphone.h"
#include "store/StoreTrouble.h"
#include "store/zqaction.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/main/calling/CallRules.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNRecall.h"
#include "ui/main/window/StoreTroubleNotice.h"
#include "ui/main/window/UIMain.h"

using namespace platform::ui;

namespace {

constexpr int kTitleMargin = 16; // pixels between the name and the card's sides

// The WAVE resource of a call status; 0 for none.
int StatusTone(const std::string& status)
{
    if (status == "账户余额不足")
        return 147;
    if (status == "正在呼叫")
        return 130;
    if (status == "号码错误")
        return 131;
    if (status == "对方正忙")
        return 132;
    if (status == "对方已挂机")
        return 133;
    return 0;
}

std::string RecordFolder()
{
    std::string folder;
    zqperson_read("recordpath", folder);
    return folder;
}

void DrawBackground(platform::DC& dc, const TSkinElement& el)
{
    if (el.bgImage && el.bgImage->Ok())
        dc.DrawImage(*el.bgImage, 0, 0);
}

} // namespace

// ---- call-state panel ----------------------------------------------------

const MessageMap* SNPhoneState::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNPhoneState::OnPaint>(WM_PAINT),
        OnMessage<&SNPhoneState::OnTimer>(WM_TIMER),
        OnMessage<&SNPhoneState::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNPhoneState::OnSize>(WM_SIZE),
        OnCommand<&SNPhoneState::OnRecord>(kIdRecord),
        OnCommand<&SNPhoneState::OnLink>(kIdLink),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

BOOL SNPhoneState::OnInitDialog()
{
    UIScene::OnInitDialog();
    CreateSkinButton(m_record, this, gSkin[kSkin_snphonestate_snphonemLabRecord], kIdRecord, 1);
    CreateSkinButton(m_link, this, gSkin[kSkin_snphonestate_snphonemLabDetail], kIdLink, 1);
    m_record.SetWindowText("开始录音");
    m_record.ShowWindow(SW_HIDE);
    m_link.ShowWindow(SW_HIDE);
    return 1;
}

RECT SNPhoneState::RecordRect() const
{
    RECT rc;
    m_record.GetWindowRect(&rc);
    POINT tl {rc.left, rc.top};
    ScreenToClient(&tl);
    return RECT {tl.x, tl.y, tl.x + rc.Width(), tl.y + rc.Height()};
}

void SNPhoneState::PlaceRecord(int dy)
{
    m_recordDy = dy;
    RECT rc;
    GetClientRect(&rc);
    const TSkinElement& el = gSkin[kSkin_snphonestate_snphonemLabRecord];
    m_record.MoveWindow(rc.Width() - 195, rc.Height() / 2 + dy, el.Width > 0 ? el.Width : 80,
                        el.Higth > 0 ? el.Higth : 20);
}

void SNPhoneState::OnSize(WPARAM, LPARAM)
{
    if (!m_link.GetSafeHwnd())
        return;
    RECT rc;
    GetClientRect(&rc);
    // The link sits at the panel's right edge, level with the status line.
    m_link.MoveWindow(rc.Width() - 80, rc.Height() / 2 + 40, 80, 20);
    PlaceRecord(m_recordDy);
}

void SNPhoneState::SetState(const std::string& title, const std::string& detail, const std::string& status)
{
    m_title = title;
    m_detail = detail;
    m_status = status;
    Invalidate(1);

    if (zqphone_state == 1) {
        // No call is up: the call is about to be placed or has just ended.
        if (Calling().zuvRecordStop && Calling().zuvRecordStop() == 0)
            zqlog_write_vps("Zuv_record_stop:停止录音!");
        KillTimer(kTimerAutoRecord);
        // What the main window held back during the call can be told now.
        if (gUIMain)
            gUIMain->PostMessage(kMsgStoreTrouble);
        m_record.SetWindowText("查看录音");
        if (const int tone = StatusTone(status); tone != 0 && Calling().playTone)
            Calling().playTone(tone);
        std::string link;
        if (status == "账户余额不足")
            link = "立即充值";
        else if (status.find("冻结") != std::string::npos)
            link = "查看详情";
        if (!link.empty()) {
            m_link.SetWindowText(link);
            m_link.ShowWindow(SW_SHOW);
            PlaceRecord(40);
        } else {
            m_link.ShowWindow(SW_HIDE);
            PlaceRecord(65);
        }
        if (status != "正在呼叫")
            SetTimer(kTimerHide, 5000);
        else
            ForgetRecording();  // a new call is placed
    } else {
        // Unregistered, a dial waits for the registration: a new call too.
        if (zqphone_state == 0)
            ForgetRecording();
        PlaceRecord(65);
        m_link.ShowWindow(SW_HIDE);
        KillTimer(kTimerHide);
    }

    if (status == "已接通对方") {
        m_record.ShowWindow(SW_SHOW);
        std::string autoRecord;
        zqperson_read("autorecord", autoRecord);
        if (autoRecord != "true") {
            m_record.SetWindowText("开始录音");
        } else {
            m_record.SetWindowText("停止录音");
            // The wait runs as a timer: the UI thread is not put to sleep.
            SetTimer(kTimerAutoRecord, static_cast<UINT>(Calling().autoRecordDelayMs));
        }
    }
}

void SNPhoneState::SetNotice(const std::string& notice)
{
    m_notice = notice;
    Invalidate(1);
}

bool SNPhoneState::StartRecording()
{
    if (!Calling().recordStart)
        return false;
    const std::string folder = RecordFolder();
    const int result = Calling().recordStart(folder.c_str());
    if (result == 3) {
        // The panel tells it at once; the box follows after the call.
        SetNotice("录音文件夹无法写入，无法录音");
        store_trouble_report({StoreTrouble::kRecordingUnwritable, folder, {}});
    }
    return result == 0;
}

void SNPhoneState::OnTimer(WPARAM id, LPARAM)
{
    if (id == kTimerAutoRecord) {
        KillTimer(kTimerAutoRecord);
        // Only while the call that asked for it is still up.
        // A recording that did not start is not shown as running.
        if (zqphone_state == 4 && !StartRecording() && m_record.GetWindowText() == "停止录音") {
            m_record.SetWindowText("开始录音");
            m_record.Invalidate(1);
        }
        return;
    }
    if (id != kTimerHide)
        return;
    KillTimer(kTimerHide);
    if (gSNPhone) {
        gSNPhone->ResetCallPanel();
        gSNPhone->Loadhistoryinfo();
    }
    if (gSNRecall && gSNRecall->GetSafeHwnd())
        gSNRecall->SendMessage(WM_RELOAD_HISTORY);
}

void SNPhoneState::ForgetRecording()
{
    // A new call starts without the last call's record button. Hiding the
    // panel does not take it away: the keypad covers the panel during a call
    // and gives it back, recording or not.
    m_record.ShowWindow(SW_HIDE);
}

void SNPhoneState::OnShowWindow(WPARAM show, LPARAM)
{
    m_bShow = static_cast<int>(show);
    if (!show)
        KillTimer(kTimerHide);
}

void SNPhoneState::OnRecord()
{
    const std::string text = m_record.GetWindowText();
    if (text == "开始录音") {
        if (StartRecording())
            m_record.SetWindowText("停止录音");
    } else if (text == "停止录音") {
        if (Calling().recordStop)
            Calling().recordStop();
        m_record.SetWindowText("查看录音");
    } else if (text == "查看录音") {
        if (Calling().openFolder)
            Calling().openFolder(RecordFolder());
    }
    m_record.Invalidate(1);
}

void SNPhoneState::OnLink()
{
    if (m_link.GetWindowText() == "立即充值" && Calling().openAddress)
        Calling().openAddress(gValue.GetWebLink("/paycenter"));
}

void SNPhoneState::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, 0xFFFFFF);
    DrawBackground(dc, gSkin[kSkin_snphonestate]);
    dc.SetBkMode(TRANSPARENT);
    const int w = rc.Width(), h = rc.Height();
    struct Line {
        const std::string& text;
        const TSkinElement& el;
        RECT place;
        unsigned format;
    } lines[] = {
        // The name keeps clear of the card's rounded border on both sides: a
        // long one ends in its "..." well inside the card.
        {m_title, gSkin[kSkin_snphonestate_snphonemLabName], RECT {kTitleMargin, h / 2 - 50, w - kTitleMargin, h / 2 - 10},
         DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
        {m_detail, gSkin[kSkin_snphonestate_snphonemLabAddr], RECT {80, h / 2 - 10, w - 80, h / 2 + 30}, DT_CENTER},
        {m_status, gSkin[kSkin_snphonestate_snphonemLabInfo], RECT {80, h / 2 + 40, w - 80, h / 2 + 60},
         DT_CENTER | DT_SINGLELINE | DT_VCENTER},
        // The notice sits in the card above the name: below the record
        // button it would run over the card's lower edge.
        {m_notice, gSkin[kSkin_snphonestate_snphonemLabInfo], RECT {10, h / 2 - 85, w - 10, h / 2 - 65},
         DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
    };
    for (auto& line : lines) {
        dc.SelectFont(platform::Font::Create(SkinLogFont(line.el)));
        // The notice is a warning: red, whatever the skin gives the state.
        dc.SetTextColor(&line.text == &m_notice ? COLORREF(0x2020C0) : static_cast<COLORREF>(line.el.fgCorlor));
        std::string text = line.text;
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        dc.DrawText(text, line.place, line.format);
    }
}

// ---- idle panel ----------------------------------------------------------

const MessageMap* SNPhoneNormal::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNPhoneNormal::OnPaint>(WM_PAINT),
        OnCommandRange<&SNPhoneNormal::OnButton>(kIdRates, kIdRates2),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

BOOL SNPhoneNormal::OnInitDialog()
{
    UIScene::OnInitDialog();
    CreateSkinButton(m_rates, this, gSkin[kSkin_snphonenormal_telephonecharge], kIdRates, 1);
    CreateSkinButton(m_voiceTest, this, gSkin[kSkin_snphonenormal_voicetest], kIdVoiceTest, 1);
    CreateSkinButton(m_recordings, this, gSkin[kSkin_snphonenormal_checkrecord], kIdRecordings, 1);
    CreateSkinButton(m_more, this, gSkin[kSkin_snphonenormal_sndetail], kIdRates2, 1);
    // The two dialling hints: read-only lines, grey on white, above the buttons.
    const struct {
        UIEdit& edit;
        UINT id;
        RECT rc;
        const char* text;
    } hints[] = {
        {m_hintArea, kIdHintArea, RECT{20, 6, 300, 24}, "固定电话前请加拨区号,如 0755 12345678"},
        {m_hintInter, kIdHintInter, RECT{20, 24, 300, 42}, "国际长途前请加拨00,如 0086755 12345678"},
    };
    for (const auto& hint : hints) {
        hint.edit.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, hint.rc, this, hint.id);
        hint.edit.SetFont(platform::Font::Create(-12, 400, "宋体"));
        hint.edit.SetEditColors(0xFFFFFF, RGB(0x4F, 0x4F, 0x4F));
        hint.edit.SetWindowText(hint.text);
    }
    return 1;
}

void SNPhoneNormal::OnButton(UINT id)
{
    switch (id) {
    case kIdVoiceTest:
        if (gSNPhone)
            gSNPhone->CallNumber("8801");
        zqaction_add(3042, 2);
        break;
    case kIdRecordings:
        if (Calling().openFolder)
            Calling().openFolder(RecordFolder());
        zqaction_add(3042, 3);
        break;
    case kIdRates:
    case kIdRates2:
        if (Calling().openAddress)
            Calling().openAddress(RatesAddress());
        break;
    default:
        break;
    }
}

void SNPhoneNormal::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, 0xF9F6F4);
    DrawBackground(dc, gSkin[kSkin_snphonenormal]);
}
