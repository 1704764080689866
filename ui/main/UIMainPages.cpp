// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

void UIMain::CreatePages()
{
}
