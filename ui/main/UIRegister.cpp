/*
 * Runs the registration pop-up: a web control fills the window under a close button, and
 * JudgeRegisterAddress judges each navigation the control reports. A refusal closes the window,
 * and a provider's sign-in page widens it. An address carrying param1 to param3 hands the account
 * and password to SignInHook and then closes the window. Every close is posted as WM_CLOSE, whose
 * handler drops the web control and destroys the window.
 */
#include "ui/main/UIRegister.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WinStyles.h"

#include <cstdio>
#include "ui/framework/UIWeb.h"

using platform::ui::OnCommand;
using platform::ui::OnMessage;

namespace {

// Matched anywhere in the address after %40 is decoded; finding it means the sign-in was refused
// and the window closes.
constexpr char kRefused[] =
    "error=access_denied&error_description=The+end-user+or+authorization+server+denied+the+request.";
constexpr char kSinaPage[] = "/sinawblogin.html?";
constexpr char kRenRenPage[] = "/rrlogin.html?";
constexpr char kSinaErrorPage[] = "/sinawblogin_red.html?error_uri";
constexpr char kSinaErrorMark[] = "&error=access_denied&error_description";
constexpr int kProviderHeight = 404;   // pixels, the providers' pages
constexpr int kSinaWidth = 606;        // pixels
constexpr int kRenRenWidth = 604;      // pixels
constexpr size_t kShortestCredential = 6; // characters: shorter ones are dropped

// "scheme://host[:port]" of the web site's base address; empty without one.
std::string SiteHost(const std::string& site)
{
    const size_t scheme = site.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t end = site.find('/', scheme + 3);
    return end == std::string::npos ? site : site.substr(0, end);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The next search starts at pos + to.size(), past the text just written, so a replacement is
    // never rescanned; "%40%40" gives "@@".
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

bool OnSite(const std::string& address, const std::string& site, const char* page)
{
    // Without a base address nothing counts as on the site, so an empty host can never match every
    // address.
    const std::string host = SiteHost(site);
    return !host.empty() && address.find(host + page) != std::string::npos;
}

} // namespace

RegisterAddressVerdict JudgeRegisterAddress(const std::string& rawAddress, const std::string& site)
{
    RegisterAddressVerdict verdict;
    std::string address = rawAddress;
    // Decoded first, so both the refusal check and the extracted account see "@" rather than
    // "%40".
    ReplaceAll(address, "%40", "@");
    if (address.find(kRefused) != std::string::npos) {
        verdict.refused = true;
        verdict.close = true;
        return verdict;
    }
    // Only the width is chosen here; the height is the same for both providers.
    if (OnSite(address, site, kSinaPage))
        verdict.resizeWidth = kSinaWidth;
    else if (OnSite(address, site, kRenRenPage))
        verdict.resizeWidth = kRenRenWidth;

    // Each marker is searched only after the previous one, so all three must appear in that order.
    // The 8 skipped below is the length of both "?param1=" and "&param2=".
    const size_t p1 = address.find("?param1=");
    const size_t p2 = p1 == std::string::npos ? p1 : address.find("&param2=", p1);
    const size_t p3 = p2 == std::string::npos ? p2 : address.find("&param3=", p2);
    if (p3 != std::string::npos) {
        const size_t accountStart = p1 + 8, passwordStart = p2 + 8;
        // For "?param1=abcdef&param2=secret1&param3=x" the account is "abcdef" and the password
        // "secret1"; both have at least six characters, so signIn is set.
        verdict.account = address.substr(accountStart, p2 - accountStart);
        verdict.password = address.substr(passwordStart, p3 - passwordStart);
        verdict.signIn =
            verdict.account.size() >= kShortestCredential && verdict.password.size() >= kShortestCredential;
        // When either value is too short, both are cleared so nothing half-filled is handed on.
        // The window still closes because all three markers were found.
        if (!verdict.signIn) {
            verdict.account.clear();
            verdict.password.clear();
        }
        verdict.close = true;
    }
    return verdict;
}

std::string RegisterAddressForLog(const std::string& address)
{
    // Only param2's value is masked, up to the next '&' or the end: "&param2=secret1&param3=x"
    // becomes "&param2=***&param3=x".
    std::string out = RedactWebAddress(address);
    const size_t p2 = out.find("&param2=");
    if (p2 != std::string::npos) {
        const size_t start = p2 + 8;
        const size_t end = out.find('&', start);
        out.replace(start, (end == std::string::npos ? out.size() : end) - start, "***");
    }
    return out;
}

const platform::ui::MessageMap* UIRegister::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIRegister::OnPaint>(WM_PAINT),
        OnMessage<&UIRegister::OnWebNavigate>(WM_UI_WEBNAVIGATE),
        OnMessage<&UIRegister::OnWebComplete>(WM_UI_WEBCOMPLETE),
        OnMessage<&UIRegister::OnClose>(WM_CLOSE),
        OnCommand<&UIRegister::OnCloseButton>(kCloseId),
    };
    // Chained to UIDialog's map, so messages not listed here fall through to the base dialog. It
    // is built once and shared by all instances.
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

UIRegister::SignInHandOver& UIRegister::SignInHook()
{
    // One hook serves every UIRegister. While it is empty, a valid sign-in address still closes
    // the window but hands nothing on.
    static SignInHandOver hook;
    return hook;
}

// OnInitDialog places everything from m_width and m_height, so a new size takes effect only when
// set before the window is created.
void UIRegister::SetPageSize(int cx, int cy)
{
    m_width = cx;
    m_height = cy;
    m_nWidth = cx;
    m_nHeight = cy;
}

void UIRegister::Layout(int width, int height)
{
    // Uses the same places as OnInitDialog: the close button sits 25 pixels in from the right
    // edge, and the web control is inset one pixel below a 24-pixel title strip.
    m_close.MoveWindow(width - 25, 2, 21, 21);
    if (m_web)
        m_web->MoveWindow(RECT{1, 24, width - 1, height - 1});
}

BOOL UIRegister::OnInitDialog()
{
    UIDialog::OnInitDialog();
    MoveWindow(0, 0, m_width, m_height);
    SetWindowText("用户注册");

    m_close.Create("", WS_CHILD | WS_VISIBLE, RECT{m_width - 25, 2, m_width - 4, 23}, this, kCloseId);
    // Without the button picture, the button is drawn as a plain filled square.
    if (const auto bytes = LoadPngResource(184); !bytes.empty())
        m_close.m_imgNormal = platform::Image::FromMemory(bytes.data(), bytes.size());
    else
        m_close.m_clrFill = 0x3D3DE8;
    m_close.SetTipText("关闭");
    m_close.m_handCursor = 1;

    m_web = std::make_unique<UIWeb>();
    m_web->Create(m_hWnd, RECT{1, 24, m_width - 1, m_height - 1}, kWebId);
    m_web->RegisterWindow(m_hWnd);
    m_web->Navigate(m_url);

    // A 190-by-20 strip centred horizontally and starting at the vertical middle; it is hidden
    // again when a page completes.
    const RECT loading{m_width / 2 - 95, m_height / 2, m_width / 2 + 95, m_height / 2 + 20};
    m_loading.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, loading, this, kLoadingId);
    LOGFONT lf;
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    // snprintf keeps the face name within the fixed buffer and terminated.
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
    // Logged before judging, through RegisterAddressForLog, so the password in param2 never
    // reaches the log.
    zqlog_write("UIRegister:%s", RegisterAddressForLog(address).c_str());
    const RegisterAddressVerdict verdict = JudgeRegisterAddress(address, gValue.mOfficialWeb);
    if (verdict.refused) {
        PostMessage(WM_CLOSE); // before any resizing
        return 0;
    }
    if (verdict.resizeWidth != 0) {
        RECT rc;
        GetWindowRect(&rc);
        // Keeps the window's position and takes the provider's width at 404 pixels high. The close
        // button and web control move to fixed places, the same for either width.
        MoveWindow(rc.left, rc.top, verdict.resizeWidth, kProviderHeight);
        m_close.MoveWindow(572, 2, 21, 21);
        if (m_web)
            m_web->MoveWindow(RECT{2, 23, 602, 402});
    }
    // The hook receives the account and password synchronously, before the close is posted, so
    // this window still exists during the call.
    if (verdict.signIn && SignInHook())
        SignInHook()(verdict.account, verdict.password);
    // Posted rather than handled here, so the web control's notification returns before OnClose
    // releases the control.
    if (verdict.close)
        PostMessage(WM_CLOSE);
    return 0;
}

LRESULT UIRegister::OnWebComplete(WPARAM wParam, LPARAM)
{
    m_loading.ShowWindow(SW_HIDE);
    const std::string address = platform::ui::MessageText(wParam);
    // A refusal that lands on the Sina error page is caught when that page finishes loading.
    if (OnSite(address, gValue.mOfficialWeb, kSinaErrorPage) && address.find(kSinaErrorMark) != std::string::npos)
        PostMessage(WM_CLOSE);
    return 0;
}

void UIRegister::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, 0xFFFFFF);
    // Loaded once and shared by all instances; without the picture, the title strip is filled with
    // a plain colour instead.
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
    // Cancel takes the same WM_CLOSE path as the close button.
    PostMessage(WM_CLOSE);
}

void UIRegister::OnCloseButton()
{
    PostMessage(WM_CLOSE);
}

void UIRegister::OnClose()
{
    // The web control is released before the window that hosts it is destroyed.
    m_web.reset();
    DestroyWindow();
}
