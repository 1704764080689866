// Every page and pop-up of the main window, made hidden at start. One block
// per page or pop-up; ShowScene and OpenDialog find them by id and name.
#include "ui/main/UIMain.h"

#include "ui/framework/zqskin.h"
#include "ui/main/SNContact.h"
#include "ui/main/SNInsert.h"
#include "ui/main/SNInsertFn.h"

void UIMain::CreatePages()
{
    // contacts page, contact editor, family-number form
    { auto p = std::make_unique<SNContact>(); p->Create(kDialogChildTemplate, this); p->MoveWindow(gSkin[kSkin_sncontact].rect); AddScene(SCENE_CONTACT, std::move(p)); }
    { auto p = std::make_unique<SNInsert>(); p->Create(kDialogChildTemplate, this); p->MoveWindow(gSkin[kSkin_insert].rect); AddScene(SCENE_INSERT, std::move(p)); }
    { auto p = std::make_unique<SNInsertFn>(); p->Create(kDialogChildTemplate, this); p->MoveWindow(gSkin[kSkin_insertfn].rect); AddScene(SCENE_INSERTFN, std::move(p)); }
}
