// The dial pad as a user sees it: the page inside a window on the X display,
// grabbed from the screen and probed by pixel; then the call-state panel
// over the keypad once a call is placed. The grabs go to the build folder.
#include "CallingGuiFixture.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Screen.h"
#include "ui/main/calling/SNPhone.h"

namespace {

using callingtest::CallingGui;
using platform::ui::GrabScreen;

class PhoneRender : public CallingGui {
protected:
    void DestroyPages() override { phone.reset(); }
    std::unique_ptr<SNPhone> phone;
};

// Dark pixels (text ink) inside a rectangle of the grab, counted only when
// most of the rectangle is light (painted, not the unpainted black).
int Ink(const platform::Bitmap& shot, const RECT& rc)
{
    int ink = 0, light = 0;
    for (int x = rc.left; x < rc.right; ++x)
        for (int y = rc.top; y < rc.bottom; ++y) {
            const COLORREF c = shot.GetPixel(x, y);
            ink += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
            light += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
        }
    return light * 2 > rc.Width() * rc.Height() ? ink : 0;
}

int Light(const platform::Bitmap& shot, const RECT& rc)
{
    int light = 0;
    for (int x = rc.left; x < rc.right; ++x)
        for (int y = rc.top; y < rc.bottom; ++y) {
            const COLORREF c = shot.GetPixel(x, y);
            light += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
        }
    return light;
}

TEST_F(PhoneRender, KeypadThenCallStatePanel)
{
    phone = std::make_unique<SNPhone>();
    ASSERT_TRUE(phone->Create(kDialogChildTemplate, &host));
    const RECT page = gSkin[kSkin_snphone].rect;
    phone->ShowWindow(SW_SHOW);
    const int x = 40, y = 40;
    host.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    host.ShowWindow(SW_SHOW);

    const RECT screen {x, y, x + 320, y + 676};
    platform::Bitmap shot(320, 676);
    // Key "5" sits at the skin's place on the page; its digit is dark ink.
    const TSkinElement& five = gSkin[kSkin_snphone_five];
    const RECT key {page.left + five.X, page.top + five.Y, page.left + five.X + five.Width,
                    page.top + five.Y + five.Higth};
    ASSERT_TRUE(PumpUntil([&] { return GrabScreen(screen, shot) && Ink(shot, key) > 20; }));
    shot.SavePng(TARVO_BINARY_ROOT "/calling-dialpad.png");

    // A call covers the keypad with the call-state panel: key "1" is gone
    // under the blank top of the panel, the callee's number is drawn below it.
    phone->SetDialText("13800138000");
    phone->SendMessage(WM_COMMAND, MAKEWPARAM(SNPhone::kIdCall, BN_CLICKED), 0);
    ASSERT_EQ(rec.calls.size(), 1u);
    const TSkinElement& one = gSkin[kSkin_snphone_one];
    const RECT keyOne {page.left + one.X + 20, page.top + one.Y + 8, page.left + one.X + one.Width - 20,
                       page.top + one.Y + one.Higth - 8};
    const RECT st = gSkin[kSkin_snphonestate].rect;
    const RECT title {page.left + st.left + 20, page.top + st.top + st.Height() / 2 - 50, page.left + st.right - 20,
                      page.top + st.top + st.Height() / 2 - 10};
    auto keyGone = [&] {
        return GrabScreen(screen, shot) && Light(shot, keyOne) == keyOne.Width() * keyOne.Height() &&
               Ink(shot, title) > 40;
    };
    EXPECT_TRUE(PumpUntil(keyGone));
    shot.SavePng(TARVO_BINARY_ROOT "/calling-callstate.png");
    EXPECT_FALSE(phone->IsIdle());
}

} // namespace
