// The real main window, its screens wired to each other as at start, signed
// in against the operator double on loopback: what one page does reaches
// another only through that wiring. The registration dialog hands a provider
// sign-in to the sign-in page, which signs in; a binding tells the main
// panel and opens the new-user gift pop-up; a daily sign-on lights the
// panel's sign-on icon; a notice of kind 2 points the advertisement strip.
#include "tests/ui/main/DoubleSpineFixture.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WindowRegistry.h"
#include "service/ZQNet.h"
#include "ui/account/SNBindMobile.h"
#include "ui/account/SNSignOn.h"
#include "ui/framework/UIWeb.h"
#include "ui/main/signin/UIRegister.h"
#include "ui/popups/UIGetBalanceOne.h"

#include <json/json.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using spinetest::PumpFor;
using spinetest::PumpUntil;

class MainWiringE2E : public spinetest::DoubleSpineBase<false> {
protected:
    void SetUp() override
    {
        DoubleSpineBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gValue.mToday = 20261215;
        gValue.mNewUserToday = 0;
        gValue.mGiftState = 0;
        for (std::string* s : {&gValue.mActFirstLoginTime, &gValue.mActStatus, &gValue.mActIsRebind,
                               &gValue.mBindMobile, &gValue.mBindCode})
            s->clear();
        UIMain::WireScreensAtStart() = true;
    }
    void Answer(const std::string& path, const char* json)
    {
        Json::Value knobs;
        ASSERT_TRUE(Json::Reader().parse(json, knobs["answers"][path]));
        Control("/knobs", knobs);
    }
    size_t Requests(const std::string& path)
    {
        return Control("/requests?kind=api&path=" + path, Json::Value(), false).size();
    }

    void SignIn(spinetest::RecordingMain& m)
    {
        m.realLogin = true;
        gSNLogin->m_account.SetWindowText("1001");
        gSNLogin->m_password.SetWindowText("tarvo123");
        Click(gSNLogin->m_login);
        ASSERT_TRUE(PumpUntil([] { return gValue.mLoginState == "loginOK"; }, 20000))
            << (boxes.empty() ? "" : boxes[0]);
        PumpFor(100);
        boxes.clear();
    }
};

TEST_F(MainWiringE2E, TheRegistrationDialogHandsAProviderSignInToTheSignInPage)
{
    auto& m = MakeMain();
    m.realLogin = true;
    Click(gSNLogin->m_register);
    auto* reg = dynamic_cast<UIRegister*>(m.Popup("UIRegister"));
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Visible(reg); }, 3000));
    EXPECT_EQ(reg->Url().rfind(gValue.mOfficialWeb + "/registerForMobileForClient2.act?", 0), 0u) << reg->Url();

    // The provider's last page names the account and its password; the web
    // view announces it to the dialog.
    const std::string last = gValue.mOfficialWeb + "/qqlogin_ok.html?param1=13800000001&param2=tarvo123&param3=1";
    reg->SendMessage(WM_UI_WEBNAVIGATE, reinterpret_cast<WPARAM>(last.c_str()), 0);
    EXPECT_EQ(gSNLogin->m_account.GetWindowText(), "13800000001");
    ASSERT_TRUE(PumpUntil([] { return gValue.mLoginState == "loginOK"; }, 20000))
        << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(m.loginStarts, 1);
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    EXPECT_TRUE(Visible(gSNMain));
    EXPECT_TRUE(PumpUntil([&] { return reg->m_hWnd == nullptr; }, 3000)) << "the dialog closes";
}

TEST_F(MainWiringE2E, BindingANewUsersMobileTellsThePanelAndOpensTheGiftPopup)
{
    // An account with no mobile yet.
    Answer("/account/login", R"({"result":0,"uid":"1001","email":"demo@tarvo.test","mobile":"","first":"0",
                                 "balance":"12.50"})");
    auto& m = MakeMain();
    SignIn(m);
    ASSERT_EQ(gSNMain->m_uid.GetWindowText(), "1001");

    auto* page = dynamic_cast<SNBindMobile*>(m.Scene(SCENE_BINDMOBILE));
    ASSERT_NE(page, nullptr);
    m.ShowScene(SCENE_BINDMOBILE);
    PumpFor(50);
    ASSERT_TRUE(Visible(page));
    auto bindOnce = [&](const char* number) {
        boxes.clear();
        page->NumberEdit().SetWindowText(number);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(SNBindMobile::kRequest, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 10000));
        ASSERT_EQ(boxes[0], "短信已发送, 请耐心等待...");
        page->CodeEdit().SetWindowText("1234");
        page->SendMessage(WM_COMMAND, MAKEWPARAM(SNBindMobile::kBind, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return boxes.size() >= 2; }, 10000));
        ASSERT_EQ(boxes[1], "绑定手机成功!");
    };

    // A new account (its first sign-in today) whose gift is open: the panel
    // shows the bound number, and the gift pop-up offers the download.
    Answer("/active_money/status", R"({"result":0,"act_info":{"first_login_time":"2026-12-15 08:00:00",
                                       "status":"None","money":5,"is_rebind":"n"}})");
    bindOnce("13800000009");
    EXPECT_TRUE(PumpUntil([] { return gSNMain->m_uid.GetWindowText() == "13800000009"; }, 3000))
        << "WM_ACCOUNT_CHANGED reached the main panel";
    ASSERT_TRUE(PumpUntil([&] { return page->Gift() != nullptr && Visible(page->Gift()); }, 10000))
        << "the gift pop-up opens";
    UIGetBalanceOne* gift = page->Gift();
    EXPECT_EQ(gift->State(), 3);
    EXPECT_EQ(gValue.mGiftState, 3) << "the chosen state is kept for the owner";
    EXPECT_TRUE(gift->Button(UIGetBalanceOne::kDownloadId).IsWindowVisible());
    EXPECT_FALSE(gift->Button(UIGetBalanceOne::kTakeId).IsWindowVisible());
    // The pop-up paints its state's picture, not a white sheet.
    {
        RECT rc;
        gift->GetClientRect(&rc);
        platform::Bitmap shot(rc.right, rc.bottom);
        ASSERT_TRUE(RenderWindow(gift->m_hWnd, shot));
        EXPECT_NE(shot.GetPixel(150, 10), RGB(255, 255, 255)) << "the title band of the picture";
    }
    // Its download button opens the download page and closes it.
    gift->SendMessage(WM_COMMAND, MAKEWPARAM(UIGetBalanceOne::kDownloadId, BN_CLICKED), 0);
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened.back().find("/download.htm"), std::string::npos) << opened.back();
    EXPECT_TRUE(PumpUntil([&] { return gift->m_hWnd == nullptr; }, 3000));

    // The gift already given: no button but close.
    Answer("/active_money/status", R"({"result":0,"act_info":{"first_login_time":"2026-12-15 08:00:00",
                                       "status":"1","money":5,"is_rebind":"n"}})");
    m.ShowScene(SCENE_BINDMOBILE);
    bindOnce("13800000010");
    ASSERT_TRUE(PumpUntil([&] { return page->Gift() != gift && Visible(page->Gift()); }, 10000));
    EXPECT_EQ(page->Gift()->State(), 4);
    EXPECT_EQ(gValue.mGiftState, 4);
    for (UINT id : {UIGetBalanceOne::kTakeId, UIGetBalanceOne::kBindId, UIGetBalanceOne::kDownloadId})
        EXPECT_FALSE(page->Gift()->Button(id).IsWindowVisible()) << id;
    page->Gift()->SendMessage(WM_COMMAND, MAKEWPARAM(UIGetBalanceOne::kCloseId, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return page->Gift()->m_hWnd == nullptr; }, 3000));

    // An account that first signed in on an earlier day is no new user.
    Answer("/active_money/status", R"({"result":0,"act_info":{"first_login_time":"2026-11-02 08:00:00",
                                       "status":"None","money":5,"is_rebind":"n"}})");
    const size_t asked = Requests("/active_money/status");
    m.ShowScene(SCENE_BINDMOBILE);
    bindOnce("13800000011");
    ASSERT_TRUE(PumpUntil([&] { return Requests("/active_money/status") > asked; }, 10000));
    PumpFor(300);
    EXPECT_FALSE(Visible(page->Gift()));

    // A gift pop-up still open at the sign-out is the account's: it goes with
    // the session, not later with its page.
    Answer("/active_money/status", R"({"result":0,"act_info":{"first_login_time":"2026-12-15 08:00:00",
                                       "status":"1","money":5,"is_rebind":"n"}})");
    m.ShowScene(SCENE_BINDMOBILE);
    bindOnce("13800000012");
    ASSERT_TRUE(PumpUntil([&] { return page->Gift() != nullptr && Visible(page->Gift()); }, 10000));
    const HWND giftWindow = page->Gift()->m_hWnd;
    ASSERT_EQ(m.Logout(true), 0);
    EXPECT_FALSE(::IsWindow(giftWindow));
}

TEST_F(MainWiringE2E, ADailySignOnLightsThePanelsSignOnIcon)
{
    auto& m = MakeMain();
    SignIn(m);
    const TSkinElement& icon = gSkin[kSkin_snmain_SignOn];
    ASSERT_NE(icon.bgImage.get(), icon.bgImage2.get());
    EXPECT_EQ(gSNMain->m_signOn.m_imgNormal.get(), icon.bgImage.get()) << "not signed on today yet";

    auto* page = dynamic_cast<SNSignOn*>(m.Scene(SCENE_SIGNON));
    ASSERT_NE(page, nullptr);
    m.ShowScene(SCENE_SIGNON);
    PumpFor(50);
    boxAnswer = IDNO; // no sharing
    Click(page->SignOnButton());
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 10000));
    EXPECT_EQ(boxes[0], "恭喜您获得一分钟话费,分享给好友吧!");
    EXPECT_EQ(gSNMain->m_signOn.m_imgNormal.get(), icon.bgImage2.get()) << "the panel's icon shows today's sign-on";
}

// A notice of kind 2 sends the main window's advertisement strip to its
// page, with the account's marks and a "rand" in the range the site takes.
TEST_F(MainWiringE2E, ANoticeOfKindTwoPointsTheAdvertisementStripAtItsPage)
{
#if defined(__SANITIZE_THREAD__)
    // The web engine's processes under the thread sanitizer load no page in
    // a bounded time on a loaded machine; the other builds run this test.
    GTEST_SKIP() << "the web engine under the thread sanitizer";
#endif
    UIMain::WebViewsEnabled() = true;
    auto& m = MakeMain();
    SignIn(m);
    TPushMsg notice;
    notice.kind = 2;
    notice.title = "活动";
    notice.content = "新用户专享";
    notice.target = gValue.mOfficialWeb + "/act/xyh.htm?id=7";
    gValue.mSysNotice.Set(notice);
    ::SendMessage(m.m_hWnd, WM_TASK_RESULT, 0, 0, platform::ui::MakeTextPayload("GetSysNotice"));

    // The strip is handed the page at once. The web engine fetches it later,
    // and on a busy machine the strip's next advertisement step (every 10 s)
    // can point it elsewhere before that: the address the strip was given is
    // what is checked, not the site's log of fetched pages.
    ASSERT_NE(m.m_adStrip, nullptr);
    ASSERT_NE(m.m_adStrip->Browser(), nullptr) << "the strip has its web view once a page is loaded";
    const std::string address = m.m_adStrip->Browser()->Address();
    const std::string page = gValue.mOfficialWeb + "/act/xingyonghu.htm?";
    ASSERT_EQ(address.compare(0, page.size(), page), 0) << address << " (\"xyh\" read as \"xingyonghu\")";
    std::map<std::string, std::string> fields;
    for (size_t at = page.size(); at < address.size();) {
        size_t end = address.find('&', at);
        if (end == std::string::npos)
            end = address.size();
        const std::string field = address.substr(at, end - at);
        const size_t eq = field.find('=');
        fields[field.substr(0, eq)] = eq == std::string::npos ? std::string() : field.substr(eq + 1);
        at = end + 1;
    }
    EXPECT_EQ(fields["id"], "7");
    EXPECT_EQ(fields["account"], "1001");
    EXPECT_EQ(fields["accountType"], "uid");
    EXPECT_EQ(fields["cversion"], "1.0.0");
    const std::string rand = fields["rand"];
    ASSERT_FALSE(rand.empty());
    const long value = std::strtol(rand.c_str(), nullptr, 10);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 32767) << rand;
    UIMain::WebViewsEnabled() = false;
}

} // namespace
