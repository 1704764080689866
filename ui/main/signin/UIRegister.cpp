/*
 * Runs a pop-up dialog whose web view opens m_url and whose behaviour is driven by the addresses
 * the view reports. Each WM_UI_WEBNAVIGATE address goes to JudgeRegisterAddress with
 * gValue.mOfficialWeb, and the verdict decides, in a fixed order, between closing, resizing to the
 * providers' size, and handing the account and password to SignInHook. WM_UI_WEBCOMPLETE hides the
 * loading text and closes on the Sina error page. Escape, the close button and the verdicts all
 * post WM_CLOSE, and OnClose releases the web view before destroying the window.
 */
#include "ui/main/signin/UIRegister.h"

#include "ui/framework/ResourcePicture.h"

#include "app/AddressForLog.h"
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WinStyles.h"

#include <algorithm>
#include <cstdio>
#include "ui/framework/UIWeb.h"
#include "ui/popups/PopupCommon.h"

using platform::ui::OnCommand;
using platform::ui::OnMessage;

namespace {

// Only the page name is checked, and only on the site's host (IsSitePage); OnWebComplete closes
// the dialog only when the address also holds kSinaErrorMark.
constexpr char kSinaErrorPage[] = "/sinawblogin_red.html?error_uri";
constexpr char kSinaErrorMark[] = "&error=access_denied&error_description";
// Used both as the resized window's height and in clamping its top edge to the work area.
constexpr int kProviderHeight = 404;   // pixels, the providers' pages

} // namespace

const platform::ui::MessageMap* UIRegister::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIRegister::OnPaint>(WM_PAINT),
        OnMessage<&UIRegister::OnWebNavigate>(WM_UI_WEBNAVIGATE),
        OnMessage<&UIRegister::OnWebComplete>(WM_UI_WEBCOMPLETE),
        OnMessage<&UIRegister::OnClose>(WM_CLOSE),
        OnCommand<&UIRegister::OnCloseButton>(kCloseId),
    };
    static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
    return &kMap;
}

UIRegister::UIRegister() : UIDialog(kDialogPopupTemplate)
{
    m_nWidth = kDefaultWidth;
    m_nHeight = kDefaultHeight;
}

UIRegister::~UIRegister()
{
    DestroyWindow();
}

// A function-local static, so every UIRegister shares one hook; it is created on first use and
// stays empty until assigned.
UIRegister::SignInHandOver& UIRegister::SignInHook()
{
    static SignInHandOver hook;
    return hook;
}

// m_width and m_height drive OnInitDialog's placement and the first Layout, so a size set after
// set-up moves no window.
void UIRegister::SetPageSize(int cx, int cy)
{
    m_width = cx;
    m_height = cy;
    m_nWidth = cx;
    m_nHeight = cy;
}

// For the default width of 516, the close button spans x 491 to 512 and the web view x 1 to 515,
// below a 24 px top strip.
void UIRegister::Layout(int width, int height)
{
    m_close.MoveWindow(width - 25, 2, 21, 21);
    if (m_web)
        m_web->MoveWindow(RECT{1, 24, width - 1, height - 1});
}

BOOL UIRegister::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // Over the main window, as the other pop-ups stand (the screen's corner
    // is the tray's place).
    const POINT at = CentreOverMain(m_width, m_height);
    MoveWindow(at.x, at.y, m_width, m_height);
    SetWindowText("用户注册");

    m_close.Create("", WS_CHILD | WS_VISIBLE, RECT{m_width - 25, 2, m_width - 4, 23}, this, kCloseId);
    if (auto picture = PngResourcePicture(184))
        m_close.m_imgNormal = picture;
    else
        m_close.m_clrFill = 0x3D3DE8;
    m_close.SetTipText("关闭");
    m_close.m_handCursor = 1;

    m_web = std::make_unique<UIWeb>();
    m_web->Create(m_hWnd, RECT{1, 24, m_width - 1, m_height - 1}, kWebId);
    m_web->RegisterWindow(m_hWnd);
    m_web->Navigate(m_url);

    // A 190 px wide strip centred across the dialog, starting at its vertical middle; at 516 by
    // 387 that is x 163 to 353, y 193 to 213.
    const RECT loading{m_width / 2 - 95, m_height / 2, m_width / 2 + 95, m_height / 2 + 20};
    m_loading.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, loading, this, kLoadingId);
    LOGFONT lf;
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
    m_loading.SetLogFont(lf);
    m_loading.SetEditColors(0xFFFFFF, 0);
    m_loading.SetWindowText("正在加载页面，请稍候....");

    Layout(m_width, m_height);
    return 1;
}

LRESULT UIRegister::OnWebNavigate(WPARAM wParam, LPARAM)
{
    const std::string address = platform::ui::MessageText(wParam);
    zqlog_write("UIRegister:%s", AddressForLog(address).c_str());
    const RegisterAddressVerdict verdict = JudgeRegisterAddress(address, gValue.mOfficialWeb);
    // A refusal returns before any other part of the verdict is applied, so a refused address
    // never resizes the dialog or hands anything over.
    if (verdict.refused) {
        PostMessage(WM_CLOSE); // before any resizing
        return 0;
    }
    if (verdict.resizeWidth != 0) {
        RECT rc;
        GetWindowRect(&rc);
        // It grows to the right and down from where it stands, and stays
        // inside the work area (its close button with it) when that edge is near.
        const RECT work = platform::ui::WorkArea();
        // For example, with a work area from 0 to 1920, rc.left 1500 and resizeWidth 604, min
        // gives 1316, so the right edge stays at 1920.
        const int left = std::max(work.left, std::min(rc.left, work.right - verdict.resizeWidth));
        const int top = std::max(work.top, std::min(rc.top, work.bottom - kProviderHeight));
        MoveWindow(left, top, verdict.resizeWidth, kProviderHeight);
        m_close.MoveWindow(572, 2, 21, 21);
        if (m_web)
            m_web->MoveWindow(RECT{2, 23, 602, 402});
    }
    // This runs before the close check, so the account reaches the sign-in page before WM_CLOSE is
    // posted; with no hook set, the account and password are dropped.
    if (verdict.signIn && SignInHook())
        SignInHook()(verdict.account, verdict.password);
    if (verdict.close)
        PostMessage(WM_CLOSE);
    return 0;
}

LRESULT UIRegister::OnWebComplete(WPARAM wParam, LPARAM)
{
    // Hidden on every completed page, including the first one.
    m_loading.ShowWindow(SW_HIDE);
    const std::string address = platform::ui::MessageText(wParam);
    if (IsSitePage(address, gValue.mOfficialWeb, kSinaErrorPage) && address.find(kSinaErrorMark) != std::string::npos)
        PostMessage(WM_CLOSE);
    return 0;
}

void UIRegister::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, 0xFFFFFF);
    // Decoded once, on the first paint; if the resource is missing, frame stays null for the rest
    // of the process and the top strip is painted with a flat colour.
    static const std::shared_ptr<platform::Image> frame = [] {
        const auto bytes = LoadPngResource(152);
        return bytes.empty() ? nullptr : platform::Image::FromMemory(bytes.data(), bytes.size());
    }();
    if (!frame)
        dc.FillSolidRect(RECT{0, 0, rc.right, 24}, 0xF67C2F);
    DrawFrame(dc, frame.get());
}

void UIRegister::OnCancel()
{
    PostMessage(WM_CLOSE);
}

void UIRegister::OnCloseButton()
{
    PostMessage(WM_CLOSE);
}

void UIRegister::OnClose()
{
    // The web view is released before the window is destroyed.
    m_web.reset();
    DestroyWindow();
}
