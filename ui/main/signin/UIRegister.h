// The web registration dialog: a pop-up with its own taskbar entry that
// hosts the operator's registration page, or the sign-in page of another
// account provider (QQ, RenRen, Sina Weibo). It watches every address the
// view goes to: the provider's refusal closes it, the RenRen and Sina Weibo
// pages resize it, and the final page of a provider sign-in carries the
// account and password, which go to the sign-in page; the dialog then closes.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"
#include "ui/main/signin/RegisterAddress.h"

#include <functional>
#include <memory>
#include <string>

class UIWeb;

class UIRegister : public UIDialog {
public:
    static constexpr UINT kCloseId = 10000;
    static constexpr UINT kWebId = 10001;
    static constexpr UINT kLoadingId = 10002;
    static constexpr int kDefaultWidth = 516;  // pixels
    static constexpr int kDefaultHeight = 387; // pixels

    UIRegister();
    ~UIRegister() override;

    void SetPageSize(int cx, int cy) override;
    void SetUrl(const std::string& urlGbk) override { m_url = urlGbk; }

    // Hands a provider sign-in's account and password to the sign-in page,
    // which remembers the password, signs in automatically and posts itself
    // WM_AUTO_LOGIN. Set by whoever builds the sign-in page; empty: dropped.
    using SignInHandOver = std::function<void(const std::string& account, const std::string& password)>;
    static SignInHandOver& SignInHook();

    const std::string& Url() const { return m_url; }
    UIWeb* Web() const { return m_web.get(); }
    UIEdit& LoadingText() { return m_loading; }
    UIButton& CloseButton() { return m_close; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnPaint();
    LRESULT OnWebNavigate(WPARAM, LPARAM);
    LRESULT OnWebComplete(WPARAM, LPARAM);
    void OnCloseButton();
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void Layout(int width, int height);

    std::string m_url;                 // GBK: the page opened first
    int m_width = kDefaultWidth;       // pixels
    int m_height = kDefaultHeight;     // pixels
    UIButton m_close;                  // 10000
    UIEdit m_loading;                  // 10002 "正在加载页面，请稍候...."
    std::unique_ptr<UIWeb> m_web;      // 10001, made at set-up
};
