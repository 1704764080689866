// The account page and the account centre as the user sees them: built from
// the skin and the program's pictures, rendered to a picture (written to the
// build folder) and probed by pixel.
#include "tests/ui/account/AccountTestFixture.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/NativeWindow.h"
#include "ui/account/SNAccount.h"
#include "ui/account/SNAccountCenter.h"
#include "ui/framework/zqskin.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using accttest::AccountPageTest;

// Pixels of the rectangle whose colour is within 8 of the colour per channel.
int CountNear(const platform::Bitmap& b, RECT rc, COLORREF c)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const COLORREF p = b.GetPixel(x, y);
            n += std::abs(int(GetRValue(p)) - int(GetRValue(c))) <= 8 &&
                 std::abs(int(GetGValue(p)) - int(GetGValue(c))) <= 8 &&
                 std::abs(int(GetBValue(p)) - int(GetBValue(c))) <= 8;
        }
    return n;
}

// Dark text pixels (opaque, every channel below 128).
int CountInk(const platform::Bitmap& b, RECT rc)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const COLORREF p = b.GetPixel(x, y);
            n += (b.PixelArgb(x, y) >> 24) == 0xFF && GetRValue(p) < 128 && GetGValue(p) < 128 && GetBValue(p) < 128;
        }
    return n;
}

TEST_F(AccountPageTest, AccountPageRendersItsCardsTextsAndSettingsRows)
{
    ASSERT_TRUE(UseDouble());
    gValue.mMobile.Set("13800000001");
    gValue.mShowNumStatus.Set("true");
    auto page = MakePage<SNAccount>();
    Show(*page);
    ASSERT_TRUE(WaitPanel(1));  // the balance answer has refreshed the texts
    platform::Bitmap shot(320, 462);
    ASSERT_TRUE(guitest::PumpUntil([&] {
        return RenderWindow(page->m_hWnd, shot) && CountInk(shot, RECT{24, 42, 200, 66}) > 20;
    }));
    shot.SavePng(TARVO_BINARY_ROOT "/uiacct-account-page.png");

    // The account number and the balance line carry text.
    EXPECT_GT(CountInk(shot, RECT{24, 42, 200, 66}), 20);
    // The settings list at its fixed place: rows of 44 with a bottom line each.
    const RECT list{0, 120, 318, 340};
    RECT onScreen, pageOnScreen;
    page->List().GetWindowRect(&onScreen);
    page->GetWindowRect(&pageOnScreen);
    EXPECT_EQ((RECT{onScreen.left - pageOnScreen.left, onScreen.top - pageOnScreen.top,
                    onScreen.right - pageOnScreen.left, onScreen.bottom - pageOnScreen.top}),
              list);
    for (int row = 0; (row + 1) * 44 <= list.Height(); ++row) {
        const int bottom = list.top + row * 44 + 43;
        EXPECT_GT(CountNear(shot, RECT{list.left, bottom, list.right, bottom + 1}, RGB(194, 206, 210)), list.Width() - 10)
            << "row " << row;
    }
    // The caller-ID row shows the switch on (the accent blue) at the row's right end.
    EXPECT_GT(CountNear(shot, RECT{list.right - 39, list.top + 11, list.right - 3, list.top + 33}, RGB(47, 124, 246)), 100);
    // Its caption is dark text at (17, 16) in the row.
    EXPECT_GT(CountInk(shot, RECT{list.left + 17, list.top + 16, list.left + 135, list.top + 34}), 15);

    // The five rows fit: no scroll bar, and the wheel is not taken.
    EXPECT_FALSE(page->List().ScrollBarShown());
    EXPECT_EQ(page->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0), 0);
}

TEST_F(AccountPageTest, AccountBindButtonsShowEachIconWithItsLabelBesideItInTheMiddleOfTheirCard)
{
    auto page = MakePage<SNAccount>();
    Show(*page);
    platform::Bitmap shot(320, 462);
    RECT pageOnScreen;
    page->GetWindowRect(&pageOnScreen);
    ASSERT_TRUE(guitest::PumpUntil([&] { return RenderWindow(page->m_hWnd, shot); }));
    shot.SavePng(TARVO_BINARY_ROOT "/uiacct-account-bind-strip.png");
    // Something is drawn there: the icon or the label, not the white card.
    auto ink = [&](int x, int y) {
        const COLORREF p = shot.GetPixel(x, y);
        return GetRValue(p) < 200 || GetGValue(p) < 200 || GetBValue(p) < 200;
    };
    int cardTop = -1, cardBottom = -1; // the card's rows
    auto check = [&](UINT id) {
        CWnd& button = page->Control(id);
        ASSERT_TRUE(button.m_hWnd != nullptr && ::IsWindowVisible(button.m_hWnd)) << id;
        RECT rc;
        button.GetWindowRect(&rc);
        rc = RECT{rc.left - pageOnScreen.left, rc.top - pageOnScreen.top, rc.right - pageOnScreen.left,
                  rc.bottom - pageOnScreen.top};
        // The columns that carry ink, as runs from left to right.
        std::vector<std::pair<int, int>> runs;
        int inkTop = rc.bottom, inkBottom = rc.top;
        for (int x = rc.left; x < rc.right; ++x) {
            bool any = false;
            for (int y = rc.top; y < rc.bottom; ++y)
                if (ink(x, y)) {
                    any = true;
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y + 1);
                }
            if (!any)
                continue;
            if (!runs.empty() && x - runs.back().second <= 2) // glyphs of one word lie this close
                runs.back().second = x + 1;
            else
                runs.emplace_back(x, x + 1);
        }
        ASSERT_GE(runs.size(), 2u) << "button " << id << ": an icon and, apart from it, a label";
        const auto& icon = runs.front();
        EXPECT_GE(runs[1].first - icon.second, 4) << "button " << id << ": the label keeps off its icon";
        EXPECT_LE(icon.second - icon.first, 24) << "button " << id << ": the icon stands alone at the left";
        EXPECT_LT(runs.back().second, rc.right) << "button " << id << ": the label ends inside its button, not cut";

        if (cardTop < 0) {
            // The card the buttons stand on (white, with the page's grey
            // around it), read in the margin left of the first button.
            const int x = rc.left - 6;
            auto white = [&](int y) {
                const COLORREF p = shot.GetPixel(x, y);
                return GetRValue(p) >= 250 && GetGValue(p) >= 250 && GetBValue(p) >= 250;
            };
            const int middle = (rc.top + rc.bottom) / 2;
            ASSERT_TRUE(white(middle)) << "the card behind the buttons";
            for (cardTop = middle; cardTop > 0 && white(cardTop - 1); --cardTop) {
            }
            for (cardBottom = middle; cardBottom < 462 && white(cardBottom); ++cardBottom) {
            }
        }
        // As much card above what the button shows as below it.
        EXPECT_LE(std::abs((inkTop - cardTop) - (cardBottom - inkBottom)), 4)
            << "button " << id << ": ink " << inkTop << "-" << inkBottom << " on the card " << cardTop << "-"
            << cardBottom;
    };
    for (UINT id : {SNAccount::kBindEmail, SNAccount::kBindQQ, SNAccount::kBindSina, SNAccount::kBindRenRen})
        check(id);

    // A QQ member sees the member button, with the longest label, in the
    // bind-QQ button's place.
    gValue.mIsQQVip = true;
    page->UpdateQQVIP();
    ASSERT_FALSE(::IsWindowVisible(page->Control(SNAccount::kBindQQ).m_hWnd));
    guitest::PumpFor(50);
    ASSERT_TRUE(guitest::PumpUntil([&] { return RenderWindow(page->m_hWnd, shot); }));
    shot.SavePng(TARVO_BINARY_ROOT "/uiacct-account-qq-member.png");
    check(SNAccount::kQQMember);
}

TEST_F(AccountPageTest, AccountCentreRendersOneRowPerSwitchWithIconsAndBadge)
{
    auto page = MakePage<SNAccountCenter>();
    Show(*page);
    platform::Bitmap shot(320, 462);
    ASSERT_TRUE(guitest::PumpUntil([&] {
        return RenderWindow(page->m_hWnd, shot) && CountInk(shot, RECT{70, 16, 117, 34}) > 10;
    }));
    shot.SavePng(TARVO_BINARY_ROOT "/uiacct-account-centre.png");
    // Six rows; the first row's icon (blue disc) at (27, 11); the messages
    // row (index 2) has its red badge at (117, 99).
    EXPECT_GT(CountNear(shot, RECT{27, 11, 49, 33}, RGB(47, 124, 246)), 100);
    EXPECT_GT(CountNear(shot, RECT{117, 2 * 44 + 11, 127, 2 * 44 + 21}, RGB(234, 67, 53)), 20);
    EXPECT_EQ(CountNear(shot, RECT{117, 11, 127, 21}, RGB(234, 67, 53)), 0);
    for (int row = 0; row < 6; ++row)
        EXPECT_GT(CountInk(shot, RECT{70, row * 44 + 16, 117, row * 44 + 34}), 10) << "row " << row;
    // Six rows fit the page: the wheel is left to others.
    EXPECT_FALSE(page->List().ScrollBarShown());
    EXPECT_EQ(page->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0), 0);
}

} // namespace
