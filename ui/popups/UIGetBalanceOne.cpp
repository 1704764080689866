/*
 * Picks one of five gift states for the new-user pop-up and shows it at the bottom-right of the
 * work area. OnInitDialog gets the state from GiftPopupState using the mobile and gift values in
 * gValue. ShowState then shows that state's buttons, and OnPaint stretches that state's picture
 * over the client area. Take moves to state 2; bind and download hand off to a scene or page and
 * then post WM_CLOSE, whose handler destroys the window. A static list of live objects lets
 * AnyOpen tell whether any pop-up window exists.
 */
#include "ui/popups/UIGetBalanceOne.h"

#include "app/ZQValue.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "ui/popups/PopupControls.h"
#include "ui/host/DesktopOpen.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

#include <vector>

using platform::ui::OnCommand;
using platform::ui::OnMessage;

int GiftPopupState(const std::string& mobile, const std::string& giftStatus, const std::string& giftFlag)
{
    // Only status "None" gives 1, 3 or 5: an empty mobile gives 1 whatever the flag, a mobile with
    // flag "y" gives 5, and any other flag gives 0.
    if (giftStatus == "None") {
        if (mobile.empty())
            return 1;
        if (giftFlag == "n")
            return 3;
        if (giftFlag == "y")
            return 5;
        return 0;
    }
    // Any other status gives 4 only with a mobile, a non-empty status and flag "n"; state 2 never
    // comes from here, only from OnTake.
    if (!mobile.empty() && !giftStatus.empty() && giftFlag == "n")
        return 4;
    return 0;
}

const platform::ui::MessageMap* UIGetBalanceOne::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIGetBalanceOne::OnPaint>(WM_PAINT),
        OnMessage<&UIGetBalanceOne::OnClose>(WM_CLOSE),
        OnCommand<&UIGetBalanceOne::OnCloseButton>(kCloseId),
        OnCommand<&UIGetBalanceOne::OnTake>(kTakeId),
        OnCommand<&UIGetBalanceOne::OnBind>(kBindId),
        OnCommand<&UIGetBalanceOne::OnDownload>(kDownloadId),
    };
    static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
    return &kMap;
}

namespace {

// Every gift pop-up object; UI thread only.
std::vector<UIGetBalanceOne*>& Instances()
{
    static std::vector<UIGetBalanceOne*> all;
    return all;
}

} // namespace

UIGetBalanceOne::UIGetBalanceOne() : UIDialog(kDialogPopupTemplate)
{
    Instances().push_back(this);
}

UIGetBalanceOne::~UIGetBalanceOne()
{
    DestroyWindow();
    // The object leaves the list only when deleted, after its window is gone.
    std::erase(Instances(), this);
}

bool UIGetBalanceOne::AnyOpen()
{
    for (const UIGetBalanceOne* popup : Instances())
        if (popup->m_hWnd != nullptr)
            return true;
    return false;
}

void UIGetBalanceOne::SetPageSize(int cx, int cy)
{
    // Both the pop-up's own size, used for placement and the close button, and the base class size
    // get the value.
    m_width = cx;
    m_height = cy;
    m_nWidth = cx;
    m_nHeight = cy;
}

void UIGetBalanceOne::SetStatePicture(int state, std::shared_ptr<platform::Image> picture)
{
    // Slot 0 stays empty as the "no state" index; states outside 1-5 are ignored.
    if (state >= 1 && state <= 5)
        m_pictures[static_cast<size_t>(state)] = std::move(picture);
}

UIButton& UIGetBalanceOne::Button(UINT id)
{
    switch (id) {
    case kTakeId: return m_take;
    case kBindId: return m_bind;
    case kDownloadId: return m_download;
    default: return m_close;
    }
}

BOOL UIGetBalanceOne::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetWindowText("新用户大礼包");
    const RECT work = platform::ui::WorkArea();
    // With a 1920×1040 work area and 300×312, the top-left lands at (1620, 728).
    MoveWindow(work.right - m_width, work.bottom - m_height, m_width, m_height);

    CreatePopupButton(m_close, this, kCloseId, RECT{m_width - 34, 2, m_width - 4, 23}, "", 184, 0x3D3DE8, "关闭");
    // Image buttons: their pictures are part of the state picture.
    m_take.Create("", WS_CHILD, RECT{133, 198, 291, 238}, this, kTakeId);
    m_bind.Create("", WS_CHILD, RECT{63, 142, 221, 182}, this, kBindId);
    m_download.Create("", WS_CHILD, RECT{63, 237, 221, 277}, this, kDownloadId);
    for (UIButton* b : {&m_take, &m_bind, &m_download})
        b->m_handCursor = 1;

    const int state = GiftPopupState(gValue.mMobile.Get(), gValue.mActStatus, gValue.mActIsRebind);
    // On state 0 nothing is shown: the image buttons were created hidden and OnPaint fills white.
    if (state != 0) {
        ShowState(state);
        gValue.mGiftState = state; // for the owner
    }
    return 1;
}

void UIGetBalanceOne::ShowState(int state)
{
    m_state = state;
    m_take.ShowWindow(state == 1 ? SW_SHOW : SW_HIDE);
    m_bind.ShowWindow(state == 2 ? SW_SHOW : SW_HIDE);
    m_download.ShowWindow(state == 2 || state == 3 ? SW_SHOW : SW_HIDE);
}

void UIGetBalanceOne::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    // m_state is always 0-5, so the index stays inside the six slots.
    const auto& picture = m_pictures[static_cast<size_t>(m_state)];
    if (m_state > 0 && picture)
        dc.DrawImage(*picture, 0, 0, rc.right, rc.bottom, 0, 0, picture->Width(), picture->Height());
    else
        dc.FillSolidRect(rc, 0xFFFFFF);
}

void UIGetBalanceOne::OnTake()
{
    ShowState(2);
    // Redraws the default 300×312 area so state 2's picture replaces state 1's.
    const RECT area{0, 0, 300, 312};
    InvalidateRect(&area);
}

void UIGetBalanceOne::OnBind()
{
    if (gMainHost)
        gMainHost->ShowScene(SCENE_BINDMOBILE);
    // Posting lets this handler return before OnClose destroys the window.
    PostMessage(WM_CLOSE);
}

void UIGetBalanceOne::OnDownload()
{
    OpenOperatorPage("/download.htm");
    PostMessage(WM_CLOSE);
}

void UIGetBalanceOne::OnCloseButton()
{
    PostMessage(WM_CLOSE);
}

void UIGetBalanceOne::OnCancel()
{
    PostMessage(WM_CLOSE);
}

void UIGetBalanceOne::OnClose()
{
    // Only the window goes; the object stays listed until deleted, but AnyOpen no longer counts
    // it.
    DestroyWindow();
}
