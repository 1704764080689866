#include "ui/account/SNPassword.h"

#include "app/ZQValue.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/NativeWindow.h"
#include "service/TaskResult.h"
#include "store/zqlogininfo.h"
#include "ui/account/AccountRules.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

using namespace platform::ui;

const MessageMap* SNPassword::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNPassword::OnPaint>(WM_PAINT),
        OnMessage<&SNPassword::OnShowWindow>(WM_SHOWWINDOW),
        OnCommandRange<&SNPassword::OnCommandMsg>(10000, 10003),
        OnMessage<&SNPassword::OnTaskResult>(WM_TASK_RESULT),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}

SNPassword::SNPassword() = default;

SNPassword::~SNPassword()
{
    m_task.Stop();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL SNPassword::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_changpwddlg].rect);
    CreateTitleButton(m_title, this, "修改密码", kTitle);
    CreateSkinButton(m_back, this, gSkin[kSkin_changpwddlg_chgpwdback], kBack, 1);
    CreateSkinButton(m_change, this, gSkin[kSkin_changpwddlg_chgpwdbtn], kChange, 1);
    CreateSkinEdit(m_old, this, kEdits, gSkin[kSkin_changpwddlg_oldpwd], 1, 0, 0);
    CreateSkinEdit(m_new, this, kEdits, gSkin[kSkin_changpwddlg_newpwd], 1, 0, 0);
    CreateSkinEdit(m_confirm, this, kEdits, gSkin[kSkin_changpwddlg_confirmpwd], 1, 0, 0);
    // A click anywhere on a box the page draws puts the caret in it.
    m_old.CoverBox(DrawnFieldBox(gSkin[kSkin_changpwddlg_oldpwd].rect));
    m_new.CoverBox(DrawnFieldBox(gSkin[kSkin_changpwddlg_newpwd].rect));
    m_confirm.CoverBox(DrawnFieldBox(gSkin[kSkin_changpwddlg_confirmpwd].rect));
    m_bg = gSkin[kSkin_changpwddlg].bgImage;
    return 1;
}

void SNPassword::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    if (m_bg && m_bg->Ok())
        dc.DrawImage(*m_bg, 0, 0);
}

void SNPassword::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    if (wParam) {
        m_old.SetWindowText("");
        m_new.SetWindowText("");
        m_confirm.SetWindowText("");
        m_old.SetFocus();
    }
    // A first sign-in with a generated password finds it filled in, once.
    if (gValue.mPrefillOldPassword) {
        m_old.SetWindowText(gValue.mPassword);
        gValue.mPrefillOldPassword = 0;
    }
}

void SNPassword::OnCommandMsg(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return;
    switch (LOWORD(wParam)) {
    case kBack:
        if (gMainHost)
            gMainHost->ShowScene(SCENE_ACCOUNT);
        break;
    case kChange:
        Submit();
        break;
    default:
        break;
    }
}

void SNPassword::Submit()
{
    // The earlier change may be under way: a second one would be refused
    // for it and hide its answer.
    if (m_task.RefuseWhileChangeOut("ChangePassword")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    const std::string newText = m_new.GetWindowText();
    const std::string message =
        account::PasswordFormMessage(m_old.GetWindowText(), newText, m_confirm.GetWindowText(), gValue.mPassword);
    if (!message.empty()) {
        UIMsgbox::Show(0, message);
        return;
    }
    gValue.mNewPassword = newText;
    m_task.Start(m_hWnd, "ChangePassword");
}

LRESULT SNPassword::OnTaskResult(WPARAM, LPARAM lParam)
{
    if (lParam == 0) {
        // A remembered password is the new one from now on: the old one
        // would fill the sign-in form and be refused.
        zqlogininfo_password_changed(gValue.mNewPassword);
        UIMsgbox::Show(0, "修改密码成功!\r\n请重新登录");
        if (gMainHost)
            gMainHost->Logout(true);
    } else if (TaskResultAnswerLost()) {
        // The request went out and its answer was lost: the service may well
        // have changed the password. Staying signed in with the old one would
        // get every later request refused; a new sign-in settles which
        // password holds.
        UIMsgbox::Show(0, "未收到服务器的确认,\r\n密码可能已经修改!\r\n请重新登录");
        if (gMainHost)
            gMainHost->Logout(true);
    } else {
        // Refused, never sent, or answered with something unreadable: the
        // password is what it was, and the user stays signed in.
        const std::string reason = TaskResultReason();
        if (!reason.empty())
            UIMsgbox::Show(0, reason);
        else if (lParam != 101)
            UIMsgbox::Show(0, "修改密码失败,请稍后再试!");
        else
            UIMsgbox::Show(0, "修改密码失败!\r\n" + TaskResultFailureText(static_cast<int>(lParam)));
    }
    return 0;
}
