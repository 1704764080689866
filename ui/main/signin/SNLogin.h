// The sign-in page: the account box with the saved logins, the password box,
// auto-login, the sign-in and cancel buttons, links to registration and to
// the find-password page, and the QQ, RenRen and Sina Weibo sign-in pop-ups.
// It checks what was typed, puts the account into gValue and hands over to
// the main window's sign-in flow; while "Login" runs it shows a busy panel.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UICombo.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIPicture.h"
#include "ui/framework/UIScene.h"

#include <memory>
#include <string>

namespace platform {
class Image;
}

inline constexpr UINT kIdLoginButton = 10000;
inline constexpr UINT kIdLoginCancel = 10001;
inline constexpr UINT kIdLoginFindPassword = 10004;
inline constexpr UINT kIdLoginRegister = 10005;
inline constexpr UINT kIdLoginPassword = 10006;   // also the auto-login box
inline constexpr UINT kIdLoginAccount = 10007;    // also the remember box
inline constexpr UINT kIdLoginBusy = 10008;
inline constexpr UINT kIdLoginQQ = 10010;
inline constexpr UINT kIdLoginRenRen = 10011;
inline constexpr UINT kIdLoginSina = 10012;
inline constexpr UINT kIdLoginNewFriend = 10013;
inline constexpr UINT kIdLoginPresent = 10017;

inline constexpr int kLoginPanelForm = 1;
inline constexpr int kLoginPanelBusy = 2;

class SNLogin : public UIScene {
public:
    SNLogin();
    ~SNLogin() override;

    // Fills the account box and the form from the saved login at index
    // (newest first); an index out of range leaves the form empty.
    void LoadSavedLogins(int index);
    // Puts the texts into the boxes, sets the two check boxes and, with
    // signInNow, posts WM_AUTO_LOGIN to the page.
    void SetLoginForm(const std::string& account, const std::string& password, bool remember, bool autoLogin,
                      bool signInNow);
    void SetPanelMode(int mode);
    // Puts the keyboard focus in the account box, the form's first field.
    void FocusForm();
    // After a refused sign-in whose reason names the password: the keyboard
    // in the password box with the refused password selected, so that what
    // is typed next replaces it.
    void FocusPasswordToRetype();
    // Stores the form's login in the login store (after a successful sign-in).
    void SaveLoginInfo();
    // Checks the form and starts signing in.
    void DoLogin();
    void ApplyBrandSwitches();
    int PanelMode() const { return m_panelMode; }

    UICombo m_account;
    UIEdit m_password;
    UIButton m_register, m_findPassword, m_remember, m_autoLogin, m_login, m_cancel;
    UIButton m_qq, m_renren, m_sina, m_newFriend, m_present;
    UIPicture m_busy;

    // Set at program start, cleared at the page's first showing: auto-login
    // happens only then.
    static bool& FirstShow();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnDestroy();
    void OnPaint();
    void OnShow(WPARAM show, LPARAM);
    void OnLButtonDown(WPARAM, LPARAM);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    // The account box's text changed by typing: a password the form filled
    // in for another account goes, and the switches start as on a fresh form.
    void OnAccountEdited();
    LRESULT OnAutoLogin();
    void OnButtonClicked(UINT id);
    void OpenWebLogin(int provider);

    std::shared_ptr<platform::Image> m_busyBackground; // second picture of login/login
    int m_panelMode = 0;
    // The account whose password the form filled in (a saved login, a web
    // sign-in); empty when the password box holds what the user typed.
    std::string m_passwordOf;
    // The account whose saved login (or web hand-over) set the remember and
    // auto-login switches; empty once another account is typed over it.
    std::string m_switchesOf;
    DECLARE_MESSAGE_MAP()
};

extern SNLogin* gSNLogin;

// For the web sign-in pop-ups: marks a web sign-in and fills the form so that
// the page signs in by itself. The third text is not used.
void LoginByWeb(const std::string& account, const std::string& password, const std::string& unused);
