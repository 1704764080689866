// Changing the password (page 3022): the old password, the new one twice,
// checked here, then "ChangePassword". After a change the user is signed out
// to the sign-in page. The three edits are password fields: nothing typed
// here is shown or logged in clear.
#pragma once

#include "service/ZQmobrv.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <memory>

namespace platform {
class Image;
}

class SNPassword : public UIScene {
public:
    SNPassword();
    ~SNPassword() override;

    BOOL OnInitDialog() override;

    // The three edits share id 10000; the page keeps them as members.
    enum : UINT { kEdits = 10000, kBack = 10001, kChange = 10002, kTitle = 10004 };

    // For tests.
    UIEdit& OldEdit() { return m_old; }
    UIEdit& NewEdit() { return m_new; }
    UIEdit& ConfirmEdit() { return m_confirm; }

protected:
    // Enter anywhere on the page submits, like the change button.
    void OnOK() override { Submit(); }
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Submit();

    UIButton m_title, m_back, m_change;
    UIEdit m_old, m_new, m_confirm;
    ZQmobrv m_task; // "ChangePassword"
    std::shared_ptr<platform::Image> m_bg;
};
