// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/account/UIAboutMe.h"
#include "ui/account/UIAdvert.h"
#include "ui/account/UIUpdate.h"
#include "ui/main/UIRegister.h"

void UIMain::CreatePages()
{
    // about box, web registration, update dialog (modal), information pop-up
    {
        AddPopup("UIAboutMe", std::make_unique<UIAboutMe>());
        AddPopup("UIRegister", std::make_unique<UIRegister>());
        AddPopup("UIUpdate", std::make_unique<UIUpdate>(this));
        AddPopup("UIAdvert", std::make_unique<UIAdvert>());
    }
}
