// The message centre ("我的消息"): system notices, latest offers and task
// messages. A row opens the current message of its kind in a bubble through
// the main window, or says that there is none. The messages are read at
// click time, so the page shows what the notice task and the push connection
// delivered last.
#pragma once

#include "ui/account/SNMenuPage.h"

class SNMessageCenter : public SNMenuPage {
public:
    SNMessageCenter() : SNMenuPage({10002, 10000, 10001}, 130, 177) {}

protected:
    BOOL OnInitDialog() override;
    void OnRow(int id) override;
};
