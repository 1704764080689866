// The account pages' decisions without a window: which rows a brand gets,
// what the caller-ID switch asks, and the checks of what the user typed.
#include "app/ZQValue.h"
#include "ui/account/AccountRules.h"
#include "ui/account/AccountSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace account;

namespace {

// Reduces the rows to their ids in order, so one vector comparison checks both which rows appear
// and their sequence.
std::vector<int> CenterIds(const ZQValue& v)
{
    std::vector<int> ids;
    for (const auto& r : CenterRowsFor(v))
        ids.push_back(r.id);
    return ids;
}

// Same reduction for the settings rows, so their order is checked along with which rows appear.
std::vector<int> AccountIds(const ZQValue& v)
{
    std::vector<int> ids;
    for (const auto& r : AccountRowsFor(v))
        ids.push_back(r.id);
    return ids;
}

} // namespace

TEST(AccountRules, CentreRowsFollowTheSwitchesAndKeepTheirIds)
{
    struct Case {
        const char* what;
        std::function<void(ZQValue&)> set;
        std::vector<int> ids;
    };
    // Settings (3) and more (5) stay with every switch off; a row turns on only for the exact text
    // "1", so "true", " 1" and "2" leave it off; messages (2) needs just one of push or discount.
    const std::vector<Case> cases = {
        {"all off: settings and more remain", [](ZQValue&) {}, {3, 5}},
        {"account info on", [](ZQValue& v) { v.pc_account_info = "1"; }, {0, 3, 5}},
        {"sign-on through the pop-up switch", [](ZQValue& v) { v.pc_info_pop = "1"; }, {1, 3, 5}},
        {"messages through push alone", [](ZQValue& v) { v.pc_push = "1"; }, {2, 3, 5}},
        {"messages through discount alone", [](ZQValue& v) { v.pc_discount = "1"; }, {2, 3, 5}},
        {"feedback", [](ZQValue& v) { v.pc_ideaback = "1"; }, {3, 4, 5}},
        {"only exactly \"1\" is on", [](ZQValue& v) { v.pc_account_info = "true"; v.pc_sign = " 1"; v.pc_sys_notice = "2"; }, {3, 5}},
        {"everything", [](ZQValue& v) { v.pc_account_info = v.pc_sign = v.pc_sys_notice = v.pc_ideaback = "1"; },
         {0, 1, 2, 3, 4, 5}},
    };
    // A fresh ZQValue for each case keeps a switch set by an earlier case from leaking into the
    // next.
    for (const Case& c : cases) {
        ZQValue v;
        c.set(v);
        EXPECT_EQ(CenterIds(v), c.ids) << c.what;
    }
}

TEST(AccountRules, CentreRowsCarryTheirPageActionAndBadge)
{
    ZQValue v;
    v.pc_account_info = v.pc_sign = v.pc_sys_notice = v.pc_ideaback = "1";
    const auto rows = CenterRowsFor(v);
    ASSERT_EQ(rows.size(), 6u);
    // Expected values for the six rows in row order; actionItem is expected to be the index plus
    // 5, so row 2 (messages) gives 7, and only the row with id 2 carries the badge.
    const int scenes[] = {3009, 3006, 3010, 3011, 10017, 3000};
    const char* texts[] = {"我的账户", "玩赚生活", "我的消息", "系统设置", "意见反馈", "更多"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].scene, scenes[i]) << i;
        EXPECT_EQ(rows[i].actionItem, static_cast<int>(i) + 5) << i;
        EXPECT_STREQ(rows[i].text, texts[i]) << i;
        EXPECT_EQ(rows[i].badge, rows[i].id == 2) << i;
    }
}

TEST(AccountRules, SettingsRowsFollowTheSwitches)
{
    ZQValue v;
    // A default ZQValue gives no settings rows at all; the two password switches add ids 1 and 2,
    // and show-num plus the two bind switches add 0, 3 and 4, with only row 0 being a switch row.
    EXPECT_TRUE(AccountIds(v).empty());
    v.pc_account_set_changepwd = v.pc_account_set_findpwd = "1";
    EXPECT_EQ(AccountIds(v), (std::vector<int>{1, 2}));
    v.pc_show_num = v.pc_account_bind_email = v.pc_account_bind_other = "1";
    EXPECT_EQ(AccountIds(v), (std::vector<int>{0, 1, 2, 3, 4}));
    const auto rows = AccountRowsFor(v);
    EXPECT_TRUE(rows[0].switchRow);
    EXPECT_FALSE(rows[1].switchRow);
}

TEST(AccountRules, CallerIdQuestionNamesTheFeeOrSixYuan)
{
    struct Case {
        const char* mobile;
        const char* status;
        const char* fee;
        const char* question;
    };
    // An empty mobile asks nothing; with the status off, the fee text is named as given unless it
    // is "0", "0.00" or empty, where 6 is named; with the status on, the closing question is asked
    // whatever the fee.
    const Case cases[] = {
        {"", "false", "3", ""},
        {"13800000001", "false", "3", "每月首次开通来电显示将扣除3元TARVO话费"},
        {"13800000001", "false", "2.50", "每月首次开通来电显示将扣除2.50元TARVO话费"},
        {"13800000001", "false", "0", "每月首次开通来电显示将扣除6元TARVO话费"},
        {"13800000001", "false", "0.00", "每月首次开通来电显示将扣除6元TARVO话费"},
        {"13800000001", "false", "", "每月首次开通来电显示将扣除6元TARVO话费"},
        {"13800000001", "true", "3",
         "关闭此服务后，对方在收到您的呼叫请求时将不会显示您绑定的手机号码。确定要关闭此项功能吗？"},
    };
    for (const Case& c : cases) {
        ZQValue v;
        v.mMobile.Set(c.mobile);
        v.mShowNumStatus.Set(c.status);
        v.mShowNumFee.Set(c.fee);
        EXPECT_EQ(ShowNumQuestion(v), c.question) << c.mobile << " " << c.status << " " << c.fee;
    }
}

TEST(AccountRules, VipTextAndTrim)
{
    // A date counts as VIP; the not-VIP sentence and empty text do not.
    EXPECT_FALSE(HasVip(""));
    EXPECT_FALSE(HasVip("您还不是VIP用户"));
    EXPECT_TRUE(HasVip("2027-12-31"));
    // Trim strips spaces, tabs, CR and LF at both ends but keeps inner spaces.
    EXPECT_EQ(Trim("  13800000001\t\r\n"), "13800000001");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim("a b"), "a b");
}

TEST(AccountRules, PasswordFormChecksInOrder)
{
    struct Case {
        const char* oldText;
        const char* newText;
        const char* confirm;
        const char* signedIn;
        const char* message;
    };
    // Checks run in order: empty fields, then the old password against the signed-in one (case
    // matters, so Secret1 fails), then a new length of 6 to 16 bytes, then the confirmation; an
    // empty old password passes only when the signed-in one is empty too.
    const Case cases[] = {
        {"", "", "", "secret1", "密码不能为空!"},
        {"", "abcdef", "abcdef", "secret1", "旧密码错误!"},
        {"", "abcdef", "abcdef", "", ""},  // an account whose password is itself empty
        {"Secret1", "abcdef", "abcdef", "secret1", "旧密码错误!"},
        {"secret1", "", "", "secret1", "新密码长度需要6~16位!"},
        {"secret1", "abcde", "abcde", "secret1", "新密码长度需要6~16位!"},
        {"secret1", "abcdef", "abcdef", "secret1", ""},
        {"secret1", "abcdefghijklmnop", "abcdefghijklmnop", "secret1", ""},
        {"secret1", "abcdefghijklmnopq", "abcdefghijklmnopq", "secret1", "新密码长度需要6~16位!"},
        // Length counts bytes: three GBK characters are six.
        {"secret1", "密码好", "密码好", "secret1", ""},
        // A mismatch shows only once the length passes.
        {"secret1", "abcde", "zzzzz", "secret1", "新密码长度需要6~16位!"},
        {"secret1", "abcdef", "abcdeg", "secret1", "两次输入的密码不一致!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordFormMessage(c.oldText, c.newText, c.confirm, c.signedIn), c.message)
            << c.oldText << "|" << c.newText << "|" << c.confirm;
}

TEST(AccountRules, BindingInputChecks)
{
    struct Case {
        const char* text;
        const char* bound;
        const char* message;
    };
    // A differing number passes even with nothing bound; an equal bound number gets its own
    // message, while a leading 12, ten digits, a letter or an e-mail address all get the format
    // message.
    const Case mobiles[] = {
        {"13800000009", "13800000001", ""},
        {"13800000009", "", ""},
        {"13800000001", "13800000001", "手机号相同!"},
        {"", "", "请填写正确的手机号!"},
        {"12800000009", "", "请填写正确的手机号!"},
        {"1380000000", "", "请填写正确的手机号!"},
        {"1380000000a", "", "请填写正确的手机号!"},
        {"demo@tarvo.test", "", "请填写正确的手机号!"},
    };
    for (const Case& c : mobiles)
        EXPECT_EQ(BindMobileRequestMessage(c.text, c.bound), c.message) << c.text;
    EXPECT_EQ(BindEmailMessage("demo@tarvo.test"), "");
    // The cases reject an address with no dotted part after the @, a phone number and empty text.
    EXPECT_EQ(BindEmailMessage("demo@tarvo"), "请先输入正确的邮箱地址!");
    EXPECT_EQ(BindEmailMessage("13800000001"), "请先输入正确的邮箱地址!");
    EXPECT_EQ(BindEmailMessage(""), "请先输入正确的邮箱地址!");
}

TEST(AccountSeams, PopupCentredWithEachEdgeHalvedOnItsOwn)
{
    // Each term is halved separately and truncated toward zero.
    POINT p = CentreInWorkArea(RECT{0, 0, 511, 356}, RECT{0, 0, 1280, 1024});
    // The terms match rect.left/2 + work.right/2 + work.left/2 - rect.right/2; here 511/2
    // truncates to 255, so x = 385 and y = 512 - 178 = 334.
    EXPECT_EQ(p.x, 0 + 640 + 0 - 255);
    EXPECT_EQ(p.y, 0 + 512 + 0 - 178);
    // With a negative left, -3/2 truncates toward zero to -1, so x = -1 + 639 + 0 - 254 = 384 and
    // y = -1 + 497 + 0 - 176 = 320.
    p = CentreInWorkArea(RECT{-3, -3, 508, 353}, RECT{1, 1, 1279, 995});
    EXPECT_EQ(p.x, -1 + 639 + 0 - 254);
    EXPECT_EQ(p.y, -1 + 497 + 0 - 176);
}
