// Navigation rules, by the address about to be loaded:
//   contains "http://" or "ftp://" anywhere -> announced to every registered
//       window unless the one-shot suppress flag is set; the flag is cleared
//   the browser's own error pages -> nothing at all
//   anything else (a blank page, https:, file:) -> clears the error flag
// So after a failed navigation completions stay silent, through later HTTP
// navigations too, until a navigation of the third kind.
#include "ui/framework/UIWeb.h"

#include <mutex>

#include <gtk/gtk.h>

#include "platform/ui/WinStyles.h"

#include "app/AddressForLog.h"
#include "app/zqlog.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeHost.h"
#include "platform/ui/WindowRegistry.h"
#include "ui/framework/ZQControlSite.h"

using platform::ui::OnMessage;

namespace {

// The old browser's error pages; WebKit shows none (see WebView.h), but an
// address of that form still changes nothing.
constexpr char kBrowserErrorPage[] = "res://ieframe.dll";

std::mutex g_shellLock;
UIWeb::ShellOpen& ShellOpenFn() {
    static UIWeb::ShellOpen fn = [](const std::string& address) { return platform::ui::OpenInDesktopBrowser(address); };
    return fn;
}

}  // namespace

const platform::ui::MessageMap* UIWeb::ClassMessageMap() {
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIWeb::OnCreate>(WM_CREATE),
    };
    static const platform::ui::MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
    return &kMap;
}

UIWeb::UIWeb() : m_uCompleteMsg(WM_UI_WEBCOMPLETE), m_uNavigateMsg(WM_UI_WEBNAVIGATE) {}

UIWeb::~UIWeb() {
    m_browser.reset();  // no browser event may reach a half-destroyed view
    DestroyWindow();
}

void UIWeb::SetShellOpen(ShellOpen open) {
    std::lock_guard lock(g_shellLock);
    ShellOpenFn() = open ? std::move(open)
                         : ShellOpen([](const std::string& a) { return platform::ui::OpenInDesktopBrowser(a); });
}

LRESULT UIWeb::OnCreate(WPARAM, LPARAM) {
    m_uCompleteMsg = WM_UI_WEBCOMPLETE;
    m_uNavigateMsg = WM_UI_WEBNAVIGATE;
    m_registered.clear();
    m_bSuppressNext = 0;
    m_bOpenExternal = 1;
    m_bNavError = 0;
    return 0;
}

BOOL UIWeb::Create(HWND parent, const RECT& rc, UINT id) {
    m_id = id;
    m_rect = rc;
    if (!CWnd::Create(parent)) return 0;
    MakeBrowser();
    if (m_browser) gtk_widget_show(m_browser->Widget());
    return 1;
}

BOOL UIWeb::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    if (parent == nullptr || !Create(parent->m_hWnd, rc, id)) return 0;
    if (!(style & WS_VISIBLE) && m_browser) gtk_widget_hide(m_browser->Widget());
    return 1;
}

BOOL UIWeb::CreateDeferred(HWND parent, const RECT& rc, UINT id, const std::string& firstAddress) {
    m_id = id;
    m_rect = rc;
    if (!CWnd::Create(parent)) return 0;
    m_deferred = true;
    m_firstAddress = firstAddress;
    return 1;
}

void UIWeb::MakeBrowser() {
    m_deferred = false;
    if (m_browser || m_hWnd == nullptr) return;
    const HWND parent = GetWindow(m_hWnd, GW_OWNER);
    if (!platform::ui::GetNativeContainer(parent)) return;
    m_browser = std::make_unique<platform::ui::WebView>(*this);
    ZQControlSite::Attach(*m_browser);
    platform::ui::PlaceNativeChild(parent, m_browser->Widget(), m_rect);
}

void UIWeb::Show(bool show) {
    if (show && m_deferred) {
        MakeBrowser();
        if (m_browser) m_browser->Navigate(m_firstAddress);
    }
    if (!m_browser) return;
    if (show)
        gtk_widget_show(m_browser->Widget());
    else
        gtk_widget_hide(m_browser->Widget());
}

void UIWeb::MoveWindow(const RECT& rc) {
    m_rect = rc;
    if (m_browser) platform::ui::PlaceNativeChild(GetWindow(m_hWnd, GW_OWNER), m_browser->Widget(), rc);
}

void UIWeb::Navigate(const std::string& address) {
    if (m_deferred) MakeBrowser();
    if (m_browser) m_browser->Navigate(address);
}

void UIWeb::SetNewWindowTarget(const std::string& address, unsigned char useLink) {
    m_strNewWindowUrl = address;
    m_bUseLink = useLink;
}

void UIWeb::SendToRegistered(UINT message, const std::string& address, LPARAM lParam) {
    // A copy: a receiver may register another window meanwhile.
    const std::vector<HWND> receivers = m_registered;
    for (HWND hwnd : receivers) {
        ::SendMessage(hwnd, message, reinterpret_cast<WPARAM>(address.c_str()), lParam);
    }
}

void UIWeb::OnBeforeNavigate(const std::string& address) {
    if (address.find("http://") != std::string::npos || address.find("ftp://") != std::string::npos) {
        if (!m_bSuppressNext) SendToRegistered(m_uNavigateMsg, address, reinterpret_cast<LPARAM>(this));
        m_bSuppressNext = 0;
    } else if (address.find(kBrowserErrorPage) != std::string::npos) {
        // the browser's own error page: nothing
    } else {
        m_bNavError = 0;
    }
}

void UIWeb::OnDocumentComplete(const std::string& address) {
    if (m_bNavError) return;
    SendToRegistered(m_uCompleteMsg, address, 0);
}

void UIWeb::OnNavigateError(const std::string& address, int /*status*/) {
    m_bNavError = 1;
    zqlog_write("网页错误：%s", AddressForLog(address).c_str());
}

bool UIWeb::OnNewWindow(const std::string& address) {
    if (!m_bOpenExternal) return false;  // the browser opens its own window
    if (address.empty()) return false;   // no link to read: nothing opened, nothing cancelled
    const std::string target = m_bUseLink ? address : m_strNewWindowUrl;
    if (!platform::ui::IsBrowserAddress(target)) {
        // Web content may ask only for web pages; the request is cancelled all the same.
        zqlog_write("网页新窗口地址不是网页地址，未打开：%s", AddressForLog(target).c_str());
        return true;
    }
    UIWeb::ShellOpen open;
    {
        std::lock_guard lock(g_shellLock);
        open = ShellOpenFn();
    }
    open(target);
    return true;
}
