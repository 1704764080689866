/*
 * Builds the QQ, Sina and RenRen binding pages from one Layout each and runs their shared
 * behaviour. Each subclass passes its ids, rectangles, captions and optional bind picture to
 * SNBindPage. OnInitDialog makes the title, back and bind buttons from that layout. WindowProc
 * routes the layout's back and bind ids to OnBack and OnBind. OnBind reuses or makes the single
 * web pop-up held in m_popup and centres it in the work area.
 */
#include "ui/account/SNBindPage.h"

#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"
#include "ui/account/PageArt.h"
#include "ui/framework/ResourcePicture.h"
#include "ui/account/WebPopupHook.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"

namespace {

// Every page shares this back button box in the top-left corner.
constexpr RECT kBackRect {1, 0, 44, 33};

} // namespace

// Example: w {0, 0, 601, 401} in wa {0, 0, 1366, 728} gives x = 0 + 683 + 0 - 300 = 383 and y = 0
// + 364 + 0 - 200 = 164. The exact centre would be x = 382.5.
POINT CentredInWorkArea(const RECT& w, const RECT& wa)
{
    return POINT {w.left / 2 + wa.right / 2 + wa.left / 2 - w.right / 2,
                  w.top / 2 + wa.bottom / 2 + wa.top / 2 - w.bottom / 2};
}

// Ids for QQ are title 10006, back 10003 and bind 10004. It is the only page with a bind picture
// (PNG 281).
SNBindQQ::SNBindQQ()
    : SNBindPage({BindService::QQ, "绑定QQ", 10006, 10003, kBackRect, 10004, RECT {54, 389, 252, 422}, 281,
                  "绑定QQ账号"})
{
}

// Sina and RenRen share ids (title 10002, back 10000, bind 10001) and the bind box. They have no
// picture, so OnInitDialog gives them the skin look.
SNBindSina::SNBindSina()
    : SNBindPage({BindService::Sina, "绑定新浪", 10002, 10000, kBackRect, 10001, RECT {65, 197, 243, 230}, 0,
                  "绑定新浪微博账号"})
{
}

SNBindRenRen::SNBindRenRen()
    : SNBindPage({BindService::RenRen, "绑定人人", 10002, 10000, kBackRect, 10001, RECT {65, 197, 243, 230}, 0,
                  "绑定人人账号"})
{
}

// Destroys the pop-up's window before the unique_ptr frees the object that owns it.
SNBindPage::~SNBindPage()
{
    if (m_popup && m_popup->m_hWnd != nullptr)
        m_popup->DestroyWindow();
}

CWnd* SNBindPage::Popup() const
{
    // IsWindow tells a live window from a handle whose window is gone. A pop-up the user closed
    // therefore reads as null, and the next press makes a new one.
    return m_popup && ::IsWindow(m_popup->m_hWnd) ? m_popup.get() : nullptr;
}

BOOL SNBindPage::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_bindqqdlg].rect);
    CreateTitleButton(m_title, this, m_layout.title, m_layout.titleId);
    m_back.Create("", WS_CHILD | WS_VISIBLE, m_layout.backRect, this, m_layout.backId);
    m_back.m_imgNormal = BackArrowPicture();
    m_back.m_handCursor = 1;
    m_bind.Create("", WS_CHILD | WS_VISIBLE, m_layout.bindRect, this, m_layout.bindId);
    if (m_layout.bindPicture != 0)
        m_bind.m_imgNormal = PngResourcePicture(m_layout.bindPicture);
    // Reached always for Sina and RenRen (picture 0), and for QQ when its PNG yields no picture.
    if (!m_bind.m_imgNormal) {
        // Without its artwork the button takes the skin's bind button look,
        // so that it can still be seen and pressed.
        const SkinButtonLook look = ButtonLookFromSkin(gSkin[kSkin_bindqqdlg_bindqqbtn], 1);
        m_bind.ApplySkinLook(look);
        m_bind.SetWindowText(m_layout.popupText);
    }
    m_bind.m_handCursor = 1;
    return 1;
}

void SNBindPage::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& page = gSkin[kSkin_bindqqdlg];
    if (page.bgImage && page.bgImage->Ok())
        dc.DrawImage(*page.bgImage, 0, 0);
}

void SNBindPage::OnShowWindow(WPARAM wParam, LPARAM)
{
    // Only records visibility. The page keeps no state that needs resetting on show.
    m_bShow = static_cast<int>(wParam);
}

void SNBindPage::OnBack()
{
    if (gMainHost != nullptr)
        gMainHost->ShowScene(SCENE_ACCOUNT);
}

void SNBindPage::OnBind()
{
    if (CWnd* open = Popup()) {
        open->ShowWindow(SW_RESTORE);
        return;
    }
    WebPopupSpec spec;
    spec.address = BindPageAddress(m_layout.service);
    spec.width = 600;
    spec.height = 400;
    spec.templateId = kDialogPopupTemplate;
    m_popup = MakeWebPopup(this, spec);
    // A failed make leaves m_popup empty, so Popup() stays null and the next press tries again.
    if (!m_popup || m_popup->m_hWnd == nullptr) {
        m_popup.reset();
        return;
    }
    const RECT wa = platform::ui::WorkArea();
    RECT w;
    m_popup->GetWindowRect(&w);
    // The window rectangle is read before the move, so the pop-up is centred at its own size as
    // made (600 by 400 requested).
    m_popup->SetWindowText(m_layout.popupText);
    const POINT at = CentredInWorkArea(w, wa);
    m_popup->MoveWindow(at.x, at.y, w.Width(), w.Height());
    m_popup->ShowWindow(SW_RESTORE);
}

LRESULT SNBindPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The command ids differ from page to page, so they are matched here
    // rather than in the class's table.
    if (message == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        if (id == m_layout.backId) {
            OnBack();
            // Returning here keeps the base class from handling the same command again.
            return 0;
        }
        if (id == m_layout.bindId) {
            OnBind();
            return 0;
        }
    }
    return UIScene::WindowProc(message, wParam, lParam);
}

const platform::ui::MessageMap* SNBindPage::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        platform::ui::OnMessage<&SNBindPage::OnPaint>(WM_PAINT),
        platform::ui::OnMessage<&SNBindPage::OnShowWindow>(WM_SHOWWINDOW),
    };
    // Chains to UIScene's map, so messages not listed here fall through to the scene's handlers.
    static const platform::ui::MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}
