// The QQ members' page: a header and five perks, three marked as given and
// two with a button that opens the pay centre in the desktop's browser.
//
// The texts may come from the service: gValue.mQQVipTitle replaces the header
// and gValue.mQQVipPerks ("$$"-separated) the perks whenever the page is shown;
// while they are empty the built-in texts stay.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIScene.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The parts of a perk text: at most five, split at "$$"; the fifth is the
// rest of the text up to a further "$$", if any.
std::vector<std::string> SplitPerkText(std::string_view perks);

class SNQQVIP : public UIScene {
public:
    static constexpr int kPerks = 5;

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
