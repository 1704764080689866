// The operator's web links signed in and signed out, and the account text
// by account type; the session key travels in the link but not to the log.
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Each test starts from the same global account fields and a fresh log directory, so the links and
// log text it checks depend only on what the test itself changes.
class WebLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gValue.mOfficialWeb = "http://web.test";
        gValue.mVersion = "1.0.0";
        gValue.mBrandId = "tarvo";
        gValue.mUid.Set("1001");
        gValue.mMobile.Set("13800000001");
        gValue.mEmail.Set("demo@tarvo.test");
        // The key carries "&sessionKeyType=pwd", so the signed-in link shows it as one more field,
        // and the logged field names list sessionKeyType only because this value holds it.
        gValue.mSessionKey = "SK123secret&sessionKeyType=pwd";
        // Log() reads log.log from this same temporary directory, so each test sees only what it
        // wrote itself.
        zqlog_init((m_dir.Path() + "/").c_str());
    }
    // TearDown runs before the fixture's members are destroyed, so the log is closed before the
    // temporary directory goes.
    void TearDown() override { zqlog_uninit(); }
    std::string Log()
    {
        // Binary mode keeps the bytes as written, so the "\n" that ends the expected log line
        // matches exactly.
        std::ifstream in(m_dir.File("log.log"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    tarvo_test::TempDir m_dir;
};

TEST_F(WebLinkTest, AccountFollowsTheAccountType)
{
    // Only the exact lower-case names "uid", "mobile" and "email" pick a stored value; "qq", an
    // empty type and "Email" all give an empty account.
    const std::pair<const char*, const char*> cases[] = {
        {"uid", "1001"}, {"mobile", "13800000001"}, {"email", "demo@tarvo.test"}, {"qq", ""}, {"", ""}, {"Email", ""}};
    for (const auto& [type, account] : cases) {
        gValue.mAccountType = type;
        EXPECT_EQ(gValue.GetAccount(), account) << type;
    }
}

TEST_F(WebLinkTest, SignedInLinksSignTheBrowserIn)
{
    gValue.mLoginState = "loginOK";
    struct Case {
        const char* type;
        const char* account;
    } cases[] = {{"email", "demo@tarvo.test"}, {"mobile", "13800000001"}, {"other", ""}};
    for (const Case& c : cases) {
        gValue.mAccountType = c.type;
        const std::string link = gValue.GetWebLink("/paycenter");
        // Only the rand value may be any run of digits; every other field, and the order of all
        // fields, must match exactly.
        const std::regex shape(std::string("http://web\\.test/quickLogin\\.act\\?uid=1001&account=") + c.account +
                               "&accountType=" + c.type +
                               "&sessionKey=SK123secret&sessionKeyType=pwd&quickLink=/paycenter&brandid=tarvo"
                               "&pform=mini&cversion=1\\.0\\.0&rand=([0-9]+)&psystem=mini");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(link, m, shape)) << link;
    }
    // The log has the page's address and the names of the link's fields,
    // none of their values.
    const std::string log = Log();
    EXPECT_NE(log.find("跳转到官网地址--http://web.test/quickLogin.act?uid&account&accountType&sessionKey"
                       "&sessionKeyType&quickLink&brandid&pform&cversion&rand&psystem\n"),
              std::string::npos)
        << log;
    // Each stored value is searched for on its own, so the test fails if any one of them reaches
    // the log.
    for (const char* value : {"SK123secret", "demo@tarvo.test", "13800000001", "1001"})
        EXPECT_EQ(log.find(value), std::string::npos) << value;
}

TEST_F(WebLinkTest, TheRandomMarkStaysWithinZeroTo32767)
{
    // The optional tail lets rand be the last field or be followed by others, because signed-out
    // pay-centre links put rand last.
    const std::regex mark(".*[?&]rand=([0-9]+)(&.*)?");
    int highest = 0;
    for (const char* state : {"loginOK", "normal"}) {
        gValue.mLoginState = state;
        for (const char* page : {"/paycenter", "/help"}) {
            for (int i = 0; i < 200; ++i) {
                const std::string link = gValue.GetWebLink(page);
                std::smatch m;
                ASSERT_TRUE(std::regex_match(link, m, mark)) << link;
                const long value = std::stol(m[1].str());
                // Only the upper bound is asserted; a value made of digits alone cannot be
                // negative.
                ASSERT_LE(value, 32767) << link;
                highest = std::max(highest, static_cast<int>(value));
            }
        }
    }
    // 800 draws: the range is used, not a constant.
    EXPECT_GT(highest, 16383);
}

TEST_F(WebLinkTest, SignedOutLinksCarryOnlyTheClientsMarks)
{
    // Every state other than "loginOK" is treated as signed out, the empty state included.
    for (const char* state : {"normal", "logining", ""}) {
        gValue.mLoginState = state;
        EXPECT_TRUE(std::regex_match(gValue.GetWebLink("/help"),
                                     std::regex("http://web\\.test/help\\?pform=mini&cversion=1\\.0\\.0&rand=[0-9]+"
                                                "&psystem=mini")))
            << state;
        // The pay centre: pform windows, and psystem before rand.
        EXPECT_TRUE(std::regex_match(gValue.GetWebLink("/paycenter"),
                                     std::regex("http://web\\.test/paycenter\\?pform=windows&cversion=1\\.0\\.0"
                                                "&psystem=mini&rand=[0-9]+")))
            << state;
    }
    // Checked once after all three states, so no signed-out link puts even the key's field name in
    // the log.
    EXPECT_EQ(Log().find("sessionKey"), std::string::npos);
}

} // namespace
