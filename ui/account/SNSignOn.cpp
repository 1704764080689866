/*
 * Runs the sign-on page. The page has a daily sign-on button, an optional news row, and a share
 * pop-up offered after a sign-on. LoadSignOnState compares the day stored under "signon" with
 * gValue.mToday. If they match, the button shows the signed picture. If not, the page runs a
 * one-second hover timer while shown, which swaps the button picture under the cursor. The sign-on
 * button starts "checkinSignOn". OnTaskResult reads its answer, writes today's day on success or
 * "already signed", and offers the share pop-up.
 */
#include "ui/account/SNSignOn.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "platform/ui/Font.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WindowRegistry.h"
#include "service/TaskResult.h"
#include "store/zqaction.h"
#include "ui/account/PageArt.h"
#include "ui/framework/ResourcePicture.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/account/WebAddresses.h"
#include "ui/account/WebPopupHook.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

#include <cstdlib>
#include <string>

using namespace platform::ui;

namespace {

// The command ids used by the message map and the list-click check.
constexpr UINT kBackId = 10001;
constexpr UINT kSignOnId = 10002;
constexpr UINT kListId = 10004;
constexpr UINT kTitleId = 10005;

// Returns null for a missing picture or one that did not load, so callers test and draw in one
// step.
const platform::Image* Usable(const std::shared_ptr<platform::Image>& image)
{
    return image && image->Ok() ? image.get() : nullptr;
}

// The skin's picture, else its first one (a skin without the second keeps
// the page and button visible).
std::shared_ptr<platform::Image> SecondOrFirst(const TSkinElement& el)
{
    return Usable(el.bgImage2) ? el.bgImage2 : el.bgImage;
}

} // namespace

// Only colours are set here. The font and rows are made in OnInitDialog, once the window exists.
SNSignOn::SNSignOn()
{
    m_look.normal = RGB(255, 255, 255);
    m_look.selected = RGB(225, 246, 255);
    m_look.hover = RGB(221, 238, 253);
    m_look.topLine = RGB(251, 252, 252);
    m_look.bottomLine = RGB(194, 206, 210);
    m_look.text = RGB(40, 47, 47);
}

SNSignOn::~SNSignOn()
{
    if (m_share && m_share->m_hWnd != nullptr)
        m_share->DestroyWindow();
}

// A single function-local slot shared by every SNSignOn. It stays empty until set elsewhere, and
// OnTaskResult calls it only when it is set.
std::function<void()>& SNSignOn::UpdateSignOnIconHook()
{
    static std::function<void()> hook;
    return hook;
}

CWnd* SNSignOn::SharePopup() const
{
    return m_share && IsWindow(m_share->m_hWnd) ? m_share.get() : nullptr;
}

BOOL SNSignOn::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_SignOnDlg].rect);
    CreateTitleButton(m_title, this, "玩赚生活", kTitleId);
    CreateSkinButton(m_back, this, gSkin[kSkin_SignOnDlg_SignOnDlgback], kBackId, 0);
    CreateSkinButton(m_sign, this, gSkin[kSkin_SignOnDlg_SignOnDlgpic], kSignOnId, 0);

    // The list's 44-pixel height holds exactly one 44-pixel row.
    UIList::CreateList(&m_list, this, RECT {0, 151, 318, 195}, kListId);
    m_list.m_nItemHeight = 44;
    m_list.m_nSelectedExtra = 0;
    // Height 12 is a cell of 12 pixels in 宋体, whose characters fill their
    // cell; the face that stands in for it here has a tall cell, and 12 would
    // draw 9-pixel characters: the rows ask for the 12-pixel characters.
    m_look.font = platform::Font::Create(-12, 400, "宋体");
    m_arrow = PngResourcePicture(288);
    m_rows.clear();
    // The only row, id 0, is listed only when pc_info_pop is "1". Otherwise the list has no rows
    // and clicks are ignored.
    if (gValue.pc_info_pop == "1")
        m_rows.push_back({0, "一览新闻"});
    m_list.m_nCount = static_cast<int>(m_rows.size());
    m_list.m_nScrollPos = 0;
    m_list.m_nSelected = -1;
    // The sign-on button stays hidden unless pc_sign is "1".
    if (gValue.pc_sign != "1")
        m_sign.ShowWindow(SW_HIDE);
    return 1;
}

void SNSignOn::LoadSignOnState()
{
    std::string day;
    zqperson_read("signon", day);
    // A stored day equal to today means this account has signed on already today.
    if (std::atoi(day.c_str()) == gValue.mToday) {
        // A timer left running by the previous account would put the
        // unsigned picture back within a second.
        StopHoverTimer();
        ShowSigned();
    } else {
        m_signedShown = false;
        m_sign.m_imgNormal = gSkin[kSkin_SignOnDlg_SignOnDlgpic].bgImage;
        m_sign.Invalidate(0);
        // The check looks at a button on screen: it runs while the page is
        // shown (OnShowWindow starts and stops it), not once a second at rest.
        m_hoverWanted = true;
        if (::IsWindowVisible(m_hWnd))
            SetTimer(TIMER_SIGNON_HOVER, 1000);
    }
}

void SNSignOn::ShowSigned()
{
    // Clearing m_hoverWanted keeps OnShowWindow from restarting the timer once signed.
    m_hoverWanted = false;
    KillTimer(TIMER_SIGNON_HOVER);
    m_signedShown = true;
    const TSkinElement& signedPic = gSkin[kSkin_SignOnDlg_SignOnDlgevent];
    // Falls back to the unsigned picture when the signed one is unusable, so the button never goes
    // blank.
    m_sign.m_imgNormal = Usable(signedPic.bgImage) ? signedPic.bgImage : gSkin[kSkin_SignOnDlg_SignOnDlgpic].bgImage;
    m_sign.Invalidate(0);
}

void SNSignOn::StopHoverTimer()
{
    KillTimer(TIMER_SIGNON_HOVER);
    // m_hoverTimer records that a hover tick has run since the last stop.
    m_hoverTimer = false;
}

void SNSignOn::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& page = gSkin[kSkin_SignOnDlg];
    // With news on, the news strip is drawn at y 150, just above the list box that starts at 151.
    if (gValue.mInfoOn) {
        if (const auto* bg = Usable(page.bgImage))
            dc.DrawImage(*bg, 0, 0);
        if (const auto* news = Usable(gSkin[kSkin_SignOnDlg_SignOnDlgback].bgImage2))
            dc.DrawImage(*news, 0, 150);
    } else if (const auto* bg = Usable(SecondOrFirst(page))) {
        dc.DrawImage(*bg, 0, 0);
    }
}

void SNSignOn::OnShowWindow(WPARAM wParam, LPARAM)
{
    m_bShow = static_cast<int>(wParam);
    // The list follows mInfoOn at each show, matching what OnPaint draws.
    m_list.ShowWindow(gValue.mInfoOn ? SW_SHOW : SW_HIDE);
    if (m_hoverWanted) {
        if (wParam)
            SetTimer(TIMER_SIGNON_HOVER, 1000);
        else
            KillTimer(TIMER_SIGNON_HOVER);
    }
}

void SNSignOn::OnTimer(WPARAM wParam, LPARAM)
{
    if (wParam != TIMER_SIGNON_HOVER)
        return;
    // Set on each tick, so OnTaskResult's "already signed" case knows a tick has run.
    m_hoverTimer = true;
    POINT pt {};
    GetCursorPos(&pt);
    RECT rc;
    m_sign.GetWindowRect(&rc);
    // Both rectangles are in screen coordinates. The strict tests leave the border pixels outside.
    const bool inside = rc.left < pt.x && pt.x < rc.right && rc.top < pt.y && pt.y < rc.bottom;
    const TSkinElement& pic = gSkin[kSkin_SignOnDlg_SignOnDlgpic];
    // Hovering shows the second picture (or the first if there is none); otherwise the first.
    m_sign.m_imgNormal = inside ? SecondOrFirst(pic) : pic.bgImage;
    m_sign.Invalidate(0);
}

void SNSignOn::OnSetFocus()
{
    m_list.SetFocus();
}

LRESULT SNSignOn::OnMouseWheel(WPARAM wParam, LPARAM)
{
    if (!(m_list.GetStyle() & WS_VSCROLL))
        return 0;
    const short delta = static_cast<short>(HIWORD(wParam));
    m_list.OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void SNSignOn::OnListClick(WPARAM wParam, LPARAM)
{
    const int k = m_list.m_nHoverIndex;
    if (wParam != kListId || k < 0 || k >= static_cast<int>(m_rows.size()))
        return;
    // Row id 0 (the news row) opens page 3037 and records action 3046 with item 2.
    if (m_rows[k].id == 0) {
        if (gMainHost != nullptr)
            gMainHost->OpenPage(3037);
        zqaction_add(3046, 2);
    }
}

void SNSignOn::OnBack()
{
    if (gMainHost != nullptr)
        gMainHost->ShowScene(SCENE_ACCOUNTCENTER);
}

void SNSignOn::OnSignOnButton()
{
    // Signing on needs a bound mobile number. Without one the user is offered the bind page
    // instead.
    if (!gValue.mMobile.Get().empty()) {
        // The earlier sign-on may be under way: a second would be refused
        // for it ("您已签到") and hide its answer.
        if (m_task.RefuseWhileChangeOut("checkinSignOn")) {
            UIMsgbox::Show(0, kTaskStillOutText);
            return;
        }
        m_task.Start(m_hWnd, "checkinSignOn");
        // The attempt is recorded when the request starts, whatever the answer turns out to be.
        zqaction_add(3046, 1);
        return;
    }
    if (UIMsgbox::Show(4, "您尚未绑定手机号,绑定后每日签到赚取话费,现在去绑定") == IDYES && gMainHost != nullptr)
        gMainHost->ShowScene(SCENE_BINDMOBILE);
}

void SNSignOn::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    // wParam names the task that answered. Answers for other tasks are ignored.
    if (std::string(MessageText(wParam)) != "checkinSignOn")
        return;
    const std::string today = std::to_string(gValue.mToday);
    switch (lParam) {
    case 0:
        StopHoverTimer();
        ShowSigned();
        // Storing today makes the next LoadSignOnState show the signed picture without a request.
        zqperson_write("signon", today.c_str());
        if (gMainHost != nullptr)
            gMainHost->QueryBalance();  // the answer refreshes the main panel's balance
        if (UpdateSignOnIconHook())
            UpdateSignOnIconHook()();
        if (UIMsgbox::Show(4, "恭喜您获得一分钟话费,分享给好友吧!") == IDYES)
            OpenShare();
        break;
    case 1:
        if (m_hoverTimer)
            StopHoverTimer();
        ShowSigned();
        // An "already signed" answer stores today too, so later loads agree with the service.
        zqperson_write("signon", today.c_str());
        UIMsgbox::Show(0, "您已签到");
        break;
    case 11:
        if (UIMsgbox::Show(4, "权限不足,请先绑定手机号码!现在去绑定") == IDYES && gMainHost != nullptr)
            gMainHost->OpenPage(SCENE_BINDMOBILE);
        break;
    default:
        if (TaskResultAnswerLost())
            UIMsgbox::Show(0, "未收到服务器的确认,\r\n可能已经签到,\r\n请稍后查看积分");
        else
            UIMsgbox::Show(0, TaskResultFailureText(static_cast<int>(lParam)));
        break;
    }
}

void SNSignOn::OpenShare()
{
    // One share pop-up at a time, and only when pc_share is "1".
    if (SharePopup() != nullptr || gValue.pc_share != "1")
        return;
    WebPopupSpec spec;
    spec.address = ShareAddress();
    spec.width = 250;
    spec.height = 158;
    // A pop-up window of its own: it is placed in screen coordinates
    // beside the main window (as a child of this page it landed outside it).
    spec.templateId = kDialogPopupTemplate;
    spec.newsLayout = false;
    spec.secondOption = false;
    m_share = MakeWebPopup(this, spec);
    if (!m_share || m_share->m_hWnd == nullptr) {
        m_share.reset();
        return;
    }
    m_share->SetWindowText("分享赚话费");
    m_share->ShowWindow(SW_RESTORE);
    RECT main {};
    // Without a main window, main stays zero and the pop-up lands at (32, 270) on the screen.
    if (CWnd* mainWindow = CreatedMainWindow())
        mainWindow->GetWindowRect(&main);
    RECT w;
    m_share->GetWindowRect(&w);
    m_share->MoveWindow(main.left + 32, main.top + 270, w.Width(), w.Height());
}

LRESULT SNSignOn::OnDrawItem(WPARAM wParam, LPARAM)
{
    const auto* item = reinterpret_cast<const TDrawItem*>(wParam);
    if (item == nullptr || item->hdc == nullptr || item->index < 0 || item->index >= static_cast<int>(m_rows.size()))
        return 0;
    // Row text is laid out between x 17 and 217, with the arrow picture on the right.
    PaintMenuRow(*item->hdc, *item, m_look, m_rows[item->index].text, 17, 217, m_arrow.get());
    return 0;
}

const MessageMap* SNSignOn::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNSignOn::OnPaint>(WM_PAINT),
        OnMessage<&SNSignOn::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&SNSignOn::OnTimer>(WM_TIMER),
        OnMessage<&SNSignOn::OnSetFocus>(WM_SETFOCUS),
        OnMessage<&SNSignOn::OnMouseWheel>(WM_MOUSEWHEEL),
        OnMessage<&SNSignOn::OnListClick>(WM_LBUTTONDOWN),
        OnCommand<&SNSignOn::OnBack>(kBackId),
        OnCommand<&SNSignOn::OnSignOnButton>(kSignOnId),
        OnMessage<&SNSignOn::OnTaskResult>(WM_TASK_RESULT),
        OnMessage<&SNSignOn::OnDrawItem>(WM_UI_DRAWITEM),
    };
    // Chains to UIScene's map, so unlisted messages fall through to the scene.
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}
