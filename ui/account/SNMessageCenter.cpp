/*
 * Sets up the message centre from the skin and acts on its rows. Each click looks up the current
 * message of that kind and either opens it in a bubble and records the action, or shows the empty
 * text.
 */
#include "ui/account/SNMessageCenter.h"

#include "store/zqaction.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"

BOOL SNMessageCenter::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_messagecenter].rect);
    CreateSkinButton(m_back, this, gSkin[kSkin_messagecenter_messagecenterback], m_ids.back, 0);
    // Rows are built after the back button, on the white-ish row colour.
    BuildList("我的消息", MessageCenterRows(), RGB(255, 255, 254));
    m_background = gSkin[kSkin_messagecenter].bgImage;
    return 1;
}

void SNMessageCenter::OnRow(int id)
{
    const MessageChoice choice = MessageForRow(id);
    if (!choice.shown) {
        UIMsgbox::Show(0, choice.emptyText);
        return;
    }
    if (gMainHost != nullptr)
        gMainHost->OpenUIBubble(choice.message);
    // Recorded under action 3047 even when there is no host to open the bubble.
    zqaction_add(3047, choice.recordItem);
}
