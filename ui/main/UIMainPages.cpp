// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/framework/zqskin.h"
#include "ui/main/SNLogin.h"
#include "ui/main/SNMain.h"
#include "ui/main/SNNews.h"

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
}
