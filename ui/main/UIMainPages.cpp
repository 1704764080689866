// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/account/SNFloat.h"
#include "ui/account/UIBubble.h"
#include "ui/account/UIBubbleTemplate.h"

void UIMain::CreatePages()
{
    // tip bar (made now: ShowScene tells it every page), notice bubble, web pop-up
    {
        auto bar = std::make_unique<SNFloat>();
        bar->Create(kFloatTemplate, this);
        AddPopup("SNFloat", std::move(bar));
        AddPopup("UIBubble", std::make_unique<UIBubble>());
        AddPopup("UIBubbleTemplate", std::make_unique<UIBubbleTemplate>());
    }
}
