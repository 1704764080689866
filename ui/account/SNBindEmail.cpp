/*
 * Runs the e-mail binding page. OnShowWindow picks one of two layouts from gValue.mEmail: with no
 * address bound, it shows the address edit and the bind button; otherwise it shows only a
 * read-only remark naming the bound address. A bind click trims the edit into gValue.mBindEmail,
 * checks it with account::BindEmailMessage and starts "SendBindEmail" on m_task. OnTaskResult then
 * reports success, a lost answer or a failure. OnPaint chooses its background from the same
 * bound/unbound state.
 */
#include "ui/account/SNBindEmail.h"

#include "service/TaskSession.h"

#include "app/ZQValue.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/NativeWindow.h"
#include "service/TaskResult.h"
#include "ui/account/AccountRules.h"
#include "ui/account/AccountSeams.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

using namespace platform::ui;

namespace {
constexpr DWORD kInputStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
}

const MessageMap* SNBindEmail::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNBindEmail::OnPaint>(WM_PAINT),
        OnMessage<&SNBindEmail::OnShowWindow>(WM_SHOWWINDOW),
        OnCommandRange<&SNBindEmail::OnCommandMsg>(10003, 10004),
        OnMessage<&SNBindEmail::OnTaskResult>(WM_TASK_RESULT),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNBindEmail::SNBindEmail() = default;

SNBindEmail::~SNBindEmail()
{
    // The task is stopped before the window it reports to is destroyed.
    m_task.Stop();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL SNBindEmail::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_bindemail].rect);
    CreateTitleButton(m_title, this, "绑定邮箱", kTitle);
    CreateSkinButton(m_back, this, gSkin[kSkin_bindemail_bindemailback], kBack, 1);
    CreateSkinButton(m_bind, this, gSkin[kSkin_bindemail_bindemailbtn], kBind, 1);
    CreateSkinEdit(m_address, this, kAddress, gSkin[kSkin_bindemail_bindemailnum], 0, 0, kInputStyle);
    // A click anywhere on the box the page draws puts the caret in it.
    m_address.CoverBox(DrawnFieldBox(gSkin[kSkin_bindemail_bindemailnum].rect));
    // The bound-address text runs to several lines: the remark takes the room
    // of both remark lines of the skin.
    TSkinElement remark = gSkin[kSkin_bindemail_bindemailremark];
    // The remark is 96 pixels tall, measured from the skin element's top.
    remark.rect.bottom = remark.rect.top + 96;
    CreateSkinEdit(m_remark, this, kRemark, remark, 0, 1, 0);
    m_bgUnbound = gSkin[kSkin_bindemail].bgImage;
    m_bgBound = gSkin[kSkin_bindemail].bgImage2;
    return 1;
}

void SNBindEmail::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    // A bound address selects the second picture. The next line falls back to the first when the
    // second is missing or not Ok, and nothing is drawn if neither is Ok.
    auto& bg = gValue.mEmail.Get().empty() ? m_bgUnbound : m_bgBound;
    const auto& pic = bg && bg->Ok() ? bg : m_bgUnbound;
    if (pic && pic->Ok())
        dc.DrawImage(*pic, 0, 0);
}

void SNBindEmail::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (!wParam)
        return;
    if (gValue.mEmail.Get().empty()) {
        m_bind.ShowWindow(SW_SHOW);
        m_address.ShowWindow(SW_SHOW);
        // The edit is emptied on every showing, so text from an earlier visit does not return.
        m_address.SetWindowText("");
        m_address.SetFocus();
        m_remark.ShowWindow(SW_HIDE);
    } else {
        m_remark.SetWindowText("您已绑定到邮箱" + gValue.mEmail.Get() +
                               "。\r\n无需重复绑定。\r\n\r\n绑定邮箱后您可以享受邮箱找回密码，邮箱账号登录等更多功能。");
        m_remark.ShowWindow(SW_SHOW);
        m_bind.ShowWindow(SW_HIDE);
        m_address.ShowWindow(SW_HIDE);
    }
    Invalidate(1);
}

void SNBindEmail::OnCommandMsg(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    if (LOWORD(wParam) == kBack) {
        if (gMainHost)
            gMainHost->ShowScene(SCENE_ACCOUNT);
        return;
    }
    // This check comes before the edit is read, so a refused click leaves gValue.mBindEmail as the
    // running send set it.
    if (m_task.RefuseWhileChangeOut("SendBindEmail")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    // The trimmed address is stored before it is checked. A non-empty message is the rejection
    // text, and the address is then cleared so nothing rejected stays behind.
    gValue.mBindEmail = account::Trim(m_address.GetWindowText());
    const std::string message = account::BindEmailMessage(gValue.mBindEmail);
    if (!message.empty()) {
        gValue.mBindEmail.clear();
        UIMsgbox::Show(0, message);
        return;
    }
    // The page's window is the receiver of the result, which arrives as WM_TASK_RESULT.
    m_task.Start(m_hWnd, "SendBindEmail");
}

LRESULT SNBindEmail::OnTaskResult(WPARAM, LPARAM lParam)
{
    // The page runs only "SendBindEmail"; the bound address itself arrives
    // with a later sign-in, once the user has activated it.
    if (lParam == 0) {
        // The session is taken before the modal box. A different session after the box means a
        // sign-out happened while it was open.
        const uint64_t session = CurrentTaskSession();
        UIMsgbox::Show(0, "发送绑定邮件成功,\n请到邮箱中激活");
        // A sign-out under the box: nothing of the ended session comes up.
        if (gMainHost && CurrentTaskSession() == session)
            gMainHost->ShowScene(SCENE_ACCOUNTCENTER);
    } else if (TaskResultAnswerLost()) {
        // The mail may be on its way: asking for a second one would only
        // bring two.
        UIMsgbox::Show(0, "未收到服务器的确认,\r\n绑定邮件可能已经发送,\r\n请到邮箱中查看");
    } else {
        // Only a plain failure clears the address. A lost answer keeps it, because the mail may
        // already have been sent.
        gValue.mBindEmail.clear();
        UIMsgbox::Show(0, TaskResultFailureText(static_cast<int>(lParam)));
    }
    return 0;
}
