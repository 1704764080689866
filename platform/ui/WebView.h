// The embedded browser. Stands in for the web browser control hosted by an
// HTML view with a custom control site, over WebKitGTK 4.1, which runs in a
// helper process of ours, the web view host (WebEngine_internal.h), started
// with the first view: the program maps no engine, GL or compiler library.
// A view is a GtkSocket in the program's window that embeds the host's view
// (XEmbed); without the host program, or after the host ended, it stays an
// empty area. Its events reach a listener as the browser control's events
// did (before navigation, document complete, navigation error, new window,
// download begin and complete), through the UI thread's main loop; the
// program never waits on the host.
//
// The host's own answers (context menu, scroll bars) are applied by its
// control site (ui/framework/ZQControlSite.h). Here: Shift+click on a link
// does not open a new browser window, and a failed navigation shows no error
// page: the view keeps what it showed; a picture that fails to load shows
// nothing, never the broken-picture sign. GPU compositing is never used. All
// views share one store that lives in memory only: nothing a page leaves
// (cache, cookies, storage) is written to disk.
//
// Addresses are GBK at this interface and UTF-8 inside WebKit. UI thread only.
#pragma once

#include <string>
#include <string_view>

typedef struct _GtkWidget GtkWidget;
#include <cerrno>
#include <functional>
#include <memory>

namespace platform::ui {

class WebViewEvents {
public:
    virtual ~WebViewEvents() = default;
    // Before the view starts loading address (not for server redirects).
    virtual void OnBeforeNavigate(const std::string& address) = 0;
    // The main document finished loading (also after a failure).
    virtual void OnDocumentComplete(const std::string& address) = 0;
    // A navigation failed; status is the HTTP status (400 and up) or 0 for a
    // network failure. Navigations cancelled by another one are not failures.
    virtual void OnNavigateError(const std::string& address, int status) = 0;
    // Web content asks for a new window showing address (empty when it gave
    // none). Return true when handled: the view then opens no window itself.
    virtual bool OnNewWindow(const std::string& address) = 0;
    virtual void OnDownloadBegin() = 0;
    virtual void OnDownloadComplete() = 0;
};

class WebView {
public:
    // events must outlive the view.
    explicit WebView(WebViewEvents& events);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // The widget to place, show, hide and size: a GtkSocket (an empty
    // GtkFixed without the host program). Owned by the view.
    GtkWidget* Widget() const;
    // Loads address; the empty text loads an empty page.
    void Navigate(const std::string& address);
    // The address shown, GBK: the one last loaded, until the host reports
    // where the page went.
    std::string Address() const;
    // Runs a script in the page, without waiting for its result (tests drive pages so).
    void RunScript(const std::string& script_utf8);
    // The host's answers (ZQControlSite.h): no context menu; a style sheet
    // for every top frame.
    void BlockContextMenu();
    void AddStyleSheet(const std::string& css_utf8);

private:
    class Bridge;
    std::unique_ptr<Bridge> m_bridge;
};

// True for addresses that the desktop's browser may be asked to open:
// http:// and https:// (any case), nothing else.
bool IsBrowserAddress(std::string_view address);

// How the desktop's opener (xdg-open) ended: 0 when it handed the address
// to a browser; else its exit status (1 bad arguments, 2 no such file, 3 no
// program on this desktop opens it, 4 the program it started failed), or -1
// when a signal ended it. Runs on the UI thread (the GLib main loop).
using DesktopOpenEnded = std::function<void(int status)>;

// What a watched opener returns, without starting anything, when nothing on
// the desktop would take the address or folder (DesktopHandler.h).
inline constexpr int kNoDesktopHandler = ENOPKG;

// Opens an http or https address in the desktop's default browser (xdg-open,
// started directly, no shell). 0 when started; EINVAL for any other address
// (nothing started); else the error of the process start. With ended, the
// opener is watched and ended hears how it finished (an opener that waits for
// the browser it started is heard when the browser closes); it is started
// only when the desktop has a program for the address, else the result is
// kNoDesktopHandler at once.
int OpenInDesktopBrowser(const std::string& address, DesktopOpenEnded ended = {});

// Opens a folder (an absolute path, GBK) in the desktop's file manager, the
// same way: 0 when started; EINVAL for a relative path or one with a control
// character (nothing started); else the error of the process start.
int OpenFolderOnDesktop(const std::string& folder, DesktopOpenEnded ended = {});

// Opens an address of another scheme (a chat program's "tencent:" link)
// with the desktop's program for that scheme, the same way: EINVAL for an
// address without a scheme or with a control character.
int OpenLinkOnDesktop(const std::string& address, DesktopOpenEnded ended = {});

}  // namespace platform::ui
