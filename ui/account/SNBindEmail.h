// Binding an e-mail address (page 10012): sends an activation mail
// ("SendBindEmail"); the address is bound once the user activates it from
// the mail. With an address already bound the page only says so.
#pragma once

#include "service/ZQmobrv.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <memory>

namespace platform {
class Image;
}

class SNBindEmail : public UIScene {
public:
    SNBindEmail();
    ~SNBindEmail() override;

    BOOL OnInitDialog() override;

    // The remark shares the address edit's id 10002 (it only displays text and
    // nothing looks it up by id).
    enum : UINT { kAddress = 10002, kRemark = 10002, kBack = 10003, kBind = 10004, kTitle = 10005 };

    // For tests.
    UIEdit& AddressEdit() { return m_address; }
    UIEdit& RemarkEdit() { return m_remark; }
    UIButton& BindButton() { return m_bind; }

protected:
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    UIButton m_title, m_back, m_bind;
    UIEdit m_address, m_remark;
    ZQmobrv m_task; // "SendBindEmail"
    std::shared_ptr<platform::Image> m_bgUnbound, m_bgBound;
};
