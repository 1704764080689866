// The binding, QQ membership, sign-on, message, more and feedback pages on a
// display (Xvfb in CI), made as children of a recording main window: what
// their buttons, rows and task results ask of the main window, the message
// boxes they show, what they write to person.ini and the action log, the web
// pop-ups they open, and one page as it appears on the screen.
#include "tests/ui/account/MorePagesFixture.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Timers.h"
#include "ui/account/SNBindPage.h"
#include "ui/account/SNMessageCenter.h"
#include "ui/account/SNMoreDetail.h"
#include "ui/account/SNQQVIP.h"
#include "ui/account/SNSignOn.h"
#include "ui/account/UIIdeaBack.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/window/UIMainWiring.h"
#include "ui/framework/UIWeb.h"
#include "platform/ui/Image.h"

#include "platform/ui/MessageQueue.h"
#include "service/TaskResult.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

using namespace platform::ui;
using moretest::MorePagesTest;
using Trace = std::vector<std::string>;

namespace {

void AllSwitches(const char* value)
{
    for (std::string* sw : {&gValue.pc_sys_notice, &gValue.pc_discount, &gValue.pc_push,
                            &gValue.pc_account_info_datail, &gValue.pc_account_info_recharge_detail,
                            &gValue.pc_invite_friend, &gValue.pc_update, &gValue.pc_qq_service, &gValue.pc_sign,
                            &gValue.pc_share, &gValue.pc_info_pop})
        *sw = value;
}

template <class Page>
std::unique_ptr<Page> Make(CWnd& parent)
{
    auto page = std::make_unique<Page>();
    EXPECT_TRUE(page->Create(kDialogChildTemplate, &parent));
    return page;
}

void Command(CWnd& page, UINT id)
{
    page.SendMessage(WM_COMMAND, id, 0);
}

// A task's result as its worker posts it: with the answer's reason, and
// whether the answer was lost on the way.
void Result(CWnd& page, const char* task, LPARAM code, std::string reason = {}, bool lost = false)
{
    ::SendMessage(page.m_hWnd, WM_TASK_RESULT, 0, code,
                  MakeTaskResultPayload(TTaskOutcome {task, std::move(reason), lost}));
}

} // namespace

TEST_F(MorePagesTest, EveryBackButtonReturnsToItsPage)
{
    struct Row {
        std::unique_ptr<CWnd> page;
        UINT back;
        const char* expect;
    };
    Row rows[] = {
        {Make<SNBindQQ>(main), 10003, "ShowScene 3009"},
        {Make<SNBindSina>(main), 10000, "ShowScene 3009"},
        {Make<SNBindRenRen>(main), 10000, "ShowScene 3009"},
        {Make<SNQQVIP>(main), 10003, "ShowScene 3009"},
        {Make<SNSignOn>(main), 10001, "ShowScene 10019"},
        {Make<SNMessageCenter>(main), 10000, "ShowScene 10019"},
        {Make<SNMoreDetail>(main), 10001, "ShowScene 10019"},
        {Make<UIIdeaBack>(main), 10002, "ShowScene 10019"},
    };
    for (Row& r : rows) {
        Command(*r.page, r.back);
        EXPECT_EQ(Taken(), Trace {r.expect}) << r.back;
    }
}

TEST_F(MorePagesTest, MoreRowsPerformTheirPageActionsAndQuittingRecordsFirst)
{
    AllSwitches("1");
    gValue.mMiniSoftwareName = "Tarvo";
    auto page = Make<SNMoreDetail>(main);
    ASSERT_EQ(page->Rows().size(), 8u);
    const Trace expect[] = {
        {"OpenPage 3017", "record 3050 1"}, {"OpenPage 3024", "record 3050 2"}, {"OpenPage 3027", "record 3050 3"},
        {"OpenPage 3002", "record 3050 4"}, {"OpenPage 3030", "record 3050 5"}, {"OpenPage 3038", "record 3050 6"},
        {"OpenPage 3018"},                  {"record 3050 7", "OpenPage 3039"},
    };
    for (int k = 0; k < 8; ++k) {
        ClickRow(*page, page->List(), k);
        EXPECT_EQ(Taken(), expect[k]) << k;
    }
    // Outside the rows, and a click that the list did not forward, do nothing.
    ClickRow(*page, page->List(), 8);
    ClickRow(*page, page->List(), -1);
    page->List().m_nHoverIndex = 0;
    page->SendMessage(WM_LBUTTONDOWN, 1, 0);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(MorePagesTest, MoreRowsActOnTheRowIdNotItsPosition)
{
    AllSwitches("0");
    auto page = Make<SNMoreDetail>(main);
    ASSERT_EQ(page->Rows().size(), 3u);
    ClickRow(*page, page->List(), 1);
    EXPECT_EQ(Taken(), (Trace {"OpenPage 3030", "record 3050 5"}));
    ClickRow(*page, page->List(), 2);
    EXPECT_EQ(Taken(), (Trace {"record 3050 7", "OpenPage 3039"}));
}

TEST_F(MorePagesTest, MessageRowsOpenACopyOfTheCurrentMessageOrSayThereIsNone)
{
    AllSwitches("1");
    gValue.mSysNotice.Set(TPushMsg {});
    gValue.mPushMsg.Set(TPushMsg {});
    auto page = Make<SNMessageCenter>(main);
    ClickRow(*page, page->List(), 2);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(boxes, (decltype(boxes) {{0, "当前没有任务消息!"}}));
    boxes.clear();

    // What arrives after the page was built is what a click shows.
    gValue.mSysNotice.Update([](TPushMsg& n) { n.content = "系统维护"; });
    TPushMsg push;
    push.content = "新任务";
    push.kind = 3;
    gValue.mPushMsg.Set(push);
    for (int k = 0; k < 3; ++k)
        ClickRow(*page, page->List(), k);
    EXPECT_EQ(Taken(), (Trace {"OpenUIBubble", "record 3047 1", "OpenUIBubble", "record 3047 2", "OpenUIBubble",
                               "record 3047 3"}));
    ASSERT_EQ(main.bubbles.size(), 3u);
    EXPECT_EQ(main.bubbles[0].content, "系统维护");
    EXPECT_EQ(main.bubbles[1].content, "系统维护");
    EXPECT_EQ(main.bubbles[2].content, "新任务");
    EXPECT_TRUE(boxes.empty());

    gValue.pc_discount = "0";
    ClickRow(*page, page->List(), 1);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(boxes, (decltype(boxes) {{0, "当前没有最新优惠!"}}));
}

TEST_F(MorePagesTest, SignOnWithoutAMobileSendsNothingAndOffersTheBinding)
{
    AllSwitches("1");
    gValue.mMobile.Set({});
    auto page = Make<SNSignOn>(main);
    answer = IDNO;
    Command(*page, 10002);
    EXPECT_TRUE(Taken().empty());
    answer = IDYES;
    Command(*page, 10002);
    EXPECT_EQ(Taken(), Trace {"ShowScene 3014"});
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (std::pair<int, std::string> {4, "您尚未绑定手机号,绑定后每日签到赚取话费,现在去绑定"}));
}

TEST_F(MorePagesTest, SignOnAnswersSetTheDayAndTheBoxes)
{
    AllSwitches("1");
    gValue.mToday = 20261214;
    auto page = Make<SNSignOn>(main);
    int iconUpdates = 0;
    SNSignOn::UpdateSignOnIconHook() = [&] { ++iconUpdates; };
    auto day = [] {
        std::string d;
        zqperson_read("signon", d);
        return d;
    };

    // Refusals change no day.
    answer = IDYES;
    Result(*page, "checkinSignOn", 11);
    EXPECT_EQ(Taken(), Trace {"OpenPage 3014"});
    Result(*page, "checkinSignOn", 500, "服务繁忙");
    Result(*page, "Balance", 0, "not this page's");  // not this page's task
    // An answer lost on the way: the sign-on may have been counted.
    Result(*page, "checkinSignOn", 101, "", true);
    EXPECT_EQ(day(), "");
    EXPECT_FALSE(page->SignedShown());
    EXPECT_EQ(boxes, (decltype(boxes) {{4, "权限不足,请先绑定手机号码!现在去绑定"},
                                       {0, "服务繁忙"},
                                       {0, "未收到服务器的确认,\r\n可能已经签到,\r\n请稍后查看积分"}}));
    boxes.clear();

    // Already signed on today, with no day stored: today is recorded all the same.
    Result(*page, "checkinSignOn", 1);
    EXPECT_EQ(day(), "20261214");
    EXPECT_TRUE(page->SignedShown());
    EXPECT_EQ(boxes, (decltype(boxes) {{0, "您已签到"}}));
    EXPECT_TRUE(Taken().empty());
    boxes.clear();

    // Signed on now: balance, main panel, and the share pop-up on Yes.
    zqperson_write("signon", "1");
    Result(*page, "checkinSignOn", 0);
    EXPECT_EQ(day(), "20261214");
    EXPECT_EQ(Taken(), Trace {"QueryBalance"});
    EXPECT_EQ(iconUpdates, 1);
    EXPECT_EQ(boxes, (decltype(boxes) {{4, "恭喜您获得一分钟话费,分享给好友吧!"}}));
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].width, 250);
    EXPECT_EQ(specs[0].height, 158);
    EXPECT_EQ(specs[0].templateId, kDialogPopupTemplate);
    EXPECT_FALSE(specs[0].newsLayout);
    EXPECT_FALSE(specs[0].secondOption);
    EXPECT_NE(specs[0].address.find("/client/pcshare.htm?uid="), std::string::npos);
    ASSERT_NE(page->SharePopup(), nullptr);
    EXPECT_EQ(page->SharePopup()->GetWindowText(), "分享赚话费");

    // The pop-up exists: a second Yes opens no other.
    Result(*page, "checkinSignOn", 0);
    EXPECT_EQ(specs.size(), 1u);
    SNSignOn::UpdateSignOnIconHook() = {};
}

// The share pop-up as the program makes it: beside the main window where it
// belongs on the screen, and with a close button that the page does not
// cover and that closes it.
TEST_F(MorePagesTest, SignOnSharePopUpStandsBesideTheMainWindowAndCloses)
{
    AllSwitches("1");
    SetWebPopupMaker(MakeBubbleTemplatePopup);
    main.MoveWindow(140, 60, 320, 676);
    auto page = Make<SNSignOn>(main);
    Result(*page, "checkinSignOn", 0);
    auto* share = dynamic_cast<UIBubbleTemplate*>(page->SharePopup());
    ASSERT_NE(share, nullptr);
    RECT rc;
    share->GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 140 + 32);
    EXPECT_EQ(rc.top, 60 + 270);
    EXPECT_EQ(rc.right - rc.left, 250 + 6) << "the page's width and the frame";

    // Where the browser lies in the pop-up, as the toolkit places it.
    RECT close;
    share->m_btnClose.GetWindowRect(&close);
    POINT closeBottom {close.left, close.bottom};
    share->ScreenToClient(&closeBottom);
    ASSERT_NE(share->Web(), nullptr);
    ASSERT_NE(share->Web()->Browser(), nullptr);
    GtkWidget* browser = share->Web()->Browser()->Widget();
    int webTop = -1, webWidth = 0, webHeight = 0;
    gtk_container_child_get(GTK_CONTAINER(gtk_widget_get_parent(browser)), browser, "y", &webTop, nullptr);
    gtk_widget_get_size_request(browser, &webWidth, &webHeight);
    EXPECT_GE(webTop, closeBottom.y) << "the page lies below the close button";
    EXPECT_GE(webHeight, 158) << "and keeps its whole height";
    EXPECT_TRUE(share->m_btnClose.m_imgNormal && share->m_btnClose.m_imgNormal->Ok());

    share->SendMessage(WM_COMMAND, 10000, 0);
    guitest::PumpFor(50);
    EXPECT_EQ(page->SharePopup(), nullptr);
}

TEST_F(MorePagesTest, SignOnShareIsOffWhenItsSwitchIsOff)
{
    AllSwitches("1");
    gValue.pc_share = "0";
    auto page = Make<SNSignOn>(main);
    Result(*page, "checkinSignOn", 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(specs.empty());
    EXPECT_EQ(page->SharePopup(), nullptr);
}

TEST_F(MorePagesTest, SignOnStateFollowsTheStoredDayAndTheHoverTimerStopsOnAnAnswer)
{
    AllSwitches("1");
    gValue.mToday = 20261214;
    std::int64_t now = 1'000'000;
    SetUiClockForTesting([&] { return now; });
    main.ShowWindow(SW_SHOW);
    auto page = Make<SNSignOn>(main);
    page->ShowWindow(SW_SHOW);
    auto tick = [&] {
        now += 1000;
        for (int i = 0; i < 5; ++i)
            PumpMessages();
    };

    zqperson_write("signon", "20261213");
    page->LoadSignOnState();
    EXPECT_FALSE(page->SignedShown());
    tick();
    EXPECT_TRUE(page->HoverTimerRunning());

    Result(*page, "checkinSignOn", 1);
    EXPECT_FALSE(page->HoverTimerRunning());
    EXPECT_TRUE(page->SignedShown());
    const auto signedPicture = page->SignOnButton().m_imgNormal;
    tick();
    EXPECT_FALSE(page->HoverTimerRunning());
    EXPECT_EQ(page->SignOnButton().m_imgNormal, signedPicture);

    // Another account not yet signed on today, then one that is: the timer
    // of the first does not put the unsigned picture back over the second.
    zqperson_write("signon", "junk");
    page->LoadSignOnState();
    EXPECT_FALSE(page->SignedShown());
    tick();
    EXPECT_TRUE(page->HoverTimerRunning());
    zqperson_write("signon", "20261214");
    page->LoadSignOnState();
    tick();
    EXPECT_TRUE(page->SignedShown());
    EXPECT_FALSE(page->HoverTimerRunning());
    SetUiClockForTesting({});
}

// Not signed on today, the page checks once a second whether the pointer is
// over its sign-on button, a button on screen: while another page is shown
// the check sleeps (the program at rest wakes for nothing), and it is taken
// up again when the page comes back.
TEST_F(MorePagesTest, SignOnHoverCheckSleepsWhileThePageIsHidden)
{
    AllSwitches("1");
    gValue.mToday = 20261214;
    std::int64_t now = 1'000'000;
    SetUiClockForTesting([&] { return now; });
    main.ShowWindow(SW_SHOW);
    auto page = Make<SNSignOn>(main);
    page->ShowWindow(SW_HIDE);
    auto ticks = [&](int seconds) {
        int checks = 0;
        for (int s = 0; s < seconds; ++s) {
            now += 1000;
            page->SignOnButton().m_imgNormal = nullptr; // each check puts a picture back
            for (int i = 0; i < 5; ++i)
                PumpMessages();
            checks += page->SignOnButton().m_imgNormal != nullptr;
        }
        return checks;
    };
    zqperson_write("signon", "20261213");
    page->LoadSignOnState();
    EXPECT_EQ(0, ticks(3)) << "the hover check ran on a hidden page";
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(3, ticks(3));
    page->ShowWindow(SW_HIDE);
    EXPECT_EQ(0, ticks(3));
    // Signed on meanwhile: showing the page again starts nothing.
    page->ShowWindow(SW_SHOW);
    Result(*page, "checkinSignOn", 1);
    const auto signedPicture = page->SignOnButton().m_imgNormal;
    page->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    now += 2000;
    for (int i = 0; i < 5; ++i)
        PumpMessages();
    EXPECT_EQ(signedPicture, page->SignOnButton().m_imgNormal);
    SetUiClockForTesting({});
}

TEST_F(MorePagesTest, SignOnNewsRowFollowsItsSwitchesAndOpensTheNews)
{
    AllSwitches("1");
    gValue.mInfoOn = 1;
    main.ShowWindow(SW_SHOW);
    auto page = Make<SNSignOn>(main);
    ASSERT_EQ(page->Rows().size(), 1u);
    EXPECT_EQ(page->Rows()[0].text, "一览新闻");
    page->ShowWindow(SW_SHOW);
    EXPECT_TRUE(page->NewsList().IsWindowVisible());
    ClickRow(*page, page->NewsList(), 0);
    EXPECT_EQ(Taken(), (Trace {"OpenPage 3037", "record 3046 2"}));
    page->ShowWindow(SW_HIDE);

    // Sign-on switched off: the button hides, the news row stays; the
    // operator's info switch off hides the list.
    gValue.pc_sign = "0";
    gValue.mInfoOn = 0;
    auto other = Make<SNSignOn>(main);
    other->ShowWindow(SW_SHOW);
    EXPECT_FALSE(other->SignOnButton().IsWindowVisible());
    EXPECT_EQ(other->Rows().size(), 1u);
    EXPECT_FALSE(other->NewsList().IsWindowVisible());
}

TEST_F(MorePagesTest, BindButtonOpensOnePopupAndRestoresItOnTheSecondPress)
{
    gValue.mOfficialWeb = "http://127.0.0.1:1";
    gValue.mSessionKey.clear();
    auto page = Make<SNBindSina>(main);
    Command(*page, 10001);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].width, 600);
    EXPECT_EQ(specs[0].height, 400);
    EXPECT_EQ(specs[0].templateId, kDialogPopupTemplate);
    EXPECT_EQ(specs[0].address.rfind("http://127.0.0.1:1/sinawblogin.html?", 0), 0u);
    EXPECT_EQ(specs[0].address.substr(specs[0].address.size() - 11), "sessionkey=");
    CWnd* popup = page->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetWindowText(), "绑定新浪微博账号");
    EXPECT_TRUE(popup->IsWindowVisible());
    RECT w;
    popup->GetWindowRect(&w);
    const POINT c = CentredInWorkArea(RECT {0, 0, w.Width(), w.Height()}, WorkArea());
    EXPECT_NEAR(w.left, c.x, 1);

    Command(*page, 10001);
    EXPECT_EQ(specs.size(), 1u);
    EXPECT_EQ(page->Popup(), popup);

    // Closed by the user: the next press makes a new one.
    popup->DestroyWindow();
    Command(*page, 10001);
    EXPECT_EQ(specs.size(), 2u);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(MorePagesTest, QQVipLabelsDoNothingAndItsButtonsOpenThePayCentre)
{
    std::vector<std::string> opened;
    SetDesktopOpenForTesting([&](const std::string& a) {
        opened.push_back(a);
        return 0;
    });
    gValue.mOfficialWeb = "http://127.0.0.1:1";
    gValue.mQQVipTitle.clear();
    gValue.mQQVipPerks.clear();
    auto page = Make<SNQQVIP>(main);
    Command(*page, 10001);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Taken().empty());
    Command(*page, 10006);
    Command(*page, 10007);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/paycenter"), std::string::npos);

    // Without texts from the service the built-in ones stay; with them they replace the perks.
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(page->HeaderText(), "您享有以下特权:\n");
    EXPECT_EQ(page->PerkText(4), "5、ZQ VIP会员开通\n");
    page->ShowWindow(SW_HIDE);
    gValue.mQQVipTitle = "会员特权";
    gValue.mQQVipPerks = "一$$二$$三$$四$$五";
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(page->HeaderText(), "会员特权");
    EXPECT_EQ(page->PerkText(0), "一");
    EXPECT_EQ(page->PerkText(4), "五");

    // A pay-centre address that is not a web address is not handed over.
    opened.clear();
    gValue.mOfficialWeb = "file:///etc";
    gValue.mSessionKey.clear();
    Command(*page, 10006);
    EXPECT_TRUE(opened.empty());
    gValue.mQQVipTitle.clear();
    gValue.mQQVipPerks.clear();
    SetDesktopOpenForTesting({});
}

TEST_F(MorePagesTest, FeedbackRefusesEmptyTextAndEncodesWhatIsSent)
{
    auto page = Make<UIIdeaBack>(main);
    gValue.mFeedbackText = "untouched";
    Command(*page, 10003);
    EXPECT_EQ(boxes, (decltype(boxes) {{0, "意见不能为空噢!"}}));
    EXPECT_EQ(gValue.mFeedbackText, "untouched");
    EXPECT_TRUE(Taken().empty());

    // No service here: each request's run is stopped at once, and the
    // result posted after it stands in for its answer (a run still out
    // would hold back the next 提交). A refusal says the text was not sent;
    // the text stays for another try.
    auto submit = [&] {
        Command(*page, 10003);
        page->Task().Stop();
    };
    gValue.mAgwHttp = "http://127.0.0.1:9/";
    gValue.mAgwHttps = "https://127.0.0.1:9/";
    page->TextEdit().SetWindowText("a.b/c d");
    submit();
    EXPECT_EQ(gValue.mFeedbackText, "a.b/c%20d");
    EXPECT_EQ(Taken(), Trace {"record 3049 1"});
    Result(*page, "IdeaBack", 500);
    Result(*page, "Balance", 0);
    EXPECT_EQ(page->TextEdit().GetWindowText(), "a.b/c d");
    EXPECT_EQ(boxes, (decltype(boxes) {{0, "意见不能为空噢!"}, {0, "您的意见没有发送成功,请稍后再试!"}}));
    submit();
    Result(*page, "IdeaBack", 460, "服务繁忙");
    EXPECT_EQ(boxes.back(), (std::pair<int, std::string> {0, "您的意见没有发送成功,请稍后再试!\r\n服务繁忙"}));
    // An answer lost on the way: the text may have arrived, and it stays.
    submit();
    Result(*page, "IdeaBack", 101, "", true);
    EXPECT_EQ(boxes.back(),
              (std::pair<int, std::string> {0, "未收到服务器的确认,\r\n您的意见可能已经提交,\r\n请勿重复提交"}));
    EXPECT_EQ(page->TextEdit().GetWindowText(), "a.b/c d");
    submit();
    Result(*page, "IdeaBack", 0);
    EXPECT_EQ(page->TextEdit().GetWindowText(), "");
    EXPECT_EQ(boxes.back(), (std::pair<int, std::string> {0, "您的宝贵意见我们已经成功接收,感谢您对我们的支持!"}));
}

TEST_F(MorePagesTest, MorePageOnTheScreenPaintsItsRows)
{
    AllSwitches("0");
    gValue.mMiniSoftwareName = "Tarvo";
    auto page = Make<SNMoreDetail>(main);
    RECT rc;
    main.GetWindowRect(&rc);
    const int x = 60, y = 30;
    main.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    page->MoveWindow(0, 0, 320, 462);
    main.ShowWindow(SW_SHOW);
    page->ShowWindow(SW_SHOW);
    platform::Bitmap shot(320, 462);
    // Rows are 44 pixels from y 33 (page) : the first row's bottom line and
    // the caption's ink in the first row.
    const int line = 33 + 44 - 1;
    auto drawn = [&] {
        if (!GrabScreen(RECT {x, y, x + 320, y + 462}, shot))
            return false;
        int ink = 0;
        for (int px = 17; px < 135; ++px)
            for (int py = 33 + 16; py < 33 + 34; ++py)
                ink += GetRValue(shot.GetPixel(px, py)) < 128;
        return shot.GetPixel(150, line) == RGB(194, 206, 210) && ink > 10;
    };
    ASSERT_TRUE(guitest::PumpUntil(drawn));
    shot.SavePng(TARVO_BINARY_ROOT "/uiacct-more-page.png");
    // Three rows only, white, with the list's background below them.
    EXPECT_EQ(shot.GetPixel(300, 33 + 20), RGB(255, 255, 255));
    EXPECT_EQ(shot.GetPixel(150, 33 + 3 * 44 - 1), RGB(194, 206, 210));
    EXPECT_EQ(shot.GetPixel(150, 33 + 44), RGB(251, 252, 252));  // second row's top line
    EXPECT_NE(shot.GetPixel(150, 33 + 3 * 44 + 20), RGB(255, 255, 255));
}
