/*
 * Implements the account page. It shows the signed-in user's details from gValue, lists the
 * settings rows that AccountRowsFor allows, and starts background tasks whose answers come back as
 * WM_TASK_RESULT. OnInitDialog builds the controls and rows once. Each showing starts a balance
 * request and refreshes the texts and the caller-ID picture. The caller-ID switch goes from
 * OnShowNumClicked, which asks first and starts OpenShowNum or CloseShowNum, to OnTaskResult,
 * which reports the outcome. When the answer was lost, OnTaskResult marks the state unsure, so the
 * next showing queries the service again.
 */
#include "ui/account/SNAccount.h"

#include "ui/account/WebAddresses.h"
#include "ui/framework/ResourcePicture.h"

#include "app/ZQValue.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "service/TaskSession.h"
#include "service/TaskResult.h"
#include "store/zqaction.h"
#include "ui/account/AccountRules.h"
#include "ui/account/AccountSeams.h"
#include "ui/account/MenuRowPaint.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

using namespace platform::ui;

// Set by the constructor; the destructor clears it only while it still points at that page.
SNAccount* gSNAccount = nullptr;

namespace {

// Sets the normal, selected and hover fills; the lines and the text colour keep MenuRowStyle's
// defaults.
const account::MenuRowStyle kAccountRowStyle{RGB(255, 255, 255), RGB(225, 246, 255), RGB(203, 238, 253)};

constexpr int kRowWidth = 318;  // pixels: a click right of this is outside the row
constexpr int kRowHeight = 44;  // pixels
constexpr int kPictureX = 279;  // the row's right-hand picture (arrow or switch)

void ShowIf(CWnd& w, bool show)
{
    // A control with no window handle is skipped, so the call does nothing before the control is
    // created.
    if (w.m_hWnd)
        w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void Hide(CWnd& w)
{
    ShowIf(w, false);
}

} // namespace

const MessageMap* SNAccount::ClassMessageMap()
{
    // Commands 10000-10024 all go to OnCommandMsg, which tells the controls apart by the low word
    // of wParam. kMap is built on UIScene's map.
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNAccount::OnPaint>(WM_PAINT),
        OnMessage<&SNAccount::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNAccount::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNAccount::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&SNAccount::OnLButtonDown>(WM_LBUTTONDOWN),
        OnCommandRange<&SNAccount::OnCommandMsg>(10000, 10024),
        OnMessage<&SNAccount::OnTaskResult>(WM_TASK_RESULT),
        OnMessage<&SNAccount::OnDrawItem>(WM_UI_DRAWITEM),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNAccount::SNAccount()
{
    // Only the most recently constructed page is reachable through gSNAccount.
    gSNAccount = this;
}

SNAccount::~SNAccount()
{
    // The workers post to this page: stop them before the window goes.
    m_showNumTask.Stop();
    m_balanceTask.Stop();
    if (m_hWnd != nullptr)
        DestroyWindow();
    // This pointer is cleared only while it still names this page, so destroying an older page
    // leaves a newer one hooked.
    if (gSNAccount == this)
        gSNAccount = nullptr;
}

// Any id not listed here, kTitle included, returns m_title, so the result is always a valid
// reference.
CWnd& SNAccount::Control(UINT id)
{
    switch (id) {
    case kAccountId: return m_accountId;
    case kMobile: return m_mobile;
    case kVip: return m_vip;
    case kRecharge: return m_recharge;
    case kBindMobile: return m_bindMobile;
    case kBindEmail: return m_bindEmail;
    case kBindQQ: return m_bindQQ;
    case kQQMember: return m_qqMember;
    case kBindSina: return m_bindSina;
    case kBindRenRen: return m_bindRenRen;
    case kCreditsLink: return m_creditsLink;
    case kCredits: return m_credits;
    case kBalance: return m_balance;
    case kBack: return m_back;
    case kList: return m_list;
    default: return m_title;
    }
}

BOOL SNAccount::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_account].rect);
    CreateTitleButton(m_title, this, "我的账户", kTitle);
    // The settings list has a fixed place: the second background picture
    // starts just above it (0, 119) and the rows are as wide as a click may reach.
    UIList::CreateList(&m_list, this, RECT{0, 120, kRowWidth, 340}, kList);
    // This must equal kRowHeight, the bound that OnLButtonDown checks a click's y against.
    m_list.m_nItemHeight = kRowHeight;
    m_list.m_nSelectedExtra = 0;

    // A picture is null when its resource is absent; PaintPicture then draws nothing for it.
    m_arrow = PngResourcePicture(288);
    m_switchOff = PngResourcePicture(290);
    m_switchOn = PngResourcePicture(291);
    m_backArrow = PngResourcePicture(169);
    m_font = account::MenuRowFont();

    m_rows.clear();
    // Rows are built only here: the switch row starts with the off picture and the others with the
    // arrow. A later change to gValue's switches does not add or remove rows.
    for (const auto& spec : account::AccountRowsFor(gValue))
        m_rows.push_back(TAccountRow{spec.id, spec.text, spec.switchRow ? m_switchOff : m_arrow});
    // The count must match m_rows, because OnDrawItem and OnLButtonDown index m_rows by the list's
    // item index.
    m_list.m_nCount = static_cast<int>(m_rows.size());
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;

    m_back.Create("", WS_CHILD | WS_VISIBLE, gSkin[kSkin_syssetdlg_syssetback].rect, this, kBack);
    m_back.m_imgNormal = m_backArrow;
    m_back.Invalidate(1);

    CreateSkinEdit(m_accountId, this, kAccountId, gSkin[kSkin_account_accountid], 0, 1, 0);
    CreateSkinEdit(m_mobile, this, kMobile, gSkin[kSkin_account_mobilenum], 0, 1, 0);
    CreateSkinButton(m_bindMobile, this, gSkin[kSkin_account_bindmob], kBindMobile, 1);
    CreateSkinEdit(m_balance, this, kBalance, gSkin[kSkin_account_blancenum], 0, 1, 0);
    CreateSkinButton(m_bindEmail, this, gSkin[kSkin_account_bindemail], kBindEmail, 0);
    CreateSkinButton(m_bindQQ, this, gSkin[kSkin_account_bindqq], kBindQQ, 0);
    CreateSkinButton(m_bindSina, this, gSkin[kSkin_account_bindsina], kBindSina, 0);
    CreateSkinButton(m_bindRenRen, this, gSkin[kSkin_account_bindrenren], kBindRenRen, 0);
    CreateSkinButton(m_vip, this, gSkin[kSkin_account_vip], kVip, 1);
    CreateSkinButton(m_creditsLink, this, gSkin[kSkin_account_nowrecharge], kCreditsLink, 1);
    CreateSkinEdit(m_credits, this, kCredits, gSkin[kSkin_account_two], 0, 1, 0);
    CreateSkinButton(m_recharge, this, gSkin[kSkin_account_gorecharge], kRecharge, 1);
    CreateSkinButton(m_qqMember, this, gSkin[kSkin_account_QQvip], kQQMember, 0);

    m_bg1 = gSkin[kSkin_account].bgImage;
    m_bg2 = gSkin[kSkin_account].bgImage2;
    return 1;
}

// Texts are set first and visibility after. Apart from the QQ buttons, which UpdateQQVIP sets both
// ways, a control is only ever hidden here, never shown again.
void SNAccount::UpdateAccountInfo()
{
    m_accountId.SetWindowText("TARVO账号:" + gValue.mUid.Get());
    m_balance.SetWindowText("账户余额:" + gValue.mBalance.Get() + "元");
    m_credits.SetWindowText("账户积分:" + std::to_string(gValue.mCredits.Get()) + "分");
    // Zero credits labels the link one way and any other value the other way.
    m_creditsLink.SetWindowText(gValue.mCredits.Get() != 0 ? "花积分" : "赚积分");
    if (!gValue.mMobile.Get().empty()) {
        m_mobile.SetWindowText("手机号:" + gValue.mMobile.Get());
        m_bindMobile.SetWindowText("改绑");
    } else {
        m_mobile.SetWindowText("手机号:首次绑定送0.6元");
        m_bindMobile.SetWindowText("绑定");
    }
    m_bindMobile.Invalidate(1);
    m_creditsLink.Invalidate(1);
    m_vip.SetWindowText(account::HasVip(gValue.mVipValidTime.Get()) ? "VIP" : "非VIP");
    m_vip.Invalidate(1);
    // Runs before the switch checks below, which hide m_bindQQ again when the bindings are off.
    UpdateQQVIP();

    using account::SwitchOn;
    if (!SwitchOn(gValue.pc_account_info_uid))
        Hide(m_accountId);
    if (!SwitchOn(gValue.pc_account_info_mob))
        Hide(m_mobile);
    if (!SwitchOn(gValue.pc_account_info_balance))
        Hide(m_balance);
    if (!SwitchOn(gValue.pc_credit)) {
        Hide(m_credits);
        Hide(m_creditsLink);
    }
    if (!SwitchOn(gValue.pc_account_bind_email))
        Hide(m_bindEmail);
    if (!SwitchOn(gValue.pc_account_bind_other)) {
        Hide(m_bindQQ);
        Hide(m_bindSina);
        Hide(m_bindRenRen);
    }
    if (!SwitchOn(gValue.pc_account_info_rechange))
        Hide(m_recharge);
    if (!SwitchOn(gValue.pc_vip))
        Hide(m_vip);
    if (!SwitchOn(gValue.pc_account_set_bindmob))
        Hide(m_bindMobile);
}

void SNAccount::UpdateShowNum()
{
    // Only the exact text "true" shows the switch as on.
    SetShowNumPicture(gValue.mShowNumStatus.Get() == "true");
}

void SNAccount::UpdateQQVIP()
{
    // The bind-QQ button stays hidden when the brand hides the bindings, also
    // when the main window calls this alone after a "CheckQQVIP" answer.
    const bool bindAllowed = account::SwitchOn(gValue.pc_account_bind_other);
    // A QQ member sees the member button instead of the bind button, whatever the brand switch
    // says.
    if (gValue.mIsQQVip) {
        ShowIf(m_bindQQ, false);
        ShowIf(m_qqMember, true);
    } else {
        ShowIf(m_bindQQ, bindAllowed);
        ShowIf(m_qqMember, false);
    }
}

void SNAccount::SetShowNumPicture(bool on)
{
    // Only row id 0 carries the switch picture; the others keep the arrow.
    for (TAccountRow& row : m_rows)
        if (row.id == 0)
            row.picture = on ? m_switchOn : m_switchOff;
    if (m_list.m_hWnd)
        m_list.Invalidate(0);
}

void SNAccount::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    // White goes first, so a missing background picture leaves a plain page.
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    account::PaintPicture(dc, m_bg1, 0, 0);
    account::PaintPicture(dc, m_bg2, 0, 119);
}

void SNAccount::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (!wParam)
        return;
    // Each showing asks for the balance again; the answer arrives in OnTaskResult, which refreshes
    // the texts once more.
    m_balanceTask.Start(m_hWnd, "Balance");
    UpdateAccountInfo();
    UpdateShowNum();
    // The user was told to look again later: the row is to show what the
    // service says now, not what it held before the switch. (Started after
    // the row is drawn: the answer writes the value the row reads.)
    if (m_showNumUnsure && !m_showNumTask.ChangeOut())
        m_showNumQuery.Start(m_hWnd, "QueryShowNum");
}

void SNAccount::OnSetFocus()
{
    // Focus given to the page is passed on to the list, once the list exists.
    if (m_list.m_hWnd)
        m_list.SetFocus();
}

LRESULT SNAccount::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // When there is nothing to scroll, the handler returns 0 (not handled). Only the sign of the
    // delta counts, so each message scrolls one line.
    if (!m_list.m_hWnd || !m_list.ScrollBarShown())
        return 0;
    const short delta = static_cast<short>(HIWORD(wParam));
    m_list.OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNAccount::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    // Only messages whose wParam equals the list's id are handled, and the row is taken from the
    // list's hover index, not from the point.
    if (wParam != kList)
        return;
    const int index = m_list.m_nHoverIndex;
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The bounds imply coordinates relative to the hovered row: a click at x 318 or beyond, or
    // outside the 44-pixel height, does nothing.
    if (x < 0 || x >= kRowWidth || y < 0 || y >= kRowHeight)
        return;
    // Dispatch is by the row's fixed id, because rows whose switch is off are missing and the
    // positions shift. Ids 3 and 4 record no action.
    switch (m_rows[index].id) {
    case 0:
        OnShowNumClicked();
        zqaction_add(3045, 5);
        break;
    case 1:
        // gMainHost may be null; the action is still recorded then.
        if (gMainHost)
            gMainHost->OpenPage(SCENE_PASSWORD);
        zqaction_add(3045, 6);
        break;
    case 2:
        if (gMainHost)
            gMainHost->OpenPage(3021);
        zqaction_add(3045, 7);
        break;
    case 3:
        if (gMainHost)
            gMainHost->ShowScene(SCENE_BINDEMAIL);
        break;
    case 4:
        OpenQQBindPopup();
        break;
    default:
        break;
    }
}

void SNAccount::OnShowNumClicked()
{
    // The boxes wait for the user: a sign-out meanwhile ends the session
    // they were asked in, and their answer then starts nothing.
    const uint64_t session = CurrentTaskSession();
    // With no bound mobile, a yes opens the mobile binding page, but only when the host exists and
    // the session is still the one the question was asked in.
    if (gValue.mMobile.Get().empty()) {
        if (UIMsgbox::Show(4, "开通来显需要先绑定手机号码\r\n\n\n是否立即绑定？") == IDYES && gMainHost &&
            CurrentTaskSession() == session)
            gMainHost->OpenPage(SCENE_BINDMOBILE);
        return;
    }
    // The earlier switch may be under way: its answer says where it stands.
    if (m_showNumTask.RefuseWhileChangeOut(gValue.mShowNumStatus.Get() != "true" ? "OpenShowNum" : "CloseShowNum")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    const int answer = UIMsgbox::Show(4, account::ShowNumQuestion(gValue));
    // These are checked again after the box closes: a No, a sign-out, or a switch started
    // meanwhile drops the click.
    if (answer == IDNO || CurrentTaskSession() != session || m_showNumTask.ChangeOut())
        return;
    // A status of "true" closes and any other opens, the same choice as the refusal check above,
    // so both name one task.
    m_showNumTask.Start(m_hWnd, gValue.mShowNumStatus.Get() != "true" ? "OpenShowNum" : "CloseShowNum");
}

void SNAccount::OpenQQBindPopup()
{
    const std::string address = BindPageAddress(BindService::QQ);
    // Nothing opens when no pop-up has been wired.
    if (account::QQBindPopup())
        account::QQBindPopup()(this, address);
}

void SNAccount::OnCommandMsg(WPARAM wParam, LPARAM)
{
    // Only button clicks count; other notifications from the same ids are dropped.
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    // Without the main host, a scene click shows nothing but still records its action.
    auto show = [](int scene) {
        if (gMainHost)
            gMainHost->ShowScene(scene);
    };
    switch (LOWORD(wParam)) {
    case kBack:
        show(SCENE_ACCOUNTCENTER);
        break;
    case kRecharge:
        OpenOperatorPage("/paycenter");
        zqaction_add(3045, 3);
        break;
    // VIP and recharge open the same pay page and differ only in their record item (1 against 3).
    case kVip:
        OpenOperatorPage("/paycenter");
        zqaction_add(3045, 1);
        break;
    case kCreditsLink:
        OpenOperatorPage("/ucenter/creditslogs.act");
        break;
    case kBindMobile:
        show(SCENE_BINDMOBILE);
        zqaction_add(3045, 2);
        break;
    case kBindEmail:
        show(SCENE_BINDEMAIL);
        break;
    case kBindQQ:
        show(SCENE_BINDQQ);
        zqaction_add(3045, 9);
        break;
    case kBindSina:
        show(SCENE_BINDSINA);
        break;
    case kBindRenRen:
        show(SCENE_BINDRENREN);
        break;
    case kQQMember:
        show(SCENE_QQVIP);
        break;
    default:
        break;
    }
}

LRESULT SNAccount::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    // The task name travels in wParam as text and the result in lParam, where 0 is treated as
    // success.
    const std::string task = MessageText(wParam);
    const int result = static_cast<int>(lParam);
    if (task == "Balance") {
        // A failed request still shows what the global values hold.
        UpdateAccountInfo();
        // Passes the balance answer on to the main panel with result 0, whatever this task's
        // outcome; with no panel wired, nothing is posted.
        account::PostTaskResult(account::MainPanelWindow() ? account::MainPanelWindow()() : nullptr, task, 0);
    } else if (task == "QueryShowNum") {
        // A failed query leaves m_showNumUnsure set, so the next showing asks again.
        if (result == 0) {
            m_showNumUnsure = false;
            UpdateShowNum();
        }
    } else if (task == "OpenShowNum") {
        // The state is unsure only when the request failed with a lost answer; a success or a
        // clear refusal settles it.
        m_showNumUnsure = result != 0 && TaskResultAnswerLost();
        if (result == 0) {
            // Success is confirmed against the status the answer wrote: when that status is not
            // "true", no picture change or box follows.
            if (gValue.mShowNumStatus.Get() == "true") {
                SetShowNumPicture(true);
                UIMsgbox::Show(0, "开启显号成功!");
                // Opening can charge the fee named in the question, so the balance is fetched
                // again.
                m_balanceTask.Start(m_hWnd, "Balance");
            }
        } else if (TaskResultAnswerLost()) {
            UIMsgbox::Show(0, "未收到服务器的确认,\r\n显号可能已经开启,\r\n请稍后查看显号状态");
            m_balanceTask.Start(m_hWnd, "Balance");
        } else if (result == 211) {
            if (UIMsgbox::Show(4, "开启显号失败!\r\n您的余额不足" + gValue.mShowNumFee.Get() + "元,是否立即充值?") == IDYES)
                OpenOperatorPage("/paycenter");
        } else {
            UIMsgbox::Show(0, TaskResultFailureText(result));
        }
    } else if (task == "CloseShowNum") {
        // Mirrors the open branch, except that closing fetches no balance afterwards.
        m_showNumUnsure = result != 0 && TaskResultAnswerLost();
        if (result == 0) {
            if (gValue.mShowNumStatus.Get() == "false") {
                SetShowNumPicture(false);
                UIMsgbox::Show(0, "关闭显号成功!");
            }
        } else if (TaskResultAnswerLost()) {
            UIMsgbox::Show(0, "未收到服务器的确认,\r\n显号可能已经关闭,\r\n请稍后查看显号状态");
        } else {
            UIMsgbox::Show(0, TaskResultFailureText(result));
        }
    }
    return 0;
}

LRESULT SNAccount::OnDrawItem(WPARAM wParam, LPARAM)
{
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    // Out-of-range indexes are ignored, so a list count larger than m_rows draws nothing for the
    // extra rows.
    if (item == nullptr || item->hdc == nullptr || item->index < 0 || item->index >= static_cast<int>(m_rows.size()))
        return 0;
    platform::DC& dc = *item->hdc;
    TAccountRow& row = m_rows[item->index];
    // This only forces the picture on, so a status set to "true" elsewhere shows at the next
    // paint; turning it off is left to SetShowNumPicture.
    if (row.id == 0 && gValue.mShowNumStatus.Get() == "true")
        row.picture = m_switchOn;
    const RECT& rc = item->rc;
    account::PaintMenuRowFrame(dc, *item, kAccountRowStyle);
    // The caption box spans x 17-135, from 16 to 34 pixels below the row top; the picture sits at
    // x 279, 11 pixels below the top.
    account::PaintMenuRowText(dc, row.text, RECT{17, rc.top + 16, 135, rc.top + 34}, m_font, RGB(40, 47, 47));
    account::PaintPicture(dc, row.picture, kPictureX, rc.top + 11);
    return 0;
}
