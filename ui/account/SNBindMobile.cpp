/*
 * Runs two-step mobile binding. RequestCode checks the typed number, stores it in
 * gValue.mBindMobile and starts "SendBindMobile". Bind needs that stored number plus a typed code
 * and starts "BindMobile". Both steps run on the one m_task. OnTaskResult tells answers apart by
 * the task name in wParam. A successful bind switches to the account centre, posts a notice to the
 * main panel and starts "GetAtvMnyStatus" on m_giftTask. That answer may open the gift pop-up held
 * in m_gift, which EndSession or the destructor drops.
 */
#include "ui/account/SNBindMobile.h"

#include "service/TaskSession.h"

#include "app/ZQValue.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "service/TaskResult.h"
#include "ui/account/AccountRules.h"
#include "ui/account/AccountSeams.h"
#include "ui/account/GiftPictures.h"
#include "ui/account/MenuRowPaint.h"
#include "ui/popups/UIGetBalanceOne.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

using namespace platform::ui;

namespace {
constexpr DWORD kInputStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
}

const MessageMap* SNBindMobile::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNBindMobile::OnPaint>(WM_PAINT),
        OnMessage<&SNBindMobile::OnShowWindow>(WM_SHOWWINDOW),
        OnCommandRange<&SNBindMobile::OnCommandMsg>(10000, 10008),
        OnMessage<&SNBindMobile::OnTaskResult>(WM_TASK_RESULT),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNBindMobile::SNBindMobile() = default;

SNBindMobile::~SNBindMobile()
{
    m_task.Stop();
    // The gift pop-up goes before the page window it was created under.
    m_gift.reset();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL SNBindMobile::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_bindmobdlg].rect);
    CreateTitleButton(m_title, this, "绑定手机", kTitle);
    CreateSkinButton(m_back, this, gSkin[kSkin_bindmobdlg_bindmobback], kBack, 1);
    CreateSkinButton(m_request, this, gSkin[kSkin_bindmobdlg_bindmobverify], kRequest, 1);
    CreateSkinButton(m_bind, this, gSkin[kSkin_bindmobdlg_bindmobbtn], kBind, 1);
    CreateSkinEdit(m_number, this, kNumber, gSkin[kSkin_bindmobdlg_bindmobnum], 0, 0, kInputStyle);
    CreateSkinEdit(m_code, this, kCode, gSkin[kSkin_bindmobdlg_bindmobvercode], 0, 0, kInputStyle);
    // A click anywhere on a box the page draws puts the caret in it.
    m_number.CoverBox(DrawnFieldBox(gSkin[kSkin_bindmobdlg_bindmobnum].rect));
    m_code.CoverBox(DrawnFieldBox(gSkin[kSkin_bindmobdlg_bindmobvercode].rect));
    CreateSkinEdit(m_current, this, kCurrent, gSkin[kSkin_bindmobdlg_bindmobcurnum], 0, 1, 0);
    CreateSkinButton(m_remark, this, gSkin[kSkin_bindmobdlg_bindmobremark], kRemark, 0);
    m_bgUnbound = gSkin[kSkin_bindmobdlg].bgImage;
    m_bgBound = gSkin[kSkin_bindmobdlg].bgImage2;
    return 1;
}

void SNBindMobile::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    auto& bg = gValue.mMobile.Get().empty() ? m_bgUnbound : m_bgBound;
    // A skin without the second picture keeps the first for both states.
    account::PaintPicture(dc, bg && bg->Ok() ? bg : m_bgUnbound, 0, 0);
}

void SNBindMobile::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (!wParam)
        return;
    // Whether a number is bound decides the title and whether the current number is shown.
    const bool bound = !gValue.mMobile.Get().empty();
    if (bound)
        m_current.SetWindowText(gValue.mMobile.Get());
    m_current.ShowWindow(bound ? SW_SHOW : SW_HIDE);
    // Both edits are emptied, but gValue.mBindMobile is kept. A number whose code was requested
    // earlier still passes Bind's check.
    m_number.SetWindowText("");
    m_code.SetWindowText("");
    m_number.SetFocus();
    m_title.SetWindowText(bound ? "改绑手机" : "绑定手机");
    m_title.Invalidate(1);
    Invalidate(1);
}

void SNBindMobile::OnCommandMsg(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    switch (LOWORD(wParam)) {
    case kBack:
        if (gMainHost)
            gMainHost->ShowScene(SCENE_ACCOUNT);
        break;
    case kRequest:
        RequestCode();
        break;
    case kBind:
        Bind();
        break;
    default:
        break;
    }
}

void SNBindMobile::RequestCode()
{
    if (m_task.RefuseWhileChangeOut("SendBindMobile")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    gValue.mBindMobile = account::Trim(m_number.GetWindowText());
    // The check also receives the number already bound. A non-empty answer is the rejection text.
    const std::string message = account::BindMobileRequestMessage(gValue.mBindMobile, gValue.mMobile.Get());
    if (!message.empty()) {
        // Clearing the number makes Bind refuse to run until a new request is accepted.
        gValue.mBindMobile.clear();
        UIMsgbox::Show(0, message);
        return;
    }
    m_task.Start(m_hWnd, "SendBindMobile");
}

void SNBindMobile::Bind()
{
    if (m_task.RefuseWhileChangeOut("BindMobile")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    // Only an accepted request, or one whose answer was lost, leaves a number here. A rejection or
    // a failed send clears it.
    if (gValue.mBindMobile.empty()) {
        UIMsgbox::Show(0, "请先填写手机号, 获取验证码!");
        return;
    }
    // The code is cleared again only by a failed bind; a lost answer keeps it.
    gValue.mBindCode = account::Trim(m_code.GetWindowText());
    if (gValue.mBindCode.empty()) {
        UIMsgbox::Show(0, "请填入验证码!");
        return;
    }
    m_task.Start(m_hWnd, "BindMobile");
}

LRESULT SNBindMobile::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    // Each task reports under its own name. An unknown name falls through to return 0.
    const std::string task = MessageText(wParam);
    if (task == "SendBindMobile") {
        if (lParam == 0) {
            UIMsgbox::Show(0, "短信已发送, 请耐心等待...");
        } else if (TaskResultAnswerLost()) {
            // The code may be on its way: the number stays for the bind.
            UIMsgbox::Show(0, "未收到服务器的确认,\r\n短信可能已经发送,\r\n请耐心等待...");
        } else {
            gValue.mBindMobile.clear();
            UIMsgbox::Show(0, TaskResultFailureText(static_cast<int>(lParam)));
        }
    } else if (task == "BindMobile") {
        if (lParam == 0) {
            // Returning early after a sign-out also skips the scene switch, the panel notice and
            // the gift query.
            const uint64_t session = CurrentTaskSession();
            UIMsgbox::Show(0, "绑定手机成功!");
            // A sign-out under the box: nothing of the ended session comes up.
            if (CurrentTaskSession() != session)
                return 0;
            if (gMainHost)
                gMainHost->ShowScene(SCENE_ACCOUNTCENTER);
            // The accessor is checked as a callable before it is called, and a null window gets no
            // notice. The notice is posted, so the panel handles it later.
            if (account::MainPanelWindow())
                if (HWND panel = account::MainPanelWindow()())
                    ::PostMessage(panel, WM_ACCOUNT_CHANGED, 0, 0);
            // Whether the account is new and where its gift stands comes
            // with the activity's answer.
            m_giftTask.Start(m_hWnd, "GetAtvMnyStatus");
        } else if (TaskResultAnswerLost()) {
            UIMsgbox::Show(0, "未收到服务器的确认,\r\n手机可能已经绑定,\r\n请重新登录后查看");
        } else {
            gValue.mBindCode.clear();
            UIMsgbox::Show(0, TaskResultFailureText(static_cast<int>(lParam)));
        }
    } else if (task == "GetAtvMnyStatus") {
        // The pop-up needs both a successful answer and gValue.mNewUserToday. A failed query shows
        // nothing.
        if (lParam == 0 && gValue.mNewUserToday)
            OpenGift();
    }
    return 0;
}

void SNBindMobile::EndSession()
{
    // Dropping the pointer destroys any gift pop-up still open.
    m_gift.reset();
}

void SNBindMobile::OpenGift()
{
    // A state with nothing to show (an unknown gift flag) opens no pop-up.
    if (GiftPopupState(gValue.mMobile.Get(), gValue.mActStatus, gValue.mActIsRebind) == 0)
        return;
    // Assigning a new pop-up destroys the earlier one.
    m_gift = std::make_unique<UIGetBalanceOne>(); // an earlier one goes
    m_gift->SetPageSize(kGiftPopupWidth, kGiftPopupHeight);
    // Each of states 1 to 5 gets its picture. State 0 never reaches this point because of the
    // return above.
    for (int state = 1; state <= 5; ++state)
        m_gift->SetStatePicture(state, GiftStatePicture(state));
    // The pop-up is shown only if Create succeeds. Otherwise m_gift is kept but never shown.
    if (m_gift->Create(kDialogPopupTemplate, this))
        m_gift->ShowWindow(SW_SHOW);
}
