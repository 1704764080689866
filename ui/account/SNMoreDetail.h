// The more page ("更多"): links to the web site, call and recharge records,
// the invitation page, switching account, checking for updates, QQ customer
// service and quitting. Each row performs one page action of the main
// window; rows whose brand switch is off are not listed.
#pragma once

#include "ui/account/SNMenuPage.h"

class SNMoreDetail : public SNMenuPage {
public:
    SNMoreDetail() : SNMenuPage({10002, 10001, 10000}, 17, 135) {}

protected:
    BOOL OnInitDialog() override;
    void OnRow(int id) override;
};
