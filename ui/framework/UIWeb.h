// The embedded web view of the program's windows: shows the operator's pages
// (advertisements, notices, registration, sign-in and binding pages) inside
// a window, over the browser of platform/ui/WebView.h, and tells the windows
// registered with it before each navigation and when a document is complete.
// Links that would open a new browser window go to the desktop's browser
// instead, and only when they are http or https addresses.
//
// Every browser it makes gets the program's control site (ZQControlSite.h):
// no context menu, no scroll bars, no script-error prompts.
//
// Messages sent (SendMessage, UI thread): the navigation message with wParam
// the address (GBK, NUL-ended) and lParam the UIWeb; the completion message
// with wParam the address and lParam 0.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"
#include "platform/ui/WebView.h"

class UIWeb : public CWnd, public platform::ui::WebViewEvents {
public:
    UIWeb();
    ~UIWeb() override;

    // Creates the view as a visible child of parent at rc with the control id.
    // The browser itself exists when the parent has a native container.
    BOOL Create(HWND parent, const RECT& rc, UINT id);
    // The window's form, as the control factory makes it (CreateSkinWeb);
    // without WS_VISIBLE the view starts hidden.
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    // The view, hidden, without its browser yet: the browser (and the web
    // engine's processes behind it) is made at the first Navigate, which
    // loads its own address, or at the first Show(true), which loads
    // firstAddress. A window that may never show its page starts faster
    // and smaller so.
    BOOL CreateDeferred(HWND parent, const RECT& rc, UINT id, const std::string& firstAddress);
    // Shows or hides the view (making a deferred browser first when shown).
    void Show(bool show);
    // Places the view at rc in its parent.
    void MoveWindow(const RECT& rc);
    // Loads the address; the empty text opens an empty page.
    void Navigate(const std::string& address);
    // Adds a window that receives both messages (no unregistering).
    void RegisterWindow(HWND hwnd) { m_registered.push_back(hwnd); }
    // What a new-window request opens: with useLink 1 the clicked link's own
    // address, with 0 the given address.
    void SetNewWindowTarget(const std::string& address, unsigned char useLink);

    platform::ui::WebView* Browser() const { return m_browser.get(); }
    UINT ControlId() const { return m_id; }

    // Where new-window addresses go: the desktop's browser, or a test's fake.
    // Returns 0 when the address was handed over.
    using ShellOpen = std::function<int(const std::string& address)>;
    static void SetShellOpen(ShellOpen open);

    // Owners read and set these directly.
    UINT m_uCompleteMsg;               // sent when a document is complete
    UINT m_uNavigateMsg;               // sent before a navigation
    std::vector<HWND> m_registered;    // receivers of both messages, in registration order
    int m_bSuppressNext = 0;           // one-shot: the next navigation is not announced
    int m_bOpenExternal = 1;           // new-window requests go to the desktop's browser
    int m_bNavError = 0;               // set by a failed navigation; completions stay silent while set
    int m_bDownloadComplete = 0;       // 0 between download begin and download complete
    std::string m_strNewWindowUrl;     // GBK: opened instead of the link when m_bUseLink is 0
    unsigned char m_bUseLink = 1;      // 1: open the clicked link's own address

    // The browser's events (public so that the rules can be driven without a browser).
    void OnBeforeNavigate(const std::string& address) override;
    void OnDocumentComplete(const std::string& address) override;
    void OnNavigateError(const std::string& address, int status) override;
    bool OnNewWindow(const std::string& address) override;
    void OnDownloadBegin() override { m_bDownloadComplete = 0; }
    void OnDownloadComplete() override { m_bDownloadComplete = 1; }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnCreate(WPARAM, LPARAM);

private:
    void SendToRegistered(UINT message, const std::string& address, LPARAM lParam);
    void MakeBrowser();

    UINT m_id = 0;                                    // control id
    RECT m_rect{};                                    // place in the parent while no browser exists
    bool m_deferred = false;                          // the browser is made when first needed
    std::string m_firstAddress;                       // loaded when a deferred view is first shown
    std::unique_ptr<platform::ui::WebView> m_browser; // nullptr without a native parent
};
