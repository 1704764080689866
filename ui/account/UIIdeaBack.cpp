/*
 * Builds the feedback page and sends its text through the "IdeaBack" task. OnInitDialog creates
 * the title, the back and submit buttons, a multi-line edit and the background picture. OnSubmit
 * checks, in order, that the task may start, that the text is not empty and that it fits the code
 * page; it then stores the encoded text in gValue, records action 3049, keeps a copy in m_sentText
 * and starts the task, which posts its result to this window. OnTaskResult reports the outcome
 * and, on success, removes only the part that was sent. EndSession stops the task and empties both
 * the box and m_sentText.
 */
#include "ui/account/UIIdeaBack.h"

#include "app/ZQValue.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/NativeWindow.h"
#include "service/TaskResult.h"
#include "store/zqaction.h"
#include "ui/account/FeedbackText.h"
#include "ui/account/PageArt.h"
#include "ui/framework/ResourcePicture.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

#include <string>

using namespace platform::ui;

namespace {

constexpr UINT kTextId = 10000;
constexpr UINT kBackId = 10002;
constexpr UINT kSubmitId = 10003;
constexpr UINT kTitleId = 10004;

} // namespace

BOOL UIIdeaBack::OnInitDialog()
{
    UIScene::OnInitDialog();
    // The page takes its size and position from the sign-on dialog's skin element, not from a
    // feedback element of its own.
    MoveWindow(gSkin[kSkin_SignOnDlg].rect);
    CreateTitleButton(m_title, this, "意见反馈", kTitleId);
    m_back.Create("", WS_CHILD | WS_VISIBLE, gSkin[kSkin_SignOnDlg_SignOnDlgback].rect, this, kBackId);
    m_back.m_imgNormal = BackArrowPicture();
    m_back.m_handCursor = 1;

    m_submit.Create("", WS_CHILD | WS_VISIBLE, RECT {85, 256, 233, 297}, this, kSubmitId);
    m_submit.m_imgNormal = PngResourcePicture(186);
    if (!m_submit.m_imgNormal) {
        // Without its artwork the button takes the skin's primary button look.
        SkinButtonLook look = ButtonLookFromSkin(gSkin[kSkin_bindqqdlg_bindqqbtn], 1);
        look.text = "提交";
        m_submit.ApplySkinLook(look);
        m_submit.SetWindowText(look.text);
    }
    m_submit.m_handCursor = 1;

    m_text.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                  RECT {15, 98, 295, 227}, this, kTextId);
    m_text.SetFont(platform::Font::Create(-14, 400, "宋体"));
    // PNG 298 is used when it loads; otherwise the sign-on dialog's skin background is used.
    m_background = PngPictureOr(298, gSkin[kSkin_SignOnDlg].bgImage);
    return 1;
}

void UIIdeaBack::OnPaint()
{
    CPaintDC dc(this);
    // Only the background is painted here. With no usable picture the page paints nothing itself.
    if (m_background && m_background->Ok())
        dc.DrawImage(*m_background, 0, 0);
}

void UIIdeaBack::OnBack()
{
    // With no main host the back button does nothing.
    if (gMainHost != nullptr)
        gMainHost->ShowScene(SCENE_ACCOUNTCENTER);
}

void UIIdeaBack::OnSubmit()
{
    // The earlier text may have reached the service already.
    if (m_task.RefuseWhileChangeOut("IdeaBack")) {
        UIMsgbox::Show(0, kTaskStillOutText);
        return;
    }
    const std::string text = m_text.GetWindowText();
    if (text.empty()) {
        UIMsgbox::Show(0, "意见不能为空噢!");
        return;
    }
    // The service takes GBK text: a character GBK has no place for would
    // arrive as '?'. The box keeps what was typed.
    if (!m_text.TextFitsCodePage()) {
        UIMsgbox::Show(0, "意见中有不能发送的字符(如表情符号),\r\n请删除后再提交!");
        return;
    }
    // The encoded text is set before Start so that the task started below finds it in
    // gValue.mFeedbackText.
    gValue.mFeedbackText = EncodeFeedbackText(text);
    zqaction_add(3049, 1);
    // The copy stays GBK, as typed, so the success path can compare it with the box's text byte
    // for byte.
    m_sentText = text;
    m_task.Start(m_hWnd, "IdeaBack");
}

void UIIdeaBack::EndSession()
{
    m_task.Stop();
    m_text.SetWindowText("");
    m_sentText.clear();
}

void UIIdeaBack::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    // Other tasks that post to this window are ignored. Only an "IdeaBack" result with lParam 0
    // counts as success.
    if (std::string(MessageText(wParam)) != "IdeaBack")
        return;
    if (lParam != 0) {
        // The text stays in the box either way: the user decides whether to
        // send it again.
        m_sentText.clear();
        if (TaskResultAnswerLost()) {
            UIMsgbox::Show(0, "未收到服务器的确认,\r\n您的意见可能已经提交,\r\n请勿重复提交");
            return;
        }
        const std::string reason = TaskResultReason();
        UIMsgbox::Show(0, "您的意见没有发送成功,请稍后再试!" + (reason.empty() ? std::string() : "\r\n" + reason));
        return;
    }
    UIMsgbox::Show(0, "您的宝贵意见我们已经成功接收,感谢您对我们的支持!");
    // Only what was sent goes: what the user typed after 提交 stays.
    const std::string now = m_text.GetWindowText();
    // Example: the sent text is "abc" and the box now holds "abcde", so the prefix matches and the
    // box becomes "de". If the user changed the start, for example to "xbcde", nothing is removed.
    if (now.compare(0, m_sentText.size(), m_sentText) == 0)
        m_text.SetWindowText(now.substr(m_sentText.size()));
    m_sentText.clear();
}

const MessageMap* UIIdeaBack::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&UIIdeaBack::OnPaint>(WM_PAINT),
        OnCommand<&UIIdeaBack::OnBack>(kBackId),
        OnCommand<&UIIdeaBack::OnSubmit>(kSubmitId),
        OnMessage<&UIIdeaBack::OnTaskResult>(WM_TASK_RESULT),
    };
    // The map chains to UIScene's map, so messages not listed here reach the base scene. Both
    // statics are built on first use.
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}
