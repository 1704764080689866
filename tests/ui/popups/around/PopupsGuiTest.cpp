// The small pop-ups on a real display (Xvfb): the about box rendered to a
// PNG and probed, the advertisement pop-up's place and hidden page, the gift
// pop-up's buttons, and the registration dialog's reactions to the addresses
// its view goes to.
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/Paths.h"
#include "tests/TempDir.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "tests/ui/framework/gui/GuiFixture.h"
#include "ui/popups/UIAboutMe.h"
#include "ui/popups/UIAdvert.h"
#include "ui/popups/UIGetBalanceOne.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMain.h"
#include "ui/main/signin/UIRegister.h"

#include <gtest/gtest.h>

namespace {

// Sets the site, brand, version and a signed-out login state that the pop-ups read, and replaces
// the desktop opener with a recorder so that no browser starts and each test can check the
// addresses in m_opened.
class Popups : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // When the base fixture skips (no display), neither the globals nor the hook are touched.
        if (IsSkipped())
            return;
        gValue.mOfficialWeb = "http://127.0.0.1:9";
        gValue.mBrandId = "tarvo";
        gValue.mVersion = "1.0.0";
        gValue.mLoginState = "normal";
        SetDesktopOpenForTesting([this](const std::string& address) {
            m_opened.push_back(address);
            return 0;
        });
    }
    void TearDown() override
    {
        // Both hooks hold references into this fixture or into a test's locals, so leaving either
        // installed would leave a dangling capture for later tests.
        SetDesktopOpenForTesting(nullptr);
        UIRegister::SignInHook() = nullptr;
        GuiTest::TearDown();
    }
    std::vector<std::string> m_opened;
};

// Stands in for the main window: ShowScene only records the scene id, so the gift test can see
// which page the bind button asks for without any page switching.
struct RecordingMain : UIMain {
    std::vector<int> scenes;
    void ShowScene(int id) override { scenes.push_back(id); }
};

TEST_F(Popups, TheAboutBoxShowsTheSiteLinkInItsColoursAndOpensTheSite)
{
    UIAboutMe about;
    ASSERT_TRUE(about.Create(kDialogPopupTemplate, nullptr));
    about.ShowWindow(SW_SHOW);
    guitest::PumpFor(100);
    RECT rc;
    about.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 306);
    EXPECT_EQ(rc.Height(), 227);
    EXPECT_EQ(about.Link().GetWindowText(), "http://127.0.0.1:9");
    EXPECT_NE(about.Text().GetWindowText().find("版本号：tarvo v1.0.0\r\n"), std::string::npos);

    // The bitmap has the window's size, checked just above; the PNG is written next to the build
    // output for inspection.
    platform::Bitmap bmp(306, 227);
    ASSERT_TRUE(RenderWindow(about.m_hWnd, bmp));
    bmp.SavePng(TARVO_BINARY_ROOT "/around-aboutme.png");
    // The link's text is drawn in 0xFF9900 (blue) inside its rectangle;
    // anti-aliased edges leave only the glyphs' cores at the exact colour.
    int linkPixels = 0, exact = 0;
    // The probe covers x 22 to 179 and y 80 to 99. COLORREF is 0x00BBGGRR, so 0xFF9900 has blue
    // 255, green 153 and red 0. That passes the loose test (blue over 200, red under 120, green
    // under 200), so both counters include the glyph cores.
    for (int y = 80; y < 100; ++y) {
        for (int x = 22; x < 180; ++x) {
            const COLORREF c = bmp.GetPixel(x, y);
            linkPixels += GetBValue(c) > 200 && GetRValue(c) < 120 && GetGValue(c) < 200;
            exact += c == 0xFF9900;
        }
    }
    // More than 40 loose matches means real text was drawn there; at least one exact match shows
    // the colour itself is used.
    EXPECT_GT(linkPixels, 40);
    EXPECT_GT(exact, 0);
    // The read-only text box sits on its pale background.
    EXPECT_EQ(bmp.GetPixel(275, 175), 0xFAFAFAu);

    // Clicking the link hands the desktop the site address followed by the index page and a query.
    about.SendMessage(WM_COMMAND, UIAboutMe::kLinkId, 0);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].rfind("http://127.0.0.1:9/index.htm?", 0), 0u);

    about.SendMessage(WM_COMMAND, UIAboutMe::kOkId, 0);
    // The window is not gone as soon as the command returns, so the test pumps until m_hWnd is
    // cleared.
    ASSERT_TRUE(guitest::PumpUntil([&] { return about.m_hWnd == nullptr; }));
}

TEST_F(Popups, AnEmptySiteTextLeavesAnEmptyLinkThatHandsNothingToTheDesktop)
{
    // With no site text, the link's text is empty as well.
    gValue.mOfficialWeb.clear();
    UIAboutMe about;
    ASSERT_TRUE(about.Create(kDialogPopupTemplate, nullptr));
    EXPECT_EQ(about.Link().GetWindowText(), "");
    // Without a site the page's link is no web address: the browser gets nothing.
    about.SendMessage(WM_COMMAND, UIAboutMe::kLinkId, 0);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(Popups, TheAdvertisementSitsBottomRightAndShowsItsPageOnlyOnceItLoads)
{
    UIAdvert advert;
    // A 200 by 120 page gives a 206 by 123 window, so the frame adds 6 to the width and 3 to the
    // height.
    advert.SetPageSize(200, 120);
    advert.SetUrl("about:blank");
    ASSERT_TRUE(advert.Create(kDialogPopupTemplate, nullptr));
    RECT rc;
    advert.GetWindowRect(&rc);
    const RECT work = platform::ui::WorkArea();
    EXPECT_EQ(rc.right, work.right);
    EXPECT_EQ(rc.bottom, work.bottom);
    EXPECT_EQ(rc.Width(), 206);
    EXPECT_EQ(rc.Height(), 123);
    // The tool-window style keeps the pop-up off the taskbar.
    EXPECT_NE(advert.GetExStyle() & WS_EX_TOOLWINDOW, 0u);
    EXPECT_FALSE(advert.WebShown());
    // The loaded address goes as a pointer in wParam; until this message arrives, the page stays
    // hidden.
    advert.SendMessage(WM_UI_WEBCOMPLETE, reinterpret_cast<WPARAM>("about:blank"), 0);
    EXPECT_TRUE(advert.WebShown());
    // Escape closes it for good.
    advert.SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(guitest::PumpUntil([&] { return advert.m_hWnd == nullptr; }));
    // After the close, Web() is null, so the web view does not outlive the window.
    EXPECT_EQ(advert.Web(), nullptr);
}

// No mobile, status "None" and flag "n" give state 1, where only the take button shows. Taking
// moves the pop-up to state 2 in the same window.
TEST_F(Popups, TheGiftPopupPicksItsStateAndItsFirstButtonChangesItInPlace)
{
    RecordingMain main;
    gValue.mMobile.Set({});
    gValue.mActStatus = "None";
    gValue.mActIsRebind = "n";
    UIGetBalanceOne gift;
    gift.SetPageSize(300, 312);
    ASSERT_TRUE(gift.Create(kDialogPopupTemplate, nullptr));
    gift.ShowWindow(SW_SHOW);
    EXPECT_EQ(gift.State(), 1);
    EXPECT_TRUE(gift.Button(UIGetBalanceOne::kTakeId).IsWindowVisible());
    EXPECT_FALSE(gift.Button(UIGetBalanceOne::kBindId).IsWindowVisible());

    gift.SendMessage(WM_COMMAND, UIGetBalanceOne::kTakeId, 0);
    EXPECT_EQ(gift.State(), 2);
    EXPECT_FALSE(gift.Button(UIGetBalanceOne::kTakeId).IsWindowVisible());
    EXPECT_TRUE(gift.Button(UIGetBalanceOne::kBindId).IsWindowVisible());
    EXPECT_TRUE(gift.Button(UIGetBalanceOne::kDownloadId).IsWindowVisible());
    guitest::PumpFor(50);
    // The pump lets any deferred close run; the window must still exist afterwards.
    EXPECT_NE(gift.m_hWnd, nullptr) << "stays open";

    // Bind asks the main window for the bind-mobile page, then closes the pop-up.
    gift.SendMessage(WM_COMMAND, UIGetBalanceOne::kBindId, 0);
    EXPECT_EQ(main.scenes, std::vector<int>{SCENE_BINDMOBILE});
    ASSERT_TRUE(guitest::PumpUntil([&] { return gift.m_hWnd == nullptr; }));
}

TEST_F(Popups, ABoundMobileWithTheGiftTakenShowsNoButtonButClose)
{
    // A mobile with status "None" and flag "y" gives state 5, in which close is the only button
    // shown.
    gValue.mMobile.Set("13800000001");
    gValue.mActStatus = "None";
    gValue.mActIsRebind = "y";
    UIGetBalanceOne gift;
    ASSERT_TRUE(gift.Create(kDialogPopupTemplate, nullptr));
    gift.ShowWindow(SW_SHOW);
    EXPECT_EQ(gift.State(), 5);
    for (UINT id : {UIGetBalanceOne::kTakeId, UIGetBalanceOne::kBindId, UIGetBalanceOne::kDownloadId})
        EXPECT_FALSE(gift.Button(id).IsWindowVisible()) << id;
    EXPECT_TRUE(gift.Button(UIGetBalanceOne::kCloseId).IsWindowVisible());
}

TEST_F(Popups, TheRegistrationDialogResizesForSinaAndHandsOverAProviderSignIn)
{
    std::vector<std::string> handed;
    // The hook receives the account and password that the dialog decodes from the final address.
    UIRegister::SignInHook() = [&](const std::string& account, const std::string& password) {
        handed.push_back(account + "/" + password);
    };
    tarvo_test::TempDir dir;
    // Logging goes to the temporary folder so that log.log can be read back at the end.
    zqlog_init((dir.Path() + "/").c_str());
    UIRegister dialog;
    dialog.SetUrl("about:blank");
    ASSERT_TRUE(dialog.Create(kDialogPopupTemplate, nullptr));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(dialog.GetWindowText(), "用户注册");
    RECT rc;
    dialog.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), UIRegister::kDefaultWidth);
    EXPECT_TRUE(dialog.LoadingText().IsWindowVisible());

    // The address travels as a pointer in wParam, the way the web view reports a navigation.
    auto navigate = [&](const char* address) {
        dialog.SendMessage(WM_UI_WEBNAVIGATE, reinterpret_cast<WPARAM>(address), 0);
    };
    // Reaching the provider's sign-in page grows the dialog to 606 by 404 and moves the close
    // button to 572 pixels from the left edge, 34 pixels from the right.
    navigate("http://127.0.0.1:9/sinawblogin.html?x=1");
    dialog.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 606);
    EXPECT_EQ(rc.Height(), 404);
    RECT close;
    dialog.CloseButton().GetWindowRect(&close);
    EXPECT_EQ(close.left - rc.left, 572);

    // Once the page loads, the loading text hides.
    dialog.SendMessage(WM_UI_WEBCOMPLETE, reinterpret_cast<WPARAM>("http://127.0.0.1:9/sinawblogin.html?x=1"), 0);
    EXPECT_FALSE(dialog.LoadingText().IsWindowVisible());

    // param1 is percent-decoded (%40 becomes @). param2 keeps its '&' because its value runs up to
    // "&param3", which gives "se&cret9". Then the dialog closes.
    navigate("http://127.0.0.1:9/done?param1=user%40mail.test&param2=se&cret9&param3=1");
    EXPECT_EQ(handed, std::vector<std::string>{"user@mail.test/se&cret9"});
    ASSERT_TRUE(guitest::PumpUntil([&] { return dialog.m_hWnd == nullptr; }));
    // The log has where the dialog went, and neither account nor password.
    zqlog_uninit();
    std::string log;
    ASSERT_TRUE(platform::ReadFile(dir.File("log.log"), log));
    // The logged line keeps only the parameter names and drops every value.
    EXPECT_NE(log.find("UIRegister:http://127.0.0.1:9/done?param1&param2&param3\r\n"), std::string::npos) << log;
    for (const char* secret : {"user@mail", "user%40mail", "se&", "cret9"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(Popups, TheRegistrationDialogGrowsForSinaInsideTheWorkArea)
{
    tarvo_test::TempDir dir;
    zqlog_init((dir.Path() + "/").c_str());
    UIRegister dialog;
    dialog.SetUrl("about:blank");
    ASSERT_TRUE(dialog.Create(kDialogPopupTemplate, nullptr));
    dialog.ShowWindow(SW_SHOW);
    // At the work area's bottom-right corner, where a main window at the
    // screen's edge puts it.
    const RECT work = platform::ui::WorkArea();
    // Placed in the work area's bottom-right corner, the dialog can only grow by moving left and
    // up, and the checks below require exactly that.
    dialog.MoveWindow(work.right - UIRegister::kDefaultWidth, work.bottom - UIRegister::kDefaultHeight,
                      UIRegister::kDefaultWidth, UIRegister::kDefaultHeight);
    dialog.SendMessage(WM_UI_WEBNAVIGATE, reinterpret_cast<WPARAM>("http://127.0.0.1:9/sinawblogin.html?x=1"), 0);
    RECT rc;
    dialog.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 606);
    EXPECT_EQ(rc.Height(), 404);
    EXPECT_GE(rc.left, work.left);
    EXPECT_GE(rc.top, work.top);
    EXPECT_LE(rc.right, work.right);
    EXPECT_LE(rc.bottom, work.bottom);
    RECT close;
    dialog.CloseButton().GetWindowRect(&close);
    EXPECT_LE(close.right, work.right) << "the close button stays on the screen";
    zqlog_uninit();
}

} // namespace

