// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/account/SNAccount.h"
#include "ui/account/SNAccountCenter.h"
#include "ui/account/SNBindEmail.h"
#include "ui/account/SNBindMobile.h"
#include "ui/account/SNPassword.h"

void UIMain::CreatePages()
{
    // account centre, account page, mobile and e-mail binding, password change
    { auto p = std::make_unique<SNAccountCenter>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_ACCOUNTCENTER, std::move(p)); }
    { auto p = std::make_unique<SNAccount>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_ACCOUNT, std::move(p)); }
    { auto p = std::make_unique<SNBindMobile>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_BINDMOBILE, std::move(p)); }
    { auto p = std::make_unique<SNBindEmail>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_BINDEMAIL, std::move(p)); }
    { auto p = std::make_unique<SNPassword>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_PASSWORD, std::move(p)); }
}
