// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/main/SNHistory.h"
#include "ui/main/SNSysSetting.h"

void UIMain::CreatePages()
{
    // call history, settings (the dial-pad lists are the dial pad's own children)
    { auto p = std::make_unique<SNHistory>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_HISTORY, std::move(p)); }
    { auto p = std::make_unique<SNSysSetting>(); p->Create(kDialogChildTemplate, this); AddScene(SCENE_SYSSETTING, std::move(p)); }
}
