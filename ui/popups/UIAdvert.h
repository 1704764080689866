// The advertisement pop-up: a small tool window at the bottom-right corner of
// the work area that shows an operator page in a web view, once the page has
// started loading (until then it is an empty frame with the owner's picture).
// The main window opens it as its information pop-up.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"

#include <memory>
#include <string>

class UIWeb;
namespace platform {
class Image;
}

class UIAdvert : public UIDialog {
public:
    static constexpr UINT kCloseId = 10000;
    static constexpr UINT kWebId = 10001;

    UIAdvert();
    ~UIAdvert() override;

    // Before creation. SetUrl also navigates at once when the view exists.
    void SetPageSize(int cx, int cy) override;
    void SetUrl(const std::string& urlGbk) override;
    // The picture drawn behind the page (kept until the pop-up closes).
    void SetPicture(std::shared_ptr<platform::Image> picture) { m_picture = std::move(picture); }

    const std::string& Url() const { return m_url; }
    UIWeb* Web() const { return m_web.get(); }
    bool WebShown() const { return m_webShown; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnPaint();
    LRESULT OnWebComplete(WPARAM, LPARAM);
    void OnClose();
    void OnNothing() {}
    void OnCloseButton();
    DECLARE_MESSAGE_MAP()

private:
    void ShowWeb(bool show);

    std::unique_ptr<UIWeb> m_web;              // the page's view, made at set-up
    std::shared_ptr<platform::Image> m_picture; // owner's picture, or null
    std::string m_url;                          // GBK: the page shown
    int m_pageWidth = 0;                        // pixels
    int m_pageHeight = 0;                       // pixels
    bool m_webShown = false;                    // the view has been shown
    UIButton m_btnClose;                        // 10000, over the page's top-right corner
};
