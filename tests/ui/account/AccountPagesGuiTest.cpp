// The account pages on a display against the operator double: input checks
// that keep requests from leaving, the tasks started with the values the
// user typed, the service's answers (success and refusal) and the page
// actions asked of the main window.
#include "tests/ui/account/AccountTestFixture.h"
#include "service/TaskSession.h"
#include "ui/framework/ResourcePicture.h"

#include "store/md5.h"
#include "ui/account/SNAccount.h"
#include "ui/account/SNAccountCenter.h"
#include "ui/account/SNBindEmail.h"
#include "ui/account/SNBindMobile.h"
#include "ui/account/SNPassword.h"

#include <algorithm>
#include <functional>

namespace {

using accttest::AccountPageTest;

// ---------------------------------------------------------------- main window

TEST_F(AccountPageTest, MainWindowMakesTheAccountPagesForASession)
{
    // At first only the machine's pages are built; MakeSessionPages adds the account's pages.
    m_main.CreatePages();
    // At start only the machine's pages: the account's come with a session.
    EXPECT_EQ(m_main.Scene(SCENE_ACCOUNTCENTER), nullptr);
    m_main.MakeSessionPages();
    EXPECT_NE(dynamic_cast<SNAccountCenter*>(m_main.Scene(SCENE_ACCOUNTCENTER)), nullptr);
    // The account scene is the global gSNAccount object itself, not a separate page.
    EXPECT_EQ(dynamic_cast<SNAccount*>(m_main.Scene(SCENE_ACCOUNT)), gSNAccount);
    EXPECT_NE(dynamic_cast<SNBindMobile*>(m_main.Scene(SCENE_BINDMOBILE)), nullptr);
    EXPECT_NE(dynamic_cast<SNBindEmail*>(m_main.Scene(SCENE_BINDEMAIL)), nullptr);
    EXPECT_NE(dynamic_cast<SNPassword*>(m_main.Scene(SCENE_PASSWORD)), nullptr);
    // The pages get their windows when they are made.
    EXPECT_NE(m_main.Scene(SCENE_ACCOUNT)->m_hWnd, nullptr);
}

// ---------------------------------------------------------------- account centre

// Clicks row index i of the centre's menu as the list forwards it.
void ClickRow(SNAccountCenter& page, int index)
{
    // The hover index picks the row. The click carries the list's id in wParam, which the page
    // takes as a click forwarded by the list.
    page.List().m_nHoverIndex = index;
    page.SendMessage(WM_LBUTTONDOWN, SNAccountCenter::kListId, MAKELPARAM(100, 20));
}

TEST_F(AccountPageTest, CentreRowClicksShowTheirPageByIdAndLogTheAction)
{
    gValue.pc_account_info = "0";  // the first row is "玩赚生活" now
    auto page = MakePage<SNAccountCenter>();
    ASSERT_EQ(page->Rows().size(), 5u);
    EXPECT_EQ(page->Rows()[0].text, "玩赚生活");
    // Scene ids in row order for this configuration; each click logs kind 3009 with items 6 to 10
    // in the same order.
    const int expectedScene[] = {3006, 3010, 3011, 10017, 3000};
    for (int i = 0; i < 5; ++i)
        ClickRow(*page, i);
    EXPECT_EQ(m_main.scenes, (std::vector<int>(std::begin(expectedScene), std::end(expectedScene))));
    EXPECT_EQ(Actions(), (std::vector<std::pair<int, int>>{{3009, 6}, {3009, 7}, {3009, 8}, {3009, 9}, {3009, 10}}));

    // Outside any row, or a click that is not the list's: nothing.
    ClickRow(*page, 5);
    ClickRow(*page, -1);
    page->List().m_nHoverIndex = 0;
    // wParam 1 is not the list's id, so the hovered row 0 is not acted on.
    page->SendMessage(WM_LBUTTONDOWN, 1 /* MK_LBUTTON: the page's own click */, 0);
    EXPECT_EQ(m_main.scenes.size(), 5u);
}

TEST_F(AccountPageTest, CentreBadgesFollowClicksAndTheMainWindow)
{
    auto page = MakePage<SNAccountCenter>();
    auto badgeOf = [&](int id) {
        for (const TCenterRow& r : page->Rows())
            if (r.id == id)
                return r.badge != nullptr;
        ADD_FAILURE() << "no row " << id;
        return false;
    };
    // Resource 289 is the badge picture; without it no row could show a badge, so the test stops
    // there.
    const bool badgePicture = PngResourcePicture(289) != nullptr;
    ASSERT_TRUE(badgePicture) << "the badge picture is one of the program's resources";
    // Row 2 starts with a badge, and row 1 starts without one.
    EXPECT_TRUE(badgeOf(2));
    EXPECT_FALSE(badgeOf(1));
    page->SetRowBadge(1, true);
    page->SetRowBadge(9, true);  // no such row: ignored
    EXPECT_TRUE(badgeOf(1));
    // Clicks at indexes 1 and 2 clear the badges of ids 1 and 2.
    ClickRow(*page, 1);  // "玩赚生活": shows the sign-on page and clears its badge
    ClickRow(*page, 2);  // "我的消息"
    EXPECT_FALSE(badgeOf(1));
    EXPECT_FALSE(badgeOf(2));
    page->SetRowBadge(1, true);
    // Setting false after true removes the badge again.
    page->SetRowBadge(1, false);
    EXPECT_FALSE(badgeOf(1));
}

TEST_F(AccountPageTest, CentreWithoutMessageSwitchesShowsNoBadge)
{
    // With all three message switches off, the row with id 2 is left out and no row carries a
    // badge.
    gValue.pc_sys_notice = gValue.pc_discount = gValue.pc_push = "0";
    auto page = MakePage<SNAccountCenter>();
    for (const TCenterRow& r : page->Rows()) {
        EXPECT_NE(r.id, 2);
        EXPECT_EQ(r.badge, nullptr) << r.id;
    }
}

// ---------------------------------------------------------------- account page

TEST_F(AccountPageTest, AccountShowAsksForTheBalanceAndPassesItToTheMainPanel)
{
    ASSERT_TRUE(UseDouble());
    gValue.mMobile.Set("13800000001");
    gValue.mCredits.Set(320);
    auto page = MakePage<SNAccount>();
    Show(*page);
    // WaitPanel waits for the panel's first message: the balance task's result, named "Balance",
    // with result 0.
    ASSERT_TRUE(WaitPanel(1));
    EXPECT_EQ(m_panel.got[0], (std::pair<UINT, std::string>{WM_TASK_RESULT, "Balance"}));
    EXPECT_EQ(m_panel.results[0], 0);
    // One show sends exactly one wallet request.
    EXPECT_EQ(Requests("/user/wallet").size(), 1u);
    // The account id and the balance come from the double's answer; credits and the mobile come
    // from gValue.
    EXPECT_EQ(page->Control(SNAccount::kAccountId).GetWindowText(), "TARVO账号:1001");
    EXPECT_EQ(page->Control(SNAccount::kBalance).GetWindowText(), "账户余额:12.50元");
    EXPECT_EQ(page->Control(SNAccount::kCredits).GetWindowText(), "账户积分:320分");
    EXPECT_EQ(page->Control(SNAccount::kCreditsLink).GetWindowText(), "花积分");
    EXPECT_EQ(page->Control(SNAccount::kMobile).GetWindowText(), "手机号:13800000001");
    EXPECT_EQ(page->Control(SNAccount::kBindMobile).GetWindowText(), "改绑");
    EXPECT_EQ(page->Control(SNAccount::kVip).GetWindowText(), "VIP");  // the double's VIP period
    // A successful show opens no message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountPageTest, AccountFailedBalanceStillRefreshesAndTellsThePanelSuccess)
{
    ASSERT_TRUE(UseDouble());
    // The wallet request is refused with 500. The page still fills its controls from gValue
    // (balance "3.00") and passes result 0 to the panel.
    ASSERT_TRUE(Refuse("/user/wallet", 500));
    gValue.mBalance.Set("3.00");
    auto page = MakePage<SNAccount>();
    Show(*page);
    ASSERT_TRUE(WaitPanel(1));
    EXPECT_EQ(m_panel.results[0], 0);
    EXPECT_EQ(page->Control(SNAccount::kBalance).GetWindowText(), "账户余额:3.00元");
    // With no mobile set, the row offers the first binding and the button reads "绑定" instead of
    // "改绑".
    EXPECT_EQ(page->Control(SNAccount::kMobile).GetWindowText(), "手机号:首次绑定送0.6元");
    EXPECT_EQ(page->Control(SNAccount::kBindMobile).GetWindowText(), "绑定");
    EXPECT_EQ(page->Control(SNAccount::kVip).GetWindowText(), "非VIP");
    // With no credits set, the link reads "赚积分"; with 320 credits above it read "花积分".
    EXPECT_EQ(page->Control(SNAccount::kCreditsLink).GetWindowText(), "赚积分");
}

TEST_F(AccountPageTest, AccountButtonsShowPagesOpenLinksAndLogActions)
{
    auto page = MakePage<SNAccount>();
    struct Case {
        UINT id;
        int scene;          // -1: none
        const char* link;   // nullptr: none
        int actionItem;     // -1: no record
    };
    // Each case gives the button, the scene it should show, the link path it should open and the
    // item it logs under kind 3045.
    const Case cases[] = {
        {SNAccount::kBack, SCENE_ACCOUNTCENTER, nullptr, -1},
        {SNAccount::kRecharge, -1, "/paycenter", 3},
        {SNAccount::kVip, -1, "/paycenter", 1},
        {SNAccount::kCreditsLink, -1, "/ucenter/creditslogs.act", -1},
        {SNAccount::kBindMobile, SCENE_BINDMOBILE, nullptr, 2},
        {SNAccount::kBindEmail, SCENE_BINDEMAIL, nullptr, -1},
        {SNAccount::kBindQQ, SCENE_BINDQQ, nullptr, 9},
        {SNAccount::kBindSina, SCENE_BINDSINA, nullptr, -1},
        {SNAccount::kBindRenRen, SCENE_BINDRENREN, nullptr, -1},
        {SNAccount::kQQMember, SCENE_QQVIP, nullptr, -1},
    };
    for (const Case& c : cases) {
        // Cleared each round so that each case sees only its own effects.
        m_main.scenes.clear();
        opened.clear();
        Click(*page, c.id);
        EXPECT_EQ(m_main.scenes, c.scene < 0 ? std::vector<int>{} : std::vector<int>{c.scene}) << c.id;
        if (c.link) {
            ASSERT_EQ(opened.size(), 1u) << c.id;
            // rfind with position 0 checks that the opened address starts with the web base plus
            // the case's path.
            EXPECT_EQ(opened[0].rfind("http://web.test" + std::string(c.link), 0), 0u) << opened[0];
        } else {
            EXPECT_TRUE(opened.empty()) << c.id;
        }
        const auto actions = Actions();
        if (c.actionItem < 0)
            EXPECT_TRUE(actions.empty()) << c.id;
        else
            EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{3045, c.actionItem}})) << c.id;
    }
    // An edit's change notice in the command range is not a click.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(SNAccount::kBack, EN_CHANGE), 0);
    // The scenes still hold only the last case's SCENE_QQVIP, so the change notice showed nothing.
    EXPECT_EQ(m_main.scenes, std::vector<int>{SCENE_QQVIP});
}

// Clicks settings row index i at the row-relative point (x, y).
void ClickSetting(SNAccount& page, int index, int x = 100, int y = 20)
{
    // Same mechanism as ClickRow, but through the settings list, with a point inside the row.
    page.List().m_nHoverIndex = index;
    page.SendMessage(WM_LBUTTONDOWN, SNAccount::kList, MAKELPARAM(x, y));
}

TEST_F(AccountPageTest, AccountSettingsRowsActByIdAndIgnoreClicksOutsideTheRow)
{
    // With pc_show_num off, the caller-ID row (id 0) is left out, leaving four rows.
    gValue.pc_show_num = "0";  // rows are now 1, 2, 3, 4
    auto page = MakePage<SNAccount>();
    ASSERT_EQ(page->Rows().size(), 4u);
    EXPECT_EQ(page->Rows()[0].text, "修改密码");
    ClickSetting(*page, 0);
    ClickSetting(*page, 1);
    ClickSetting(*page, 2);
    ClickSetting(*page, 3);
    // Rows 0 and 1 ask the main window for pages 3022 and 3021, row 2 shows the e-mail binding
    // scene, and row 3 opens the QQ pop-up. Only the first two log actions (items 6 and 7).
    EXPECT_EQ(m_main.pages, (std::vector<int>{3022, 3021}));
    EXPECT_EQ(m_main.scenes, std::vector<int>{SCENE_BINDEMAIL});
    ASSERT_EQ(qqPopups.size(), 1u);
    // The pop-up address carries the invitation values, the client values, the uid and the session
    // key.
    EXPECT_EQ(qqPopups[0],
              "http://web.test/qqlogin.html?invitedby=ib&invitedflag=if&psystem=mini&cversion=1.0.0&uid=1001&sessionkey=SK-secret");
    EXPECT_EQ(Actions(), (std::vector<std::pair<int, int>>{{3045, 6}, {3045, 7}}));
    // The session key of the pop-up address never reaches the log.
    EXPECT_EQ(LogText().find("SK-secret"), std::string::npos);

    // Of the points tried, only (100, 20) on a real row acts. x 318, y 44 and x -1 fall outside
    // the row, and index 4 is past the last one; so the page count stays at two.
    ClickSetting(*page, 0, 318, 20);
    ClickSetting(*page, 0, 100, 44);
    ClickSetting(*page, 0, -1, 20);
    ClickSetting(*page, 4);
    EXPECT_EQ(m_main.pages.size(), 2u);
}

TEST_F(AccountPageTest, CallerIdWithoutMobileOffersTheBindingAndStartsNothing)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNAccount>();
    // With no mobile, the caller-ID row asks a yes/no box (mode 4). The answer given before
    // m_yesNo is set to IDNO opens the mobile binding page.
    ClickSetting(*page, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 4);
    EXPECT_EQ(boxes[0].text, "开通来显需要先绑定手机号码\r\n\n\n是否立即绑定？");
    EXPECT_EQ(m_main.pages, std::vector<int>{SCENE_BINDMOBILE});
    m_yesNo = IDNO;
    ClickSetting(*page, 0);
    EXPECT_EQ(m_main.pages.size(), 1u);
    guitest::PumpFor(200);
    // PumpFor lets any queued task run first; neither answer sent a show_num request.
    EXPECT_EQ(Requests("/user/show_num").size(), 0u);
}

TEST_F(AccountPageTest, CallerIdSwitchesOnAndOffThroughTheService)
{
    ASSERT_TRUE(UseDouble());
    gValue.mMobile.Set("13800000001");
    // With fee "0" the question below names 6 yuan; in the refusal test, fee "2" makes it name 2.
    gValue.mShowNumFee.Set("0");
    auto page = MakePage<SNAccount>();
    ASSERT_EQ(page->Rows()[0].id, 0);
    // The switched-off picture is kept to compare with after switching off again.
    const auto off = page->Rows()[0].picture;

    // On: asked with the 6-yuan text, then "OpenShowNum", then the balance again.
    ClickSetting(*page, 0);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[0].text, "每月首次开通来电显示将扣除6元TARVO话费");
    EXPECT_EQ(boxes[1].text, "开启显号成功!");
    EXPECT_EQ(gValue.mShowNumStatus.Get(), "true");
    // Switched on, the row shows picture 291.
    EXPECT_EQ(page->Rows()[0].picture, PngResourcePicture(291));
    ASSERT_TRUE(WaitPanel(1));  // the balance asked after switching on
    Json::Value recs = Requests("/user/show_num");
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["data"]["operate"].asString(), "open");
    EXPECT_EQ(Actions(), (std::vector<std::pair<int, int>>{{3045, 5}}));

    // Off.
    ClickSetting(*page, 0);
    ASSERT_TRUE(WaitBoxes(4));
    EXPECT_EQ(boxes[2].text, "关闭此服务后，对方在收到您的呼叫请求时将不会显示您绑定的手机号码。确定要关闭此项功能吗？");
    EXPECT_EQ(boxes[3].text, "关闭显号成功!");
    EXPECT_EQ(gValue.mShowNumStatus.Get(), "false");
    // Switching off restores the first picture and sends operate "stop".
    EXPECT_EQ(page->Rows()[0].picture, off);
    EXPECT_EQ(Requests("/user/show_num")[1]["data"]["operate"].asString(), "stop");

    // Answering No starts nothing.
    m_yesNo = IDNO;
    ClickSetting(*page, 0);
    guitest::PumpFor(200);
    // Still two requests: the No answer started nothing.
    EXPECT_EQ(Requests("/user/show_num").size(), 2u);
}

// The caller-ID questions wait for the user: answered Yes after a sign-out
// ended the session they were asked in, they start nothing for the account
// that left.
TEST_F(AccountPageTest, ACallerIdQuestionAnsweredAfterTheSignOutStartsNothing)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNAccount>();
    for (const char* mobile : {"13800000001", ""}) {
        // With a mobile, the box asks about switching on; without one, it offers the binding
        // first.
        SCOPED_TRACE(*mobile ? "switch on" : "bind a mobile first");
        gValue.mMobile.Set(mobile);
        BeginTaskSession();
        // The hook ends the session while the box is up and then answers Yes. The test expects no
        // page and no request to follow for the ended session.
        UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
            boxes.push_back({mode, text});
            EndTaskSession(); // the sign-out came while the box was up
            return IDYES;
        };
        ClickSetting(*page, 0);
        guitest::PumpFor(300);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(m_main.pages.empty());
        EXPECT_EQ(Requests("/user/show_num").size(), 0u);
        boxes.clear();
    }
}

TEST_F(AccountPageTest, CallerIdRefusalsShowTheReasonOrOfferTheRecharge)
{
    ASSERT_TRUE(UseDouble());
    gValue.mMobile.Set("13800000001");
    gValue.mShowNumFee.Set("2");
    auto page = MakePage<SNAccount>();
    const auto before = page->Rows()[0].picture;

    // Refusal code 211 makes the page offer a recharge in a yes/no box (mode 4), and the answer
    // opens the pay centre. Code 7 below shows the service's own message in a plain box (mode 0).
    ASSERT_TRUE(Refuse("/user/show_num", 211, "low balance"));
    ClickSetting(*page, 0);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[0].text, "每月首次开通来电显示将扣除2元TARVO话费");
    EXPECT_EQ(boxes[1].mode, 4);
    EXPECT_EQ(boxes[1].text, "开启显号失败!\r\n您的余额不足2元,是否立即充值?");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/paycenter"), std::string::npos);

    ASSERT_TRUE(Refuse("/user/show_num", 7, "service closed"));
    ClickSetting(*page, 0);
    ASSERT_TRUE(WaitBoxes(4));
    EXPECT_EQ(boxes[3].mode, 0);
    EXPECT_EQ(boxes[3].text, "service closed");
    // A failed switch-on leaves the row picture and the stored status as they were.
    EXPECT_EQ(page->Rows()[0].picture, before);
    EXPECT_EQ(gValue.mShowNumStatus.Get(), "false");
}

TEST_F(AccountPageTest, AccountSwitchesHideControlsForGood)
{
    // The brand switches hide binding to other accounts and the VIP control; mIsQQVip 1 makes the
    // QQ member button visible.
    gValue.pc_account_bind_other = "0";
    gValue.pc_vip = "0";
    gValue.mIsQQVip = 1;
    auto page = MakePage<SNAccount>();
    Show(*page);
    auto visible = [&](UINT id) { return page->Control(id).IsWindowVisible() != 0; };
    EXPECT_TRUE(visible(SNAccount::kQQMember));
    EXPECT_FALSE(visible(SNAccount::kBindQQ));
    EXPECT_FALSE(visible(SNAccount::kBindSina));
    EXPECT_FALSE(visible(SNAccount::kBindRenRen));
    EXPECT_FALSE(visible(SNAccount::kVip));
    EXPECT_TRUE(visible(SNAccount::kBindEmail));
    // The main window's "CheckQQVIP" answer alone does not bring back a
    // bind button the brand hides.
    gValue.mIsQQVip = 0;
    // After mIsQQVip drops to 0, the member button hides, but the QQ bind button stays hidden
    // because the switch is off.
    page->UpdateQQVIP();
    EXPECT_FALSE(visible(SNAccount::kBindQQ));
    EXPECT_FALSE(visible(SNAccount::kQQMember));
    // The update also sends one message to the main panel.
    ASSERT_TRUE(WaitPanel(1));
}

// ---------------------------------------------------------------- mobile binding

TEST_F(AccountPageTest, BindMobileChecksInputBeforeAnyRequest)
{
    ASSERT_TRUE(UseDouble());
    gValue.mMobile.Set("13800000001");
    auto page = MakePage<SNBindMobile>();
    Show(*page);
    // With a mobile bound, the page shows the change title and the current number.
    EXPECT_EQ(page->Title().GetWindowText(), "改绑手机");
    EXPECT_EQ(page->CurrentEdit().GetWindowText(), "13800000001");

    // Binding before a code was asked for, even with both edits filled.
    page->NumberEdit().SetWindowText("13800000009");
    page->CodeEdit().SetWindowText("1234");
    Click(*page, SNBindMobile::kBind);
    struct Case {
        const char* number;
        const char* message;
    };
    const Case cases[] = {
        {"13800000001", "手机号相同!"},
        {" 13800000001 ", "手机号相同!"},
        {"1380000", "请填写正确的手机号!"},
        {"", "请填写正确的手机号!"},
    };
    for (const Case& c : cases) {
        page->NumberEdit().SetWindowText(c.number);
        Click(*page, SNBindMobile::kRequest);
        // No failed check stores a pending number.
        EXPECT_TRUE(gValue.mBindMobile.empty()) << c.number;
    }
    // One box for the early bind plus one per case, all shown without a request.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, "请先填写手机号, 获取验证码!");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(boxes[i + 1].text, cases[i].message) << cases[i].number;
    guitest::PumpFor(200);
    EXPECT_EQ(Requests("/user/bind_req").size(), 0u);
    EXPECT_EQ(Requests("/user/bind_submit").size(), 0u);
}

TEST_F(AccountPageTest, BindMobileTwoStepsWithAWrongCodeFirst)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNBindMobile>();
    Show(*page);
    EXPECT_EQ(page->Title().GetWindowText(), "绑定手机");
    // With no mobile, the page shows the binding title and hides the current-number edit.
    EXPECT_FALSE(page->CurrentEdit().IsWindowVisible());

    page->NumberEdit().SetWindowText("  13800000009 ");
    Click(*page, SNBindMobile::kRequest);
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(boxes[0].text, "短信已发送, 请耐心等待...");
    Json::Value req = Requests("/user/bind_req");
    ASSERT_EQ(req.size(), 1u);
    // The number was sent trimmed of its spaces.
    EXPECT_EQ(req[0]["data"]["new_phone"].asString(), "13800000009");

    // No code typed.
    Click(*page, SNBindMobile::kBind);
    // A missing code is caught at once, with no request, so no wait is needed.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "请填入验证码!");

    // A wrong code: the reason, the code forgotten, the number still pending.
    page->CodeEdit().SetWindowText("9999");
    Click(*page, SNBindMobile::kBind);
    ASSERT_TRUE(WaitBoxes(3));
    EXPECT_EQ(boxes[2].text, "验证码错误");
    // A wrong code clears the stored code but keeps the pending number, so the next try needs no
    // new code request.
    EXPECT_TRUE(gValue.mBindCode.empty());
    EXPECT_EQ(gValue.mBindMobile, "13800000009");
    EXPECT_TRUE(m_panel.got.empty());

    // The right code, without asking for another one.
    page->CodeEdit().SetWindowText(" 1234 ");
    // The code is trimmed too: the request carries "1234".
    Click(*page, SNBindMobile::kBind);
    ASSERT_TRUE(WaitBoxes(4));
    EXPECT_EQ(boxes[3].text, "绑定手机成功!");
    EXPECT_EQ(m_main.scenes, std::vector<int>{SCENE_ACCOUNTCENTER});
    ASSERT_TRUE(WaitPanel(1));
    // Success tells the panel WM_ACCOUNT_CHANGED, shows the account centre and stores the new
    // mobile.
    EXPECT_EQ(m_panel.got[0].first, WM_ACCOUNT_CHANGED);
    EXPECT_EQ(gValue.mMobile.Get(), "13800000009");
    Json::Value sub = Requests("/user/bind_submit");
    // Two submits, the wrong code and then the right one, but only one code request.
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub[1]["data"]["new_phone"].asString(), "13800000009");
    EXPECT_EQ(sub[1]["data"]["code"].asString(), "1234");
    EXPECT_EQ(Requests("/user/bind_req").size(), 1u);

    // Showing the page again empties the edits.
    Show(*page);
    EXPECT_EQ(page->NumberEdit().GetWindowText(), "");
    EXPECT_EQ(page->CodeEdit().GetWindowText(), "");
    Click(*page, SNBindMobile::kBack);
    EXPECT_EQ(m_main.scenes.back(), SCENE_ACCOUNT);
}

// A binding's success box answered after a sign-out made under it (the SIP
// server's refusal, the tray's account switch): nothing of the ended session
// comes up, no page, no panel refresh, no gift question.
TEST_F(AccountPageTest, ABindingsSuccessBoxAnsweredAfterTheSignOutOpensNothing)
{
    ASSERT_TRUE(UseDouble());
    const std::vector<std::string> successes = {"绑定手机成功!", "发送绑定邮件成功,\n请到邮箱中激活"};
    // The hook ends the session whenever a success box comes up. Whatever the page does after the
    // box returns then meets an ended session.
    UIMsgbox::TestAnswer() = [&](int mode, const std::string& text) {
        boxes.push_back({mode, text});
        if (std::find(successes.begin(), successes.end(), text) != successes.end())
            EndTaskSession(); // the sign-out came while the box was up
        return IDOK;
    };
    // Each page gets a session of its own, since the hook ended the one before.
    BeginTaskSession();
    auto mobile = MakePage<SNBindMobile>();
    Show(*mobile);
    mobile->NumberEdit().SetWindowText("13800000009");
    Click(*mobile, SNBindMobile::kRequest);
    ASSERT_TRUE(WaitBoxes(1));
    mobile->CodeEdit().SetWindowText("1234");
    Click(*mobile, SNBindMobile::kBind);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[1].text, successes[0]);

    BeginTaskSession();
    auto email = MakePage<SNBindEmail>();
    Show(*email);
    email->AddressEdit().SetWindowText("new@tarvo.test");
    Click(*email, SNBindEmail::kBind);
    ASSERT_TRUE(WaitBoxes(3));
    EXPECT_EQ(boxes[2].text, successes[1]);

    guitest::PumpFor(300);
    EXPECT_TRUE(m_main.scenes.empty());
    EXPECT_TRUE(m_panel.got.empty());
    // No gift question followed: /active_money/status was never asked.
    EXPECT_EQ(Requests("/active_money/status").size(), 0u);
}

TEST_F(AccountPageTest, BindMobileRefusedCodeRequestForgetsTheNumber)
{
    ASSERT_TRUE(UseDouble());
    // The refusal's reason is shown and the pending number forgotten, so the later bind asks for a
    // code request first.
    ASSERT_TRUE(Refuse("/user/bind_req", 1004, "wrong password"));
    auto page = MakePage<SNBindMobile>();
    Show(*page);
    page->NumberEdit().SetWindowText("13800000009");
    Click(*page, SNBindMobile::kRequest);
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(boxes[0].text, "wrong password");
    EXPECT_TRUE(gValue.mBindMobile.empty());
    page->CodeEdit().SetWindowText("1234");
    Click(*page, SNBindMobile::kBind);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "请先填写手机号, 获取验证码!");
}

// ---------------------------------------------------------------- e-mail binding

TEST_F(AccountPageTest, BindEmailWithAnAddressBoundOnlySaysSo)
{
    gValue.mEmail.Set("demo@tarvo.test");
    auto page = MakePage<SNBindEmail>();
    Show(*page);
    // With an e-mail bound, only the remark shows; the address edit and the bind button stay
    // hidden.
    EXPECT_TRUE(page->RemarkEdit().IsWindowVisible());
    EXPECT_FALSE(page->AddressEdit().IsWindowVisible());
    EXPECT_FALSE(page->BindButton().IsWindowVisible());
    EXPECT_NE(page->RemarkEdit().GetWindowText().find("您已绑定到邮箱demo@tarvo.test。"), std::string::npos);
}

TEST_F(AccountPageTest, BindEmailSendsTheTrimmedAddressAndHandlesTheAnswer)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNBindEmail>();
    Show(*page);
    EXPECT_FALSE(page->RemarkEdit().IsWindowVisible());
    EXPECT_TRUE(page->AddressEdit().IsWindowVisible());

    // The address is checked locally, and a bad one stores nothing pending.
    page->AddressEdit().SetWindowText("not-an-address");
    Click(*page, SNBindEmail::kBind);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "请先输入正确的邮箱地址!");
    EXPECT_TRUE(gValue.mBindEmail.empty());

    page->AddressEdit().SetWindowText(" new@tarvo.test ");
    Click(*page, SNBindEmail::kBind);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[1].text, "发送绑定邮件成功,\n请到邮箱中激活");
    EXPECT_EQ(m_main.scenes, std::vector<int>{SCENE_ACCOUNTCENTER});
    Json::Value req = Requests("/user/email_bind");
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0]["data"]["email"].asString(), "new@tarvo.test");
    // Success does not set mEmail.
    EXPECT_TRUE(gValue.mEmail.Get().empty());  // bound only once activated

    // A refusal shows the service's reason, clears the pending address and shows no new scene.
    ASSERT_TRUE(Refuse("/user/email_bind", 9, "address taken"));
    Click(*page, SNBindEmail::kBind);
    ASSERT_TRUE(WaitBoxes(3));
    EXPECT_EQ(boxes[2].text, "address taken");
    EXPECT_TRUE(gValue.mBindEmail.empty());
    EXPECT_EQ(m_main.scenes.size(), 1u);
}

// ---------------------------------------------------------------- password change

TEST_F(AccountPageTest, PasswordLocalChecksSendNothing)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNPassword>();
    Show(*page);
    struct Case {
        const char* oldText;
        const char* newText;
        const char* confirm;
        const char* message;
    };
    // One case per check, in the order they are tried: all empty, an old password that differs
    // from the stored "tarvo123", a new one outside 6 to 16 characters, and a mismatched
    // confirmation.
    const Case cases[] = {
        {"", "", "", "密码不能为空!"},
        {"", "abcdef", "abcdef", "旧密码错误!"},
        {"tarvo123", "abcde", "abcde", "新密码长度需要6~16位!"},
        {"tarvo123", "abcdef", "abcdeX", "两次输入的密码不一致!"},
    };
    for (const Case& c : cases) {
        page->OldEdit().SetWindowText(c.oldText);
        page->NewEdit().SetWindowText(c.newText);
        page->ConfirmEdit().SetWindowText(c.confirm);
        Click(*page, SNPassword::kChange);
    }
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(boxes[i].text, cases[i].message) << i;
    // The edits keep what was typed after a failed check.
    EXPECT_EQ(page->NewEdit().GetWindowText(), "abcdef");
    guitest::PumpFor(200);
    EXPECT_EQ(Requests("/user/change_pwd").size(), 0u);
    // No check sent a request or signed anyone out.
    EXPECT_TRUE(m_main.logouts.empty());
}

TEST_F(AccountPageTest, PasswordChangedByEnterSignsOutAndStaysOutOfTheLog)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNPassword>();
    Show(*page);
    // All three edits mask what is typed.
    EXPECT_EQ(page->OldEdit().GetStyle() & ES_PASSWORD, static_cast<DWORD>(ES_PASSWORD));
    EXPECT_EQ(page->NewEdit().GetStyle() & ES_PASSWORD, static_cast<DWORD>(ES_PASSWORD));
    EXPECT_EQ(page->ConfirmEdit().GetStyle() & ES_PASSWORD, static_cast<DWORD>(ES_PASSWORD));
    page->OldEdit().SetWindowText("tarvo123");
    page->NewEdit().SetWindowText("Newpass77");
    page->ConfirmEdit().SetWindowText("Newpass77");
    // An IDOK command, as Enter sends it, starts the change like the button.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);  // Enter
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(boxes[0].text, "修改密码成功!\r\n请重新登录");
    // Success signs the user out, with true passed to the main window.
    EXPECT_EQ(m_main.logouts, std::vector<bool>{true});
    ASSERT_EQ(Requests("/user/change_pwd").size(), 1u);
    EXPECT_EQ(Requests("/user/change_pwd")[0]["outcome"].asString(), "ok");

    // Back to the demo password, signed as the service now knows the account.
    gValue.mPassword = "Newpass77";
    // gValue is brought in line with the password the double now holds before changing it back.
    gValue.mPasswordMd5 = Md5Hex("Newpass77");
    page->OldEdit().SetWindowText("Newpass77");
    page->NewEdit().SetWindowText("tarvo123");
    page->ConfirmEdit().SetWindowText("tarvo123");
    Click(*page, SNPassword::kChange);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[1].text, "修改密码成功!\r\n请重新登录");

    const std::string log = LogText();
    // Neither password reaches the log.
    EXPECT_EQ(log.find("Newpass77"), std::string::npos);
    EXPECT_EQ(log.find("tarvo123"), std::string::npos);
}

TEST_F(AccountPageTest, PasswordRefusedKeepsTheUserSignedIn)
{
    ASSERT_TRUE(UseDouble());
    // A refusal shows the service's reason and signs nobody out.
    ASSERT_TRUE(Refuse("/user/change_pwd", 1004, "old password wrong"));
    auto page = MakePage<SNPassword>();
    Show(*page);
    page->OldEdit().SetWindowText("tarvo123");
    page->NewEdit().SetWindowText("abcdef");
    page->ConfirmEdit().SetWindowText("abcdef");
    Click(*page, SNPassword::kChange);
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(boxes[0].text, "old password wrong");
    EXPECT_TRUE(m_main.logouts.empty());
    Click(*page, SNPassword::kBack);
    EXPECT_EQ(m_main.scenes, std::vector<int>{SCENE_ACCOUNT});
}

TEST_F(AccountPageTest, PasswordChangeWithoutAReadableAnswerSaysSoAndSignsOut)
{
    ASSERT_TRUE(UseDouble());
    auto page = MakePage<SNPassword>();
    Show(*page);
    // The service changes the password; its answer breaks off on the way.
    Json::Value faults;
    // cut_body breaks off the answer for the next request only (count 1).
    faults["api_faults"]["/user/change_pwd"]["mode"] = "cut_body";
    faults["api_faults"]["/user/change_pwd"]["count"] = 1;
    ASSERT_FALSE(accttest::gDouble->Control("POST", "/knobs", faults).isNull());
    page->OldEdit().SetWindowText("tarvo123");
    page->NewEdit().SetWindowText("Newpass88");
    page->ConfirmEdit().SetWindowText("Newpass88");
    Click(*page, SNPassword::kChange);
    ASSERT_TRUE(WaitBoxes(1));
    // A broken-off answer is told as a possible change, and the user is still signed out.
    EXPECT_EQ(boxes[0].text, "未收到服务器的确认,\r\n密码可能已经修改!\r\n请重新登录");
    EXPECT_EQ(m_main.logouts, std::vector<bool>{true});
    ASSERT_EQ(Requests("/user/change_pwd").size(), 1u);

    // Back to the demo password; then a refusal that gives no reason.
    gValue.mPassword = "Newpass88";
    gValue.mPasswordMd5 = Md5Hex("Newpass88");
    page->OldEdit().SetWindowText("Newpass88");
    page->NewEdit().SetWindowText("tarvo123");
    page->ConfirmEdit().SetWindowText("tarvo123");
    Click(*page, SNPassword::kChange);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[1].text, "修改密码成功!\r\n请重新登录");
    // Back to the demo password before the refusal below.
    gValue.mPassword = "tarvo123";
    gValue.mPasswordMd5 = Md5Hex("tarvo123");
    // The entry is replaced by an empty object so cut_body and its count do not linger beside the
    // new mode.
    faults["api_faults"]["/user/change_pwd"] = Json::Value(Json::objectValue);
    faults["api_faults"]["/user/change_pwd"]["mode"] = "code";
    faults["api_faults"]["/user/change_pwd"]["code"] = 7;
    ASSERT_FALSE(accttest::gDouble->Control("POST", "/knobs", faults).isNull());
    page->OldEdit().SetWindowText("tarvo123");
    page->NewEdit().SetWindowText("abcdef");
    page->ConfirmEdit().SetWindowText("abcdef");
    Click(*page, SNPassword::kChange);
    ASSERT_TRUE(WaitBoxes(3));
    EXPECT_EQ(boxes[2].text, "修改密码失败,请稍后再试!");
    // Two sign-outs from the two changes above; the refusal with code 7 added none.
    EXPECT_EQ(m_main.logouts.size(), 2u); // the refusal signed nobody out
}

TEST_F(AccountPageTest, PasswordPrefilledOnceAfterAGeneratedPasswordSignIn)
{
    auto page = MakePage<SNPassword>();
    // The flag makes the next show fill in the stored password once and clear itself; the second
    // show leaves the edit empty.
    gValue.mPrefillOldPassword = 1;
    Show(*page);
    EXPECT_EQ(page->OldEdit().GetWindowText(), "tarvo123");
    EXPECT_EQ(gValue.mPrefillOldPassword, 0);
    Show(*page);
    EXPECT_EQ(page->OldEdit().GetWindowText(), "");
}

} // namespace

// The service carries the request out and its answer never comes whole: each
// page says that it may have been done, asks nothing twice, and forgets
// nothing that the next step needs.
TEST_F(AccountPageTest, AnswersLostOnTheWayAreToldAsPossiblyDone)
{
    ASSERT_TRUE(UseDouble());
    // lose sets a one-time fault on path and reports whether the double took it.
    auto lose = [](const char* path, const char* mode) {
        Json::Value faults;
        faults["api_faults"][path]["mode"] = mode;
        faults["api_faults"][path]["count"] = 1;
        return !accttest::gDouble->Control("POST", "/knobs", faults).isNull();
    };

    auto mobile = MakePage<SNBindMobile>();
    Show(*mobile);
    ASSERT_TRUE(lose("/user/bind_req", "cut_body"));
    mobile->NumberEdit().SetWindowText("13800000009");
    Click(*mobile, SNBindMobile::kRequest);
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(boxes[0].text, "未收到服务器的确认,\r\n短信可能已经发送,\r\n请耐心等待...");
    // A lost answer to the code request keeps the number pending.
    EXPECT_EQ(gValue.mBindMobile, "13800000009") << "the code may come for this number";
    ASSERT_TRUE(lose("/user/bind_submit", "close_before_head"));
    mobile->CodeEdit().SetWindowText("1234");
    Click(*mobile, SNBindMobile::kBind);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[1].text, "未收到服务器的确认,\r\n手机可能已经绑定,\r\n请重新登录后查看");
    // Each lost request was sent once and not repeated.
    EXPECT_EQ(Requests("/user/bind_req").size(), 1u);
    EXPECT_EQ(Requests("/user/bind_submit").size(), 1u);

    auto email = MakePage<SNBindEmail>();
    Show(*email);
    ASSERT_TRUE(lose("/user/email_bind", "cut_body"));
    email->AddressEdit().SetWindowText("new@tarvo.test");
    Click(*email, SNBindEmail::kBind);
    ASSERT_TRUE(WaitBoxes(3));
    EXPECT_EQ(boxes[2].text, "未收到服务器的确认,\r\n绑定邮件可能已经发送,\r\n请到邮箱中查看");
    EXPECT_EQ(Requests("/user/email_bind").size(), 1u);

    gValue.mMobile.Set("13800000001");
    gValue.mShowNumFee.Set("0");
    auto account = MakePage<SNAccount>();
    // Counted first, since earlier steps may already have sent show_num requests.
    const size_t shows = Requests("/user/show_num").size();
    ASSERT_TRUE(lose("/user/show_num", "close_before_head"));
    ClickSetting(*account, 0);
    ASSERT_TRUE(WaitBoxes(5));
    EXPECT_EQ(boxes[3].text, "每月首次开通来电显示将扣除6元TARVO话费");
    EXPECT_EQ(boxes[4].text, "未收到服务器的确认,\r\n显号可能已经开启,\r\n请稍后查看显号状态");
    EXPECT_EQ(Requests("/user/show_num").size(), shows + 1);
    EXPECT_EQ(gValue.mShowNumStatus.Get(), "false") << "nothing said where it stands";
    // The outcome is unknown, so the page marks the state unsure and leaves the stored status at
    // "false".
    EXPECT_TRUE(account->ShowNumUnsure());

    // Shown again, the page asks where the caller-ID display stands, and its
    // row follows the answer: the service had switched it on. Once known,
    // a further show asks no more.
    Show(*account);
    // Shown while unsure, the page asks with operate "search"; PumpUntil waits up to 10000 ms for
    // the flag to clear.
    ASSERT_TRUE(guitest::PumpUntil([&] { return !account->ShowNumUnsure(); }, 10000));
    EXPECT_EQ(gValue.mShowNumStatus.Get(), "true");
    EXPECT_EQ(account->Rows()[0].picture, PngResourcePicture(291));
    Json::Value asked = Requests("/user/show_num");
    ASSERT_EQ(asked.size(), shows + 2);
    EXPECT_EQ(asked[asked.size() - 1]["data"]["operate"].asString(), "search");
    Show(*account);
    guitest::PumpFor(200);
    // Once the state is known, another show sends no request.
    EXPECT_EQ(Requests("/user/show_num").size(), shows + 2);
}

// A failure without the service's reason is told in words, never as an empty
// box: a refusal with only its code, and a service that cannot be reached.
TEST_F(AccountPageTest, FailuresWithoutAReasonAreToldInWords)
{
    ASSERT_TRUE(UseDouble());
    Json::Value faults;
    faults["api_faults"]["/user/email_bind"]["mode"] = "code";
    faults["api_faults"]["/user/email_bind"]["code"] = 17;
    faults["api_faults"]["/user/email_bind"]["count"] = 1;
    ASSERT_FALSE(accttest::gDouble->Control("POST", "/knobs", faults).isNull());
    auto email = MakePage<SNBindEmail>();
    Show(*email);
    email->AddressEdit().SetWindowText("new@tarvo.test");
    Click(*email, SNBindEmail::kBind);
    ASSERT_TRUE(WaitBoxes(1));
    // A refusal with only its code is shown with that code, here 17.
    EXPECT_EQ(boxes[0].text, "操作失败(错误码17),\r\n请稍后再试!");

    // Unreadable: the service answered, but not with JSON. The password is
    // what it was: the user stays signed in and reads why.
    faults = Json::Value();
    faults["api_faults"]["/user/change_pwd"]["mode"] = "not_json";
    faults["api_faults"]["/user/change_pwd"]["count"] = 1;
    ASSERT_FALSE(accttest::gDouble->Control("POST", "/knobs", faults).isNull());
    auto password = MakePage<SNPassword>();
    Show(*password);
    password->OldEdit().SetWindowText("tarvo123");
    password->NewEdit().SetWindowText("abcdef");
    password->ConfirmEdit().SetWindowText("abcdef");
    Click(*password, SNPassword::kChange);
    ASSERT_TRUE(WaitBoxes(2));
    EXPECT_EQ(boxes[1].text, "修改密码失败!\r\n服务器的回应无法识别,\r\n请稍后再试!");
    // An unreadable answer to the password change signs nobody out.
    EXPECT_TRUE(m_main.logouts.empty());
}
