// The rules behind the binding, sign-on, message, more and feedback pages,
// without a display: the feedback text's encoding, the web pages' addresses,
// which rows the menus list and what each does.
#include "app/ZQValue.h"
#include "store/md5.h"
#include "ui/account/FeedbackText.h"
#include "ui/account/MenuRows.h"
#include "ui/account/SNBindPage.h"
#include "ui/account/PerkText.h"
#include "ui/account/WebAddresses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each case pairs an input with the exact text sent. Letters, digits, '/' and '.' pass through
// unchanged. Every other byte, including '-', '_', '~' and '%' itself, becomes %XX in upper-case
// hex. Input stops at the first NUL, so the 5-byte "ab\0cd" sends only "ab".
TEST(FeedbackText, KeepsOnlyLettersDigitsSlashAndDotAndEncodesUtf8Bytes)
{
    struct Case {
        std::string gbk;
        const char* sent;
    };
    const std::vector<Case> cases = {
        {"a.b/c d", "a.b/c%20d"},
        {"   ", "%20%20%20"},              // whitespace only is text, and is sent
        {"你", "%E4%BD%A0"},               // U+4F60: its three UTF-8 bytes, upper-case hex
        {"A-Z_0~9?&=+%", "A%2DZ%5F0%7E9%3F%26%3D%2B%25"},
        {"line1\r\nline2", "line1%0D%0Aline2"},
        {std::string("ab\0cd", 5), "ab"},  // the edit's buffer ends at its first NUL
        {"", ""},
    };
    // The expected text is streamed into the failure message so that a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(EncodeFeedbackText(c.gbk), c.sent) << c.sent;
}

// SetUp fills the global gValue with a signed-in user so every address builder gets known inputs.
// TearDown resets only mLoginState to "normal"; the other fields stay as set here.
class AddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gValue.mOfficialWeb = "http://127.0.0.1:8080";
        gValue.mInvitedBy = "42";
        gValue.mInvitedFlag = "1";
        gValue.mVersion = "1.0.0";
        gValue.mUid.Set("1001");
        // The key a password sign-in makes.
        gValue.mSessionKey = SessionKeyOf(Md5Hex("tarvo123"));
        gValue.mBrandId = "tarvo";
        gValue.mAccountType = "email";
        gValue.mEmail.Set("demo@tarvo.test");
        gValue.mLoginState = "loginOK";
    }
    void TearDown() override { gValue.mLoginState = "normal"; }

    // The query's fields of an address, in order, as the site splits them.
    static std::vector<std::pair<std::string, std::string>> Fields(const std::string& address)
    {
        std::vector<std::pair<std::string, std::string>> fields;
        // With no '?', find returns npos and npos + 1 wraps to 0, so the whole address is read as
        // the query.
        std::string query = address.substr(address.find('?') + 1);
        // Using <= rather than < yields a final empty field after a trailing '&'. For "a=1&" (size
        // 4): at 0 gives {"a","1"}, then at 4 finds no '&' and adds {"",""}, then at 5 the loop
        // stops.
        for (size_t at = 0; at <= query.size();) {
            size_t end = query.find('&', at);
            if (end == std::string::npos)
                end = query.size();
            const std::string field = query.substr(at, end - at);
            const size_t eq = field.find('=');
            // A field without '=' keeps its whole text as the key, because substr(0, npos) takes
            // all of it, and gets an empty value. Duplicate keys are all kept in order.
            fields.emplace_back(field.substr(0, eq), eq == std::string::npos ? "" : field.substr(eq + 1));
            at = end + 1;
        }
        return fields;
    }
    static std::string Field(const std::string& address, const std::string& name)
    {
        for (const auto& [key, value] : Fields(address))
            if (key == name)
                return value;
        return "<none>";
    }
};

// The key field's name differs by builder: "sessionKey" in GetWebLink's link, "sessionkey" in the
// others. Field matches case-sensitively, so each case names its own.
TEST_F(AddressTest, EveryOpenerCarriesTheSessionKeyAndItsTypeAsTheQuickLoginLinkDoes)
{
    const std::string md5 = Md5Hex("tarvo123");
    struct Case {
        const char* opener;
        std::string address;
        const char* keyField;
    } cases[] = {
        {"quick-login link", gValue.GetWebLink("/paycenter"), "sessionKey"},
        {"QQ binding", BindPageAddress(BindService::QQ), "sessionkey"},
        {"Sina binding", BindPageAddress(BindService::Sina), "sessionkey"},
        {"RenRen binding", BindPageAddress(BindService::RenRen), "sessionkey"},
        {"sign-on share", ShareAddress(), "sessionkey"},
    };
    for (const Case& c : cases) {
        // Tags every failure inside this iteration with the opener's name.
        SCOPED_TRACE(c.opener);
        EXPECT_EQ(Field(c.address, c.keyField), md5) << c.address;
        EXPECT_EQ(Field(c.address, "sessionKeyType"), "pwd") << c.address;
        EXPECT_EQ(Field(c.address, "uid"), "1001");
    }
}

TEST_F(AddressTest, BindPagesCarryTheUserAndEndInTheSessionKeyEvenWhenItIsEmpty)
{
    // The exact string pins the order of the fields, not just their presence.
    EXPECT_EQ(BindPageAddress(BindService::QQ),
              "http://127.0.0.1:8080/qqlogin.html?invitedby=42&invitedflag=1&psystem=mini&cversion=1.0.0&uid=1001"
              "&sessionkey=" + Md5Hex("tarvo123") + "&sessionKeyType=pwd");
    // rfind(prefix, 0) == 0 is a starts-with test; for Sina and RenRen only the page path is
    // checked.
    EXPECT_EQ(BindPageAddress(BindService::Sina).rfind("http://127.0.0.1:8080/sinawblogin.html?", 0), 0u);
    EXPECT_EQ(BindPageAddress(BindService::RenRen).rfind("http://127.0.0.1:8080/rrlogin.html?", 0), 0u);
    gValue.mSessionKey.clear();
    const std::string a = BindPageAddress(BindService::QQ);
    // "sessionkey=" is 11 characters. With an empty key the address must end right there, so the
    // sessionKeyType field is left off while the empty key field stays.
    EXPECT_EQ(a.substr(a.size() - 11), "sessionkey=");
}

TEST_F(AddressTest, ShareAddressPutsTheAccountInAsTheQuickLoginLinkDoes)
{
    EXPECT_EQ(ShareAddress(), "http://127.0.0.1:8080/client/pcshare.htm?uid=1001&brandid=tarvo"
                              "&account=demo@tarvo.test&accountType=email&sessionkey=" + Md5Hex("tarvo123") +
                                  "&sessionKeyType=pwd&psystem=mini&cversion=1.0.0");
    // Both builders read the account from the same gValue, so the share page and the quick-login
    // link must agree on it.
    EXPECT_EQ(Field(ShareAddress(), "account"), Field(gValue.GetWebLink("/x"), "account"));
}

TEST(BindPopup, IsCentredWithEachTermHalvedOnItsOwn)
{
    // Even sizes land on the exact centre.
    EXPECT_EQ(CentredInWorkArea(RECT {0, 0, 600, 400}, RECT {0, 0, 1280, 1000}).x, 340);
    EXPECT_EQ(CentredInWorkArea(RECT {0, 0, 600, 400}, RECT {0, 0, 1280, 1000}).y, 300);
    // Odd terms each lose their half pixel: 5/2 + 1281/2 + 1/2 - 606/2 = 2 + 640 + 0 - 303.
    EXPECT_EQ(CentredInWorkArea(RECT {5, 7, 606, 408}, RECT {1, 3, 1281, 1003}).x, 339);
    // The y terms follow the same pattern: 7/2 + 1003/2 + 3/2 - 408/2 = 301. Halving the sum (7 +
    // 1003 + 3 - 408 = 605) would give 302, so the per-term truncation is what is tested.
    EXPECT_EQ(CentredInWorkArea(RECT {5, 7, 606, 408}, RECT {1, 3, 1281, 1003}).y, 3 + 501 + 1 - 204);
}

TEST(QQVipTexts, SplitIntoAtMostFiveParts)
{
    // Parts are split on "$$". A sixth part is dropped, text without a separator is one part, and
    // two adjacent separators give an empty part.
    EXPECT_EQ(SplitPerkText("a$$b$$c$$d$$e"), (std::vector<std::string> {"a", "b", "c", "d", "e"}));
    EXPECT_EQ(SplitPerkText("a$$b$$c$$d$$e$$f"), (std::vector<std::string> {"a", "b", "c", "d", "e"}));
    EXPECT_EQ(SplitPerkText("only"), (std::vector<std::string> {"only"}));
    EXPECT_EQ(SplitPerkText("a$$$$c"), (std::vector<std::string> {"a", "", "c"}));
}

// SetUp clears both messages, turns every menu switch on with "1" and names the brand, so each
// test starts from a full menu.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gValue.mSysNotice.Set(TPushMsg {});
        gValue.mPushMsg.Set(TPushMsg {});
        for (std::string* sw : {&gValue.pc_sys_notice, &gValue.pc_discount, &gValue.pc_push,
                                &gValue.pc_account_info_datail, &gValue.pc_account_info_recharge_detail,
                                &gValue.pc_invite_friend, &gValue.pc_update, &gValue.pc_qq_service})
            *sw = "1";
        gValue.mMiniSoftwareName = "Tarvo";
    }
    static std::vector<std::string> Texts(const std::vector<TMenuRow>& rows)
    {
        std::vector<std::string> out;
        for (const TMenuRow& r : rows)
            out.push_back(r.text);
        return out;
    }
};

TEST_F(MenuTest, MessageRowsShowTheCurrentMessageOnlyWhenPresentAndSwitchedOn)
{
    EXPECT_EQ(Texts(MessageCenterRows()), (std::vector<std::string> {"系统公告", "最新优惠", "任务消息"}));
    // Nothing received yet: every row says so.
    EXPECT_STREQ(MessageForRow(0).emptyText, "当前没有系统公告!");
    EXPECT_FALSE(MessageForRow(0).shown);
    EXPECT_STREQ(MessageForRow(2).emptyText, "当前没有任务消息!");
    EXPECT_FALSE(MessageForRow(2).shown);

    gValue.mSysNotice.Update([](TPushMsg& n) { n.content = "维护通知"; });
    // The second Update changes only the title, and the content set by the first must survive, so
    // Update edits the stored message rather than replacing it.
    gValue.mSysNotice.Update([](TPushMsg& n) { n.title = "公告"; });
    TPushMsg push;
    push.content = "任务完成";
    gValue.mPushMsg.Set(push);
    // Rows 0 and 1 open the same notice.
    for (int id : {0, 1}) {
        const MessageChoice c = MessageForRow(id);
        EXPECT_TRUE(c.shown) << id;
        EXPECT_EQ(c.message.content, "维护通知");
        // The record item is the row id plus one: 1 and 2 for the notice rows, 3 for the task row.
        EXPECT_EQ(c.recordItem, id + 1);
    }
    EXPECT_EQ(MessageForRow(2).message.content, "任务完成");
    EXPECT_EQ(MessageForRow(2).recordItem, 3);

    // Each row has its own switch: offers off, the notice row still shows.
    gValue.pc_discount = "0";
    EXPECT_TRUE(MessageForRow(0).shown);
    EXPECT_FALSE(MessageForRow(1).shown);
    EXPECT_STREQ(MessageForRow(1).emptyText, "当前没有最新优惠!");
    // An empty switch hides its row just as "0" does.
    gValue.pc_push = "";
    EXPECT_FALSE(MessageForRow(2).shown);
    // An id past the three rows is never shown.
    EXPECT_FALSE(MessageForRow(7).shown);
}

// Turning five switches off leaves the site, switch-account and quit rows. The survivors keep
// their ids in the full list (4 and 7), not their new positions (1 and 2).
TEST_F(MenuTest, MoreRowsFollowTheSwitchesAndKeepTheirIds)
{
    const auto all = MoreDetailRows();
    EXPECT_EQ(Texts(all), (std::vector<std::string> {"Tarvo官网", "话单详情", "充值记录", "邀请好友链接", "切换账号",
                                                     "检查更新", "QQ客服", "退出软件"}));
    for (std::string* sw : {&gValue.pc_account_info_datail, &gValue.pc_account_info_recharge_detail,
                            &gValue.pc_invite_friend, &gValue.pc_update, &gValue.pc_qq_service})
        *sw = "0";
    const auto few = MoreDetailRows();
    EXPECT_EQ(Texts(few), (std::vector<std::string> {"Tarvo官网", "切换账号", "退出软件"}));
    EXPECT_EQ(few[1].id, 4);
    EXPECT_EQ(few[2].id, 7);
    // A brand name with a format sign is text, not a format.
    gValue.mMiniSoftwareName = "%s%n";
    EXPECT_EQ(MoreDetailRows()[0].text, "%s%n官网");
}

// The table is indexed by row id. Row 6 records item 0, and only row 7 records before its page
// action. Ids outside 0..7 yield page action 0.
TEST(MoreActions, EveryRowHasItsPageActionAndOnlyQuittingRecordsFirst)
{
    struct Expect {
        int action, record;
        bool first;
    };
    const Expect table[] = {{3017, 1, false}, {3024, 2, false}, {3027, 3, false}, {3002, 4, false},
                            {3030, 5, false}, {3038, 6, false}, {3018, 0, false}, {3039, 7, true}};
    for (int id = 0; id < 8; ++id) {
        const MoreAction a = MoreDetailAction(id);
        EXPECT_EQ(a.pageAction, table[id].action) << id;
        EXPECT_EQ(a.recordItem, table[id].record) << id;
        EXPECT_EQ(a.recordFirst, table[id].first) << id;
    }
    EXPECT_EQ(MoreDetailAction(8).pageAction, 0);
    EXPECT_EQ(MoreDetailAction(-1).pageAction, 0);
}

} // namespace
