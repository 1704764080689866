/*
 * Tests the account tasks against a loopback server that answers each run with one JSON reply.
 * Each case sets fields of the global gValue, runs a task through the fixture's Run, and checks
 * the fields the task wrote, its return code and reason, and the request the server received. Run
 * reads the task's input from the task table before calling the operation, and LastTarget reduces
 * the last request to its method and target. An unparsable answer or a missing id gives 101, while
 * a server's nonzero result comes back as the task's code with its reason kept.
 */
#include "service/AccountTasks.h"

#include "service/SignedRequest.h"
#include "service/TaskRun.h"
#include "service/TaskTable.h"
#include "app/zqutil.h"
#include "store/md5.h"
#include "store/rc4.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class AccountTasksTest : public servicetest::ServiceTest {
protected:
    // A fresh server per run means each run sees only its own reply and Requests() holds only its
    // own request. If several table entries match op, the last one with an input wins; with none,
    // the input stays empty.
    int Run(TaskOperation op, const std::string& answer, const char* name = "t")
    {
        m_reason.clear();
        m_server = std::make_unique<LoopbackServer>(std::vector<Reply> {Reply::Json(answer)});
        PointAt(m_server->Base());
        // As ZQmobrv::Start does: the task's input is read when it starts.
        std::string input;
        for (const TaskEntry* e = TaskTableBegin(); e != TaskTableEnd(); ++e)
            if (e->op == op && e->input)
                input = e->input();
        TaskRun run(nullptr, name, {}, input);
        const int code = op(run);
        m_reason = run.mReason;
        return code;
    }
    // Cuts the last request line at " HTTP/1.0", so "GET /a?b HTTP/1.0" gives "GET /a?b". It
    // returns empty when no request arrived.
    std::string LastTarget()
    {
        auto r = m_server->Requests();
        return r.empty() ? "" : r.back().substr(0, r.back().find(" HTTP/1.0"));
    }
    std::unique_ptr<LoopbackServer> m_server;
    std::string m_reason; // the last run's reason
};

// The second answer carries no balance and a numeric mobile, so mBalance keeps 7.25 from the
// first, and mobile stays 139.
TEST_F(AccountTasksTest, LoginFillsOnlyWhatTheAnswerHolds)
{
    gValue.mEmail.Set("old@e");
    gValue.mMobile.Set("139");
    gValue.mBalance.Set("0.00");
    // Seeds person.ini's money so the test can show the login task leaves it alone.
    zqperson_write("money", "1.00");
    ASSERT_EQ(Run(TaskLogin, R"({"result":0,"uid":"2002","balance":"7.25","first":"1"})"), 0);
    EXPECT_EQ(gValue.mUid.Get(), "2002");
    EXPECT_EQ(gValue.mBalance.Get(), "7.25");
    EXPECT_EQ(gValue.mFirstLogin.Get(), "1");
    // person.ini may still be the last user's file while signing in: the main
    // window writes the balance once this user's file is chosen.
    EXPECT_EQ(PersonMoney(), "1.00");
    EXPECT_EQ(gValue.mEmail.Get(), "old@e");
    EXPECT_EQ(gValue.mMobile.Get(), "139");
    // rfind with position 0 checks a prefix: auth_type=key, then the URL-encoded account and
    // hashed password inside data.
    EXPECT_EQ(LastTarget().rfind("GET /tarvo/account/login?auth_type=key&data=account%3D1001%26passwd%3D"
                                 "2392229b0c17dedaff2fefdc9b4d1a14%26ptype%3D%26netmode%3D&",
                                 0),
              0u)
        << LastTarget();

    ASSERT_EQ(Run(TaskLogin, R"({"result":0,"uid":"2002","email":"a@b","mobile":5})"), 0);
    EXPECT_EQ(gValue.mBalance.Get(), "7.25");
    EXPECT_EQ(PersonMoney(), "1.00");
    EXPECT_EQ(gValue.mEmail.Get(), "a@b");
    EXPECT_EQ(gValue.mMobile.Get(), "139"); // a number is no mobile text
}

// A whole non-negative number is accepted even past 32 bits, as 4294967296 shows.
TEST_F(AccountTasksTest, LoginTakesTheUidAsTextOrAsAWholeNumber)
{
    struct Case {
        const char* answer;
        int result;       // of the task
        const char* uid;  // mUid after it
    } cases[] = {
        {R"({"result":0,"uid":"2002"})", 0, "2002"},
        {R"({"result":0,"uid":2003})", 0, "2003"},
        {R"({"result":0,"uid":4294967296})", 0, "4294967296"},
        // No id: the sign-in fails and the uid stays.
        {R"({"result":0,"uid":20.5})", 101, "1001"},
        {R"({"result":0,"uid":-7})", 101, "1001"},
        {R"({"result":0,"uid":""})", 101, "1001"},
        {R"({"result":0,"uid":true})", 101, "1001"},
        {R"({"result":0})", 101, "1001"},
    };
    for (const Case& c : cases) {
        gValue.mUid.Set("1001");
        EXPECT_EQ(Run(TaskLogin, c.answer), c.result) << c.answer;
        EXPECT_EQ(gValue.mUid.Get(), c.uid) << c.answer;
    }
}

// A nonzero result is returned as the code with its reason kept, and the uid is untouched. Text
// that is not JSON gives 101.
TEST_F(AccountTasksTest, RefusedAnswersChangeNothing)
{
    gValue.mUid.Set("1001");
    EXPECT_EQ(Run(TaskLogin, R"({"result":1004,"reason":"wrong password","uid":"9"})"), 1004);
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    EXPECT_EQ(m_reason, "wrong password");
    EXPECT_EQ(Run(TaskBalance, "not json"), 101);
}

// The first answer has no basicbalance, yet money is written from the current 3.00. The second
// sets both balance and money to 4.50. Balance asks with auth_type=uid.
TEST_F(AccountTasksTest, BalanceWritesMoneyAlways)
{
    gValue.mBalance.Set("3.00");
    ASSERT_EQ(Run(TaskBalance, R"({"result":0,"vip_validtime":"2027-01-01"})"), 0);
    EXPECT_EQ(PersonMoney(), "3.00");
    EXPECT_EQ(gValue.mVipValidTime.Get(), "2027-01-01");
    ASSERT_EQ(Run(TaskBalance, R"({"result":0,"basicbalance":"4.50"})"), 0);
    EXPECT_EQ(gValue.mBalance.Get(), "4.50");
    EXPECT_EQ(PersonMoney(), "4.50");
    EXPECT_NE(LastTarget().find("auth_type=uid"), std::string::npos);
}

// display_fee is divided by a million and written without trailing zeros: 2500000 gives 2.5,
// 3000000 gives 3, and 999999 keeps all six digits. Status 1 gives "true" and other values
// "false". Opening and closing leave the fee at its reset 0.00, and each task sends its own
// operate value.
TEST_F(AccountTasksTest, ShowNumberStatusAndFee)
{
    struct Case {
        TaskOperation op;
        const char* answer;
        const char* status;
        const char* fee;
        const char* operate;
    };
    const Case cases[] = {
        // The fee as it is: never announced lower than it will be charged.
        {TaskQueryShowNum, R"({"result":0,"status":1,"display_fee":2500000})", "true", "2.5", "search"},
        {TaskQueryShowNum, R"({"result":0,"status":2,"display_fee":999999})", "false", "0.999999", "search"},
        {TaskQueryShowNum, R"({"result":0,"status":1,"display_fee":3000000})", "true", "3", "search"},
        {TaskQueryShowNum, R"({"result":0,"status":1,"display_fee":0})", "true", "0", "search"},
        {TaskOpenShowNum, R"({"result":0,"status":1,"display_fee":5000000})", "true", "0.00", "open"},
        {TaskCloseShowNum, R"({"result":0,"status":0})", "false", "0.00", "stop"},
    };
    for (const Case& c : cases) {
        gValue.mShowNumStatus.Set("unset");
        gValue.mShowNumFee.Set("0.00");
        ASSERT_EQ(Run(c.op, c.answer), 0) << c.answer;
        EXPECT_EQ(gValue.mShowNumStatus.Get(), c.status) << c.answer;
        EXPECT_EQ(gValue.mShowNumFee.Get(), c.fee) << c.answer;
        EXPECT_NE(LastTarget().find(std::string("data=operate%3D") + c.operate), std::string::npos);
    }
}

// With today at 20261214, a first login on that day sets mNewUserToday to 1 and one the day before
// clears it. "None" leaves it as it was, and NewUserToday gives 0 for text it cannot read as a
// time.
TEST_F(AccountTasksTest, ActivityStatusAndTheNewUserRule)
{
    gValue.mToday = 20261214;
    gValue.mNewUserToday = 0;
    ASSERT_EQ(Run(TaskGetAtvMnyStatus, R"({"result":0,"act_info":{"first_login_time":"2026-12-14 08:00:00",)"
                                       R"("status":"1","money":5,"is_rebind":"0"}})"),
              0);
    EXPECT_EQ(gValue.mActFirstLoginTime, "2026-12-14 08:00:00");
    EXPECT_EQ(gValue.mActMoney, "5");
    EXPECT_EQ(gValue.mNewUserToday, 1);
    ASSERT_EQ(Run(TaskGetAtvMnyStatus, R"({"result":0,"act_info":{"first_login_time":"2026-12-13 23:59:59"}})"), 0);
    EXPECT_EQ(gValue.mNewUserToday, 0);
    gValue.mNewUserToday = 1;
    ASSERT_EQ(Run(TaskGetAtvMnyStatus, R"({"result":0,"act_info":{"first_login_time":"None"}})"), 0);
    EXPECT_EQ(gValue.mNewUserToday, 1);
    EXPECT_EQ(NewUserToday("garbage", 20261214), 0);
}

// The VIP answer 257 is stored as 1. After a successful bind, mMobile takes mBindMobile. The
// send-bind request puts an MD5 hex password before the new phone, both URL-encoded inside data.
TEST_F(AccountTasksTest, CreditsVipAndBinding)
{
    ASSERT_EQ(Run(TaskQuertinter, R"({"result":0,"credits_info":{"credits":320}})"), 0);
    EXPECT_EQ(gValue.mCredits.Get(), 320);
    ASSERT_EQ(Run(TaskCheckQQVIP, R"({"result":0,"is_qq_vip":257})"), 0);
    EXPECT_EQ(gValue.mIsQQVip, 1);
    gValue.mBindMobile = "13900000009";
    gValue.mBindCode = "1234";
    gValue.mMobile.Set("old");
    ASSERT_EQ(Run(TaskBindMobile, R"({"result":0})"), 0);
    EXPECT_EQ(gValue.mMobile.Get(), "13900000009");
    EXPECT_NE(LastTarget().find("data=" + UrlEncode("new_phone=13900000009&code=1234") + "&"), std::string::npos);
    ASSERT_EQ(Run(TaskSendBindMobile, R"({"result":0})"), 0);
    EXPECT_NE(LastTarget().find("data=" + UrlEncode("passwd=" + Md5Hex("tarvo123") + "&new_phone=13900000009") + "&"),
              std::string::npos);
}

// EncipherPasswordHex writes two hex digits per byte: 6 bytes give 12 and 16 give 32. Running
// rc4_crypt again with the same key restores the bytes, since RC4 encryption and decryption are
// one operation. mPassword itself stays plain.
TEST_F(AccountTasksTest, PasswordChangeSendsEncipheredHex)
{
    gValue.mPassword = "abc123";
    gValue.mNewPassword = "0123456789abcdef";
    ASSERT_EQ(Run(TaskChangePassword, R"({"result":0})"), 0);
    const std::string oldHex = EncipherPasswordHex("abc123");
    const std::string newHex = EncipherPasswordHex("0123456789abcdef");
    EXPECT_EQ(oldHex.size(), 12u);
    EXPECT_EQ(newHex.size(), 32u);
    EXPECT_NE(LastTarget().find("data=" + UrlEncode("old_passwd=" + oldHex + "&new_passwd=" + newHex) + "&"), std::string::npos);
    // Deciphering the hex with the same key gives the password back.
    std::string bytes;
    // Turns each pair of hex digits back into one byte.
    for (size_t i = 0; i < oldHex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(oldHex.substr(i, 2), nullptr, 16));
    const std::string key = "fkm_lirc_wmvtzb&*#094";
    rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), reinterpret_cast<unsigned char*>(bytes.data()),
              bytes.size(), key.size());
    EXPECT_EQ(bytes, "abc123");
    EXPECT_EQ(gValue.mPassword, "abc123");
}

// GetAccount returns the field matching mAccountType. A type with no matching field gives empty
// text.
TEST_F(AccountTasksTest, AccountTextFollowsTheAccountType)
{
    gValue.mUid.Set("1");
    gValue.mMobile.Set("2");
    gValue.mEmail.Set("3");
    const std::pair<const char*, const char*> cases[] = {{"uid", "1"}, {"mobile", "2"}, {"email", "3"}, {"qq", ""}};
    for (auto [type, text] : cases) {
        gValue.mAccountType = type;
        EXPECT_EQ(gValue.GetAccount(), text) << type;
    }
}

} // namespace
