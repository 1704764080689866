// The main panel.
//
// Free-call countdown:
//   idle -> layout active (mAdShowing)  [StartFreeCall: timers 132, 124]
//   layout active -> running            [timer 124: notice, StartCountdown: animation]
//   running -> layout active            [WM_COUNTDOWN_END]
//   layout active -> idle               [RestoreIconLayout]
// While running, the countdown pop-up shows for the pointer on the countdown
// picture: the picture's move report shows it and starts timer 125, which
// hides it (and stops) once the pointer is off the picture.

#include "ui/main/window/SNMain.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WindowRegistry.h"
#include "service/ZQmobrv.h"
#include "store/zqaction.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMain.h"

#include <cstdlib>

using namespace platform::ui;

// Runs the signed-in panel's buttons and tabs from the shared gValue state and the skin table, and
// runs the free-call countdown. Refresh and the Update methods redraw icons from gValue.
// OnButtonClicked turns each press into a gUIMain page or an operator page, and the "Balance"
// task's answer returns through OnTaskResult. StartFreeCall arms two one-shot timers whose order
// sets the sequence: the balance request at 4 s, then the notice and StartCountdown at 5 s.
// OnCountdownEnd and RestoreIconLayout undo it, and gSNMain is cleared only by the panel it still
// names.
SNMain* gSNMain = nullptr;

namespace {

// Tab i's skin element; the loop in OnInitDialog pairs it with control id kIdPanelTab0 + i, so the
// order here is the tab order.
constexpr int kTabSkins[6] = {kSkin_snmain_calldir, kSkin_snmain_lastcall, kSkin_snmain_contact,
                              kSkin_snmain_advert, kSkin_snmain_account, kSkin_snmain_callback};

// Does nothing for a control whose window is not yet made, so callers need not check whether it
// has been created.
void Show(CWnd& wnd, bool show)
{
    if (wnd.m_hWnd != nullptr)
        wnd.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Marks a rectangle of the main window, not of this panel, for repainting with its background
// erased; nothing happens while gUIMain or its window is missing.
void RepaintMainArea(int left, int top, int right, int bottom)
{
    if (gUIMain != nullptr && gUIMain->m_hWnd != nullptr) {
        const RECT rc{left, top, right, bottom};
        gUIMain->InvalidateRect(&rc, 1);
    }
}

// Page switches go through gUIMain, whose ShowScene may turn the id into another page; without
// gUIMain nothing happens.
void ShowPage(int id)
{
    if (gUIMain != nullptr)
        gUIMain->ShowScene(id);
}

} // namespace

// One tab index is shared by every SNMain through a function-local static; the constructor resets
// it so a new panel's first Refresh does not uncheck a button of an old panel.
int& SNMain::CurrentTab()
{
    static int tab = -1;
    return tab;
}

const MessageMap* SNMain::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNMain::OnPaint>(WM_PAINT),
        OnMessage<&SNMain::OnTimer>(WM_TIMER),
        OnMessage<&SNMain::OnShow>(WM_SHOWWINDOW),
        OnMessage<&SNMain::OnLButtonDown>(WM_LBUTTONDOWN),
        OnMessage<&SNMain::OnMouseMove>(WM_MOUSEMOVE),
        OnCommandRange<&SNMain::OnButtonClicked>(kIdPanelHead, kIdPanelCharge),
        OnMessage<&SNMain::OnTaskResult>(WM_TASK_RESULT),
        OnMessage<&SNMain::OnCountdownEnd>(WM_COUNTDOWN_END),
        OnMessage<&SNMain::OnPressRecharge>(WM_PRESS_RECHARGE),
        OnMessage<&SNMain::OnAccountChanged>(WM_ACCOUNT_CHANGED),
    };
    // Messages not listed here fall through to UIScene's map. The command range 10000-10018 takes
    // every panel button, the tabs included; ids with no case in OnButtonClicked do nothing.
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNMain::SNMain() : m_task(std::make_unique<ZQmobrv>())
{
    gSNMain = this;
    // A new panel (each session has its own) has no tab checked yet.
    CurrentTab() = -1;
}

SNMain::~SNMain()
{
    m_task.reset(); // no answer may reach a window that is going
    if (m_hWnd != nullptr)
        DestroyWindow();
    if (gSNMain == this)
        gSNMain = nullptr;
}

BOOL SNMain::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_snmain].rect);
    CreateSkinButton(m_head, this, gSkin[kSkin_snmain_head], kIdPanelHead, 1);
    CreateSkinButton(m_uid, this, gSkin[kSkin_snmain_uid], kIdPanelUid, 0);
    // The account label stays disabled until OnAccountChanged enables it.
    m_uid.EnableWindow(0);
    CreateSkinButton(m_idCenter, this, gSkin[kSkin_snmain_idcenter], kIdPanelIdCenter, 1);
    CreateSkinButton(m_balance, this, gSkin[kSkin_snmain_balance], kIdPanelBalance, 0);
    CreateSkinButton(m_bindMobile, this, gSkin[kSkin_snmain_bindmobile], kIdPanelBindMobile, 1);
    CreateSkinButton(m_vip, this, gSkin[kSkin_snmain_vip], kIdPanelVip, 1);
    CreateSkinButton(m_message, this, gSkin[kSkin_snmain_messagebutton], kIdPanelMessage, 1);
    CreateSkinPicture(m_countdown, this, gSkin[kSkin_snmain_Thirtycountdown], kIdPanelCountdown);
    CreateSkinButton(m_signOn, this, gSkin[kSkin_snmain_SignOn], kIdPanelSignOn, 1);
    CreateSkinButton(m_charge, this, gSkin[kSkin_snmain_Charge], kIdPanelCharge, 1);
    for (int i = 0; i < 6; ++i)
        CreateSkinButton(m_tabs[i], this, gSkin[kTabSkins[i]], kIdPanelTab0 + i, 1);
    return 1;
}

void SNMain::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& panel = gSkin[kSkin_snmain];
    // Without a loaded background image the panel paints nothing of its own.
    if (panel.bgImage && panel.bgImage->Ok())
        dc.DrawImage(*panel.bgImage, 0, 0);
}

void SNMain::OnShow(WPARAM show, LPARAM)
{
    // m_bShow follows every show and hide, but only a show swaps tab 3 to the kSkin_snmain_advert2
    // images; a click on tab 3 swaps them back to kSkin_snmain_advert.
    m_bShow = static_cast<int>(show);
    if (!show)
        return;
    const TSkinElement& el = gSkin[kSkin_snmain_advert2];
    m_tabs[3].m_imgNormal = el.bgImage;
    m_tabs[3].m_imgChecked = el.bgImage2;
    m_tabs[3].Invalidate(1);
}

void SNMain::OnLButtonDown(WPARAM, LPARAM lParam)
{
    // Passing the press to the parent as a caption hit lets a drag on the panel's bare background
    // move the whole window.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam);
}

void SNMain::SetIcon(UIButton& button, int skinId, bool second, const char* tip)
{
    const TSkinElement& el = gSkin[skinId];
    // second picks the element's second image. The checked image is dropped, so the button shows
    // the chosen image whether checked or not; a null tip keeps the old tooltip.
    button.m_imgNormal = second ? el.bgImage2 : el.bgImage;
    button.m_imgChecked.reset();
    if (tip != nullptr && button.m_hWnd != nullptr)
        button.SetTipText(tip);
    button.Invalidate(1);
}

void SNMain::ShowBalance()
{
    std::string balance = gValue.mBalance.Get();
    // An empty balance is shown as "0.00" without being stored; Refresh is what stores it.
    if (balance.empty())
        balance = "0.00";
    m_balance.SetWindowText(balance + "元");
    m_balance.Invalidate(1);
}

void SNMain::Refresh(int tab)
{
    if (!gValue.mMobile.Get().empty())
        SetIcon(m_bindMobile, kSkin_snmain_bindmobile, true, "亲,您已绑定手机");
    else
        SetIcon(m_bindMobile, kSkin_snmain_bindmobile, false, "尚未绑定手机,亲,来绑定吧,有惊喜优惠!");
    if (gValue.mBalance.Get().empty())
        gValue.mBalance.Set("0.00");
    ShowBalance();
    // Tab -1 updates only the account label and head after the shared icon and balance work, and
    // leaves the tabs and brand switches alone; the label shows the bound mobile, else the uid.
    if (tab == -1) {
        Show(m_uid, false);
        m_uid.SetWindowText(gValue.mMobile.Get().empty() ? gValue.mUid.Get() : gValue.mMobile.Get());
        Show(m_uid, true);
        m_head.Invalidate(1);
        return;
    }
    int& current = CurrentTab();
    // An out-of-range tab or the current tab skips the check swap but still reaches the switches
    // below. Example: current 2 and tab 4 unchecks button 2, checks button 4 and stores 4.
    if (tab != current && tab >= 0 && tab < 6) {
        if (current >= 0 && current < 6) {
            m_tabs[current].SetCheck(0);
            m_tabs[current].Invalidate(1);
        }
        m_tabs[tab].SetCheck(1);
        m_tabs[tab].Invalidate(1);
        current = tab;
    }
    // The brand switches only hide buttons, each one unless its value is exactly "1"; nothing in
    // this file shows them again.
    if (gValue.pc_sign != "1")
        Show(m_signOn, false);
    if (gValue.pc_recharge != "1")
        Show(m_charge, false);
    // The message button needs pc_push and at least one of the notice or discount switches: push
    // "1", notice "0" and discount "1" keeps it.
    if (gValue.pc_push != "1" || (gValue.pc_sys_notice != "1" && gValue.pc_discount != "1"))
        Show(m_message, false);
    if (gValue.pc_account_set_bindmob != "1")
        Show(m_bindMobile, false);
    if (gValue.pc_vip != "1")
        Show(m_vip, false);
}

LRESULT SNMain::OnTaskResult(WPARAM wParam, LPARAM)
{
    // Every "Balance" answer, refused or not, shows what mBalance holds.
    if (std::string(MessageText(wParam)) == "Balance") {
        ShowBalance();
        // The VIP icon is redrawn along with the balance.
        UpdateVip();
    }
    return 0;
}

void SNMain::UpdateVip()
{
    const std::string vipValidTime = gValue.mVipValidTime.Get();
    // An empty value leaves the VIP icon as it was; the one exact text takes the first image, and
    // any other value takes the second.
    if (vipValidTime.empty())
        return;
    if (vipValidTime == "您还不是VIP用户")
        SetIcon(m_vip, kSkin_snmain_vip, false, "了解升级为VIP");
    else
        SetIcon(m_vip, kSkin_snmain_vip, true, "恭喜您是尊贵的VIP用户");
}

LRESULT SNMain::OnAccountChanged()
{
    m_uid.EnableWindow(1);
    m_uid.SetWindowText(gValue.mMobile.Get().empty() ? gValue.mUid.Get() : gValue.mMobile.Get());
    m_uid.Invalidate(1);
    return 0;
}

void SNMain::UpdateSignOnIcon()
{
    std::string signon;
    zqperson_read("signon", signon);
    // The stored sign-on day is read through atoi, which gives 0 for an empty or non-numeric
    // value; it selects the second image only when it equals mToday.
    SetIcon(m_signOn, kSkin_snmain_SignOn, std::atoi(signon.c_str()) == gValue.mToday, nullptr);
    RepaintMainArea(265, 49, 320, 85);
}

void SNMain::OnButtonClicked(UINT id)
{
    switch (id) {
    case kIdPanelTab0:
        // Tabs 0, 2, 4 and 5 also record an action count; tab 1, the head and the other buttons
        // record none.
        ShowPage(1);
        zqaction_add(3042, 1);
        break;
    case kIdPanelTab0 + 1:
        ShowPage(0);
        break;
    case kIdPanelTab0 + 2:
        ShowPage(1000);
        zqaction_add(1000, 1);
        break;
    case kIdPanelTab0 + 3: {
        const TSkinElement& el = gSkin[kSkin_snmain_advert];
        m_tabs[3].m_imgNormal = el.bgImage;
        m_tabs[3].m_imgChecked = el.bgImage2;
        ShowPage(3001);
        break;
    }
    case kIdPanelTab0 + 4:
        ShowPage(10019);
        zqaction_add(3044, 1);
        break;
    case kIdPanelTab0 + 5:
        // The hook is optional; the page still shows without it.
        if (MainHooks().setRecallKeypadHidden)
            MainHooks().setRecallKeypadHidden();
        ShowPage(10018);
        zqaction_add(3043, 1);
        break;
    case kIdPanelHead:
        ShowPage(10019);
        break;
    case kIdPanelIdCenter:
        OpenOperatorPage("/myaccount.act");
        break;
    case kIdPanelBindMobile:
        ShowPage(3014);
        break;
    case kIdPanelVip:
        OpenOperatorPage("/paycenter");
        break;
    case kIdPanelMessage:
        // Message and sign-on presses switch their icon to the second image before the page opens;
        // the sign-on press also repaints the same main-window area as UpdateSignOnIcon.
        SetIcon(m_message, kSkin_snmain_messagebutton, true, nullptr);
        ShowPage(3010);
        break;
    case kIdPanelSignOn:
        SetIcon(m_signOn, kSkin_snmain_SignOn, true, nullptr);
        RepaintMainArea(265, 49, 320, 85);
        ShowPage(3006);
        break;
    case kIdPanelCharge:
        OpenOperatorPage("/paycenter");
        break;
    default:
        break;
    }
}

LRESULT SNMain::OnPressRecharge()
{
    // A recharge request from elsewhere acts exactly like a press of the charge button.
    OnButtonClicked(kIdPanelCharge);
    return 0;
}

void SNMain::StartFreeCall()
{
    // The countdown picture has a box of its own in the skin, beside the
    // account-centre link and under the sign-on button: the icons keep their
    // places (moved into the top row's right end they would stand on the
    // sign-on button).
    gValue.mAdShowing = 1;
    // Both are one-shot timers that OnTimer kills as they fire: the balance request goes out at 4
    // s, a second before the notice at 5 s.
    SetTimer(kTimerFreeCallBalance, 4000);
    SetTimer(kTimerFreeCallNotice, 5000);
}

void SNMain::StartCountdown()
{
    m_countdown.m_bHoverNotify = 1;
    // The pop-up is made once and reused while its window lives; a missing hook leaves it null and
    // the countdown runs without one. A new pop-up joins gUIMain's pop-up list.
    if (m_countdownPopup == nullptr || !IsWindow(m_countdownPopup)) {
        m_countdownPopup = MainHooks().createCountdownPopup ? MainHooks().createCountdownPopup(*this) : nullptr;
        if (m_countdownPopup != nullptr && gUIMain != nullptr)
            gUIMain->m_popupWindows.push_back(m_countdownPopup);
    }
    Show(m_countdown, true);
    // m_countdownRunning is set even when the animation fails to load, so hover tracking and
    // OnCountdownEnd still act.
    if (m_countdown.LoadGif(245))
        m_countdown.Draw();
    m_countdownRunning = true;
}

void SNMain::OnTimer(WPARAM id, LPARAM)
{
    if (id == kTimerFreeCallBalance) {
        // Killed first, so each of these timers fires only once.
        KillTimer(id);
        m_task->Start(m_hWnd, "Balance");
    } else if (id == kTimerFreeCallNotice) {
        KillTimer(id);
        // The box waits for the user; the check below runs only after it closes.
        UIMsgbox::Show(0, "快，30分钟倒计时免费打电话，赶紧打！！！");
        // A sign-out under the box retired this panel: its countdown and
        // badge are nobody's.
        if (gSNMain != this)
            return;
        StartCountdown();
    } else if (id == kTimerCountdownHover) {
        FollowCountdownHover();
    }
}

bool SNMain::PointerOnCountdown() const
{
    // The picture is a drawing area in the panel, placed at its skin box.
    RECT box = gSkin[kSkin_snmain_Thirtycountdown].rect;
    // A loaded picture's own size replaces the skin box's size; the skin box's top-left corner
    // stays.
    if (m_countdown.Width() > 0) {
        box.right = box.left + m_countdown.Width();
        box.bottom = box.top + m_countdown.Height();
    }
    POINT origin{0, 0};
    ClientToScreen(&origin);
    POINT pt{};
    if (!GetCursorPos(&pt))
        return false;
    pt.x -= origin.x;
    pt.y -= origin.y;
    // Bounds are strict: with left 10 and width 30, x 10 and x 40 count as off the picture, and 11
    // through 39 count as on.
    return pt.x > box.left && pt.x < box.right && pt.y > box.top && pt.y < box.bottom;
}

void SNMain::FollowCountdownHover()
{
    // A missing gUIMain counts as on screen; a hidden panel or hidden main window hides the
    // pop-up.
    const bool onScreen = IsWindowVisible() && (gUIMain == nullptr || gUIMain->IsWindowVisible());
    const bool show = m_countdownRunning && onScreen && PointerOnCountdown();
    // Only a change acts, so repeated move reports neither restart the timer nor call the hook
    // again. While the pop-up shows, the timer rechecks every 500 ms, so it hides even when no
    // further move report arrives here.
    if (show == m_countdownPopupShown)
        return;
    m_countdownPopupShown = show;
    if (show)
        SetTimer(kTimerCountdownHover, 500);
    else
        KillTimer(kTimerCountdownHover);
    if (MainHooks().showCountdownPopup)
        MainHooks().showCountdownPopup(show);
}

void SNMain::OnMouseMove(WPARAM, LPARAM)
{
    // Moves matter only while the countdown runs or the pop-up shows.
    if (m_countdownRunning || m_countdownPopupShown)
        FollowCountdownHover();
}

LRESULT SNMain::OnCountdownEnd()
{
    // The hover timer and flags are cleared on every end message. The picture work below runs only
    // for a running countdown, so a second end message does nothing more.
    KillTimer(kTimerCountdownHover);
    m_countdownPopupShown = false;
    m_countdown.m_bHoverNotify = 0;
    if (m_countdownRunning) {
        m_countdown.UnLoad();
        // The badge goes, and the header under its box is drawn again.
        Show(m_countdown, false);
        const RECT box = gSkin[kSkin_snmain_Thirtycountdown].rect;
        InvalidateRect(&box, 1);
        m_countdownRunning = false;
    }
    return 0;
}

void SNMain::RestoreIconLayout()
{
    m_bindMobile.MoveWindow(gSkin[kSkin_snmain_bindmobile].rect);
    m_vip.MoveWindow(gSkin[kSkin_snmain_vip].rect);
    m_message.MoveWindow(gSkin[kSkin_snmain_messagebutton].rect);
    // Clears the flag StartFreeCall set, which returns the countdown to idle.
    gValue.mAdShowing = 0;
}
