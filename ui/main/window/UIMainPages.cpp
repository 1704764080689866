// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/window/UIMain.h"

#include "ui/account/SNAccount.h"
#include "ui/account/SNAccountCenter.h"
#include "ui/account/SNBindEmail.h"
#include "ui/account/SNBindMobile.h"
#include "ui/account/SNBindPage.h"
#include "ui/popups/SNFloat.h"
#include "ui/account/SNMessageCenter.h"
#include "ui/account/SNMoreDetail.h"
#include "ui/account/SNPassword.h"
#include "ui/account/SNQQVIP.h"
#include "ui/account/SNSignOn.h"
#include "ui/popups/UIAboutMe.h"
#include "ui/popups/UIAdvert.h"
#include "ui/popups/UIBubble.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/account/UIIdeaBack.h"
#include "ui/popups/UIUpdate.h"
#include "ui/framework/zqskin.h"
#include "ui/main/contacts/SNContact.h"
#include "ui/main/contacts/SNHistory.h"
#include "ui/main/contacts/SNInsert.h"
#include "ui/main/contacts/SNInsertFn.h"
#include "ui/main/signin/SNLogin.h"
#include "ui/main/window/SNMain.h"
#include "ui/main/settings/SNNews.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNRecall.h"
#include "ui/main/settings/SNSysSetting.h"
#include "ui/main/signin/UIRegister.h"

void UIMain::CreatePages()
{
    // sign-in page, main panel (above every page; id -100), news page
    {
        auto login = std::make_unique<SNLogin>();
        login->Create(kDialogChildTemplate, this);
        AddScene(SCENE_LOGIN, std::move(login));
        auto panel = std::make_unique<SNMain>();
        panel->Create(kDialogChildTemplate, this);
        AddScene(-100, std::move(panel));
        auto news = std::make_unique<SNNews>();
        news->Create(kDialogChildTemplate, this);
        news->MoveWindow(gSkin[kSkin_snphone].rect);
        AddScene(SCENE_WEB, std::move(news));
    }

    // contacts page, contact editor, family-number form
    { auto p = std::make_unique<SNContact>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_CONTACT, std::move(p)); }
    { auto p = std::make_unique<SNInsert>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_INSERT, std::move(p)); }
    { auto p = std::make_unique<SNInsertFn>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_INSERTFN, std::move(p)); }

    // QQ, Sina and RenRen binding, QQ membership, daily sign-on, message centre, more page, feedback
    {
        auto add = [this](int id, std::unique_ptr<UIScene> p) {
            p->Create(kDialogChildTemplate, this);
            AddScene(id, std::move(p));
        };
        add(SCENE_BINDQQ, std::make_unique<SNBindQQ>());
        add(SCENE_BINDSINA, std::make_unique<SNBindSina>());
        add(SCENE_BINDRENREN, std::make_unique<SNBindRenRen>());
        add(SCENE_QQVIP, std::make_unique<SNQQVIP>());
        add(SCENE_SIGNON, std::make_unique<SNSignOn>());
        add(SCENE_MESSAGECENTER, std::make_unique<SNMessageCenter>());
        add(SCENE_MOREDETAIL, std::make_unique<SNMoreDetail>());
        add(SCENE_IDEABACK, std::make_unique<UIIdeaBack>());
    }

    // account centre, account page, mobile and e-mail binding, password change
    { auto p = std::make_unique<SNAccountCenter>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_ACCOUNTCENTER, std::move(p)); }
    { auto p = std::make_unique<SNAccount>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_ACCOUNT, std::move(p)); }
    { auto p = std::make_unique<SNBindMobile>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_BINDMOBILE, std::move(p)); }
    { auto p = std::make_unique<SNBindEmail>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_BINDEMAIL, std::move(p)); }
    { auto p = std::make_unique<SNPassword>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_PASSWORD, std::move(p)); }

    // tip bar (made now: ShowScene tells it every page), notice bubble, web pop-up
    {
        auto bar = std::make_unique<SNFloat>();
        bar->Create(kFloatTemplate, this);
        AddPopup("SNFloat", std::move(bar));
        AddPopup("UIBubble", std::make_unique<UIBubble>());
        AddPopup("UIBubbleTemplate", std::make_unique<UIBubbleTemplate>());
    }

    // call history, settings (the dial-pad lists are the dial pad's own children)
    { auto p = std::make_unique<SNHistory>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_HISTORY, std::move(p)); }
    { auto p = std::make_unique<SNSysSetting>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_SYSSETTING, std::move(p)); }

    // about box, web registration, update dialog (modal), information pop-up
    {
        AddPopup("UIAboutMe", std::make_unique<UIAboutMe>());
        AddPopup("UIRegister", std::make_unique<UIRegister>());
        AddPopup("UIUpdate", std::make_unique<UIUpdate>(this));
        AddPopup("UIAdvert", std::make_unique<UIAdvert>());
    }

    // dial pad (with its call-state and idle panels), callback page
    {
        auto p = std::make_unique<SNPhone>();
        p->Create(kDialogChildTemplate, this);
        AddScene(SCENE_PHONE, std::move(p));
        auto r = std::make_unique<SNRecall>();
        r->Create(kDialogChildTemplate, this);
        AddScene(SCENE_RECALL, std::move(r));
    }
}
