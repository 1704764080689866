// The QQ members' page: a header and five perks, three marked as given and
// two with a button that opens the pay centre in the desktop's browser.
//
// The texts may come from the service: gValue.mQQVipTitle replaces the header
// and gValue.mQQVipPerks ("$$"-separated) the perks whenever the page is shown;
// while they are empty the built-in texts stay.
#pragma once

#include "ui/account/PerkText.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class SNQQVIP : public UIScene {
public:
    static constexpr int kPerks = kPerkParts;

    std::string HeaderText() const { return m_header.GetWindowText(); }
    std::string PerkText(int i) const { return m_perks[i].GetWindowText(); }

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnShowWindow(WPARAM, LPARAM);
    void OnBack();
    void OnUseNow();
    DECLARE_MESSAGE_MAP()

private:
    UIButton m_title;
    UIButton m_back;
    UIEdit m_header;
    std::array<UIEdit, kPerks> m_perks;
    std::array<UIButton, kPerks> m_marks; // "√已赠送" labels and the two "立即享用" buttons
};
