// The about box: the version line, a rights notice, the partners' line and a
// link to the operator's web site. Opened modeless by the main window
// (OpenDialog("UIAboutMe")); Escape, the close and OK buttons close it, and
// Enter presses OK, as in every message box.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"

#include <memory>
#include <string>

namespace platform {
class Image;
}

// The about text: "版本号：{brand} v{version}", a rights notice, the partners'
// line, separated by "\r\n" (GBK).
std::string AboutText(const std::string& brandId, const std::string& version);

class UIAboutMe : public UIDialog {
public:
    static constexpr UINT kCloseId = 10000;
    static constexpr UINT kOkId = 10001;
    static constexpr UINT kLinkId = 10002;
    static constexpr UINT kTextId = 10003;

    UIAboutMe();
    ~UIAboutMe() override;

    UIButton& Link() { return m_link; }
    UIEdit& Text() { return m_text; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint();
    void OnCloseButton();
    void OnLink();
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    UIButton m_close;                              // 10000
    UIButton m_ok;                                 // 10001 "确定"
    UIButton m_link;                               // 10002, the web-site text
    UIEdit m_text;                                 // 10003, read-only about text
    std::shared_ptr<platform::Image> m_background; // PNG 149
};
