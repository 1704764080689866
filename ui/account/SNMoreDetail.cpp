#include "ui/account/SNMoreDetail.h"

#include "platform/ui/NativeWindow.h"
#include "store/zqaction.h"
#include "ui/account/PageArt.h"
#include "ui/framework/ResourcePicture.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"

// Sets up the more page on the settings skin and maps each row click to a main-window page action.
BOOL SNMoreDetail::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_syssetdlg].rect);
    m_back.Create("", WS_CHILD | WS_VISIBLE, gSkin[kSkin_syssetdlg_syssetback].rect, this, m_ids.back);
    m_back.m_imgNormal = BackArrowPicture();
    m_back.m_handCursor = 1;
    BuildList("更多", MoreDetailRows(), RGB(255, 255, 255));
    // Uses PNG 292 when it loads, else the message centre's skin background.
    m_background = PngPictureOr(292, gSkin[kSkin_messagecenter].bgImage);
    m_arrow = PngResourcePicture(288);
    return 1;
}

void SNMoreDetail::OnRow(int id)
{
    const MoreAction a = MoreDetailAction(id);
    // A row without a page action does nothing and records nothing.
    if (a.pageAction == 0)
        return;
    // Quitting may end the program inside the call: its record goes first.
    if (a.recordFirst && a.recordItem != 0)
        zqaction_add(3050, a.recordItem);
    if (gMainHost != nullptr)
        gMainHost->OpenPage(a.pageAction);
    // Rows not marked recordFirst are recorded only after their page action returns.
    if (!a.recordFirst && a.recordItem != 0)
        zqaction_add(3050, a.recordItem);
}
