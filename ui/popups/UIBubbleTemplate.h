// The web pop-up: a window at the bottom-right corner of the work area with
// an operator page in a web view, a loading animation until the page is
// complete, and three looks the owner picks before creating it (framed, the
// default; frameless below a top offset; news). A web sign-in page that ends
// on an address carrying the account and password hands them to the sign-in
// page and closes the pop-up. Escape acts as its close button.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"
#include "ui/popups/WebSignIn.h"

class UIWeb;
class UIPicture;

class UIBubbleTemplate : public UIDialog {
public:
    UIBubbleTemplate();
    ~UIBubbleTemplate() override;

    // Before the window is created: the page, its caption, and whether the
    // close button only hides the pop-up (one the main panel keeps).
    void SetPage(const std::string& addressGbk, const std::string& titleGbk, bool hideInsteadOfClose);
    void SetPageSize(int cx, int cy) override;
    void SetUrl(const std::string& urlGbk) override { m_url = urlGbk; }

    // Owners set these before creating the window.
    int m_nTop = 0;          // pixels above the web view in the frameless style
    static constexpr int kFramelessStrip = 24;  // pixels: caption strip of a frameless pop-up without an offset
    int m_stripTop = 0;      // pixels: that strip while shown, else 0
    int m_bFramed = 1;       // flag
    int m_bNews = 0;         // flag
    int m_bShowAtOnce = 1;   // flag: show the web view before the page completes

    // Hand-offs to pages other screens own; empty by default.
    // The sign-in page signs in with account, password and the third value.
    static std::function<void(const std::string&, const std::string&, const std::string&)>& SignInHook();

    bool PageComplete() const { return m_bComplete != 0; }
    UIWeb* Web() const { return m_web.get(); }

    UIButton m_btnClose;  // 10000
    UIButton m_btnMin;    // 10006
    UIEdit m_loading;     // 10002

protected:
    BOOL OnInitDialog() override;
    LRESULT OnNavigate(WPARAM, LPARAM);
    LRESULT OnComplete(WPARAM, LPARAM);
    void OnCancel() override;
    void OnCloseButton(UINT);
    void OnMinButton(UINT);
    void OnCloseMessage();
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_url;        // GBK
    std::string m_title;      // GBK
    int m_cx = 300, m_cy = 200;  // page size, pixels
    int m_bHide = 0;          // flag: close hides
    int m_bComplete = 0;      // flag
    std::unique_ptr<UIWeb> m_web;          // 10001
    std::unique_ptr<UIPicture> m_picture;  // 10003, GIF 246
    std::shared_ptr<platform::Image> m_frame;  // PNG 152
};
