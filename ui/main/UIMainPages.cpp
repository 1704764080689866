// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/main/SNPhone.h"
#include "ui/main/SNRecall.h"

void UIMain::CreatePages()
{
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
