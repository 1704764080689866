// Binding a mobile number (page 3014), in two steps: the user asks for an
// SMS code ("SendBindMobile"), then submits it ("BindMobile"). The number
// waiting for its code is gValue.mBindMobile: requesting a code sets it,
// binding needs it, a refused request clears it.
#pragma once

#include "service/ZQmobrv.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <memory>

namespace platform {
class Image;
}
class UIGetBalanceOne;

class SNBindMobile : public UIScene {
public:
    SNBindMobile();
    ~SNBindMobile() override;

    BOOL OnInitDialog() override;
    // Sign-out: the gift pop-up, the account's, closes with the session.
    void EndSession() override;

    enum : UINT {
        kCurrent = 10000, kRemark = 10003, kBack = 10004, kBind = 10005, kRequest = 10006, kNumber = 10007,
        kCode = 10008, kTitle = 10009,
    };

    // For tests.
    UIEdit& NumberEdit() { return m_number; }
    UIEdit& CodeEdit() { return m_code; }
    UIEdit& CurrentEdit() { return m_current; }
    UIButton& Title() { return m_title; }
    // The new-user gift pop-up, once a binding has opened it (its window may
    // be gone again).
    UIGetBalanceOne* Gift() const { return m_gift.get(); }

protected:
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM lParam);
    void OnCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void RequestCode();
    void Bind();
    void OpenGift();

    UIButton m_title, m_back, m_request, m_bind, m_remark;
    UIEdit m_number, m_code, m_current;
    ZQmobrv m_task;     // "SendBindMobile", "BindMobile"
    ZQmobrv m_giftTask; // "GetAtvMnyStatus" after a binding
    std::unique_ptr<UIGetBalanceOne> m_gift; // the new-user gift pop-up
    std::shared_ptr<platform::Image> m_bgUnbound, m_bgBound;
};
