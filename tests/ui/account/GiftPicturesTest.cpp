// The new-user gift pop-up's pictures: the pop-up's buttons are bare hot
// areas, so each state's picture must carry the face of every button that
// state shows, right under it, and nothing where a hidden button lies.
#include "ui/account/GiftPictures.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// The button areas of UIGetBalanceOne and the states that show each.
struct Area {
    const char* name;
    RECT rc;
    std::initializer_list<int> shownIn;
};
const Area kAreas[] = {
    {"take 10001", RECT{133, 198, 291, 238}, {1}},
    {"bind 10002", RECT{63, 142, 221, 182}, {2}},
    {"download 10003", RECT{63, 237, 221, 277}, {2, 3}},
};

bool ButtonFace(COLORREF c)
{
    // Orange 0x00BBGGRR: much red, some green, little blue.
    return GetRValue(c) > 200 && GetGValue(c) > 90 && GetGValue(c) < 150 && GetBValue(c) < 90;
}

TEST(GiftPictures, EachStateCarriesTheFacesOfTheButtonsItShowsUnderThem)
{
    for (int state = 1; state <= 5; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        auto picture = GiftStatePicture(state);
        ASSERT_TRUE(picture && picture->Ok());
        ASSERT_EQ(picture->Width(), kGiftPopupWidth);
        ASSERT_EQ(picture->Height(), kGiftPopupHeight);
        platform::Bitmap bmp(kGiftPopupWidth, kGiftPopupHeight);
        {
            platform::DC dc(bmp);
            dc.DrawImage(*picture, 0, 0);
        }
        bmp.SavePng(TARVO_BINARY_ROOT "/gift-state-" + std::to_string(state) + ".png");
        for (const Area& a : kAreas) {
            const bool shown = std::find(a.shownIn.begin(), a.shownIn.end(), state) != a.shownIn.end();
            int face = 0, all = 0;
            for (int y = a.rc.top + 4; y < a.rc.bottom - 4; ++y)
                for (int x = a.rc.left + 4; x < a.rc.right - 4; ++x, ++all)
                    face += ButtonFace(bmp.GetPixel(x, y)) ? 1 : 0;
            if (shown)
                EXPECT_GT(face, all * 6 / 10) << a.name << " has its face under it";
            else
                EXPECT_LT(face, all / 10) << a.name << " is hidden in this state";
        }
    }
    EXPECT_EQ(GiftStatePicture(0), nullptr);
    EXPECT_EQ(GiftStatePicture(6), nullptr);
}

} // namespace
