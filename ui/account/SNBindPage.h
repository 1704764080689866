// The three small binding pages (QQ, Sina Weibo, RenRen): a title, a back
// button to the account page and one bind button that opens the operator's
// sign-in page for that service in a web pop-up, addressed with the
// signed-in user's identity. The binding itself happens between that web
// page and the operator's site: these pages send no request of their own.
//
// The pop-up is made on first use and kept; a second press only restores it,
// and a new one is made only after the user closed it. It is not closed at
// sign-out.
#pragma once

#include "ui/account/WebAddresses.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIScene.h"

#include <memory>
#include <string>

class SNBindPage : public UIScene {
public:
    struct Layout {
        BindService service;
        const char* title;      // GBK caption of the title button
        UINT titleId;
        UINT backId;
        RECT backRect;
        UINT bindId;
        RECT bindRect;
        int bindPicture;        // PNG resource, 0 none
        const char* popupText;  // GBK window text of the pop-up
    };

    explicit SNBindPage(const Layout& layout) : m_layout(layout) {}
    ~SNBindPage() override;

    // The pop-up of the last press while its window exists, else null.
    CWnd* Popup() const;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnShowWindow(WPARAM, LPARAM);
    void OnBack();
    void OnBind();
    DECLARE_MESSAGE_MAP()

    Layout m_layout;
    UIButton m_title;
    UIButton m_back;
    UIButton m_bind;
    std::unique_ptr<CWnd> m_popup; // the web pop-up, made by the pop-ups' maker (WebPopupHook.h)
};

class SNBindQQ : public SNBindPage {
public:
    SNBindQQ();
};

class SNBindSina : public SNBindPage {
public:
    SNBindSina();
};

class SNBindRenRen : public SNBindPage {
public:
    SNBindRenRen();
};

// Where a pop-up of window rectangle w goes to be centred in the work area
// wa, each term halved on its own as the program always did (so odd sizes
// land a pixel off the exact centre).
POINT CentredInWorkArea(const RECT& w, const RECT& wa);
