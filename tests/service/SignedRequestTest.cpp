/*
 * Tests how requests are signed. BuildCommonParams builds a sign source and a query from gValue,
 * and BuildSignedUrl picks the base by scheme and appends request_sign of that source. MakeNonce
 * shapes the nonces, and TakeSignGrant takes the token members of a 403 answer. The Redact helpers
 * blank secrets and cut long texts for the log. SetUp fixes gValue and the fixture key file, so
 * every expected string is fixed.
 */
#include "service/SignedRequest.h"

#include "app/ZQValue.h"
#include "service/Redact.h"
#include "store/request_sign.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

class SignedRequestTest : public ::testing::Test {
protected:
    // gValue is global, and one test sets mSign, so each test resets it here first.
    void SetUp() override
    {
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        gValue.mInvitedFlag = "0";
        gValue.mInvitedWay = "";
        gValue.mInvitedBy = "";
        gValue.mUid.Set("1001");
        gValue.mVersion = "1.0.0";
        gValue.mPasswordMd5 = "23bf32501d754e3f05ac107491a9f941";
        gValue.mBrandId = "tarvo";
        gValue.mAgwHttp = "http://127.0.0.1:1/";
        gValue.mAgwHttps = "https://127.0.0.1:2/";
        gValue.mSign.Set(TSignToken {});
    }
};

TEST_F(SignedRequestTest, UidRequestWithoutData)
{
    TRequestParams p;
    p.authType = "uid";
    BuildCommonParams(p);
    std::smatch m;
    // The source is the params in name order, each name glued to its value with no separators, and
    // the password digest is appended for uid requests. The nonce and ts groups are captured to
    // rebuild the expected query.
    const std::regex source("auth_type=uidnonce=([0-9A-F]{12}[0-9a-f]{4})pv=minits=([0-9]+)uid=1001v=1\\.0\\.0"
                            "23bf32501d754e3f05ac107491a9f941");
    ASSERT_TRUE(std::regex_match(p.signSource, m, source)) << p.signSource;
    // The query joins the same params with & and ends in &, so that sign can follow.
    EXPECT_EQ(p.query, "auth_type=uid&nonce=" + m[1].str() + "&pv=mini&ts=" + m[2].str() + "&uid=1001&v=1.0.0&");
    const long ts = std::stol(m[2].str());
    EXPECT_NEAR(static_cast<double>(ts), static_cast<double>(time(nullptr)), 5.0);
}

TEST_F(SignedRequestTest, DataIsRawToSignAndEncodedToSend)
{
    TRequestParams p;
    p.authType = "key";
    p.data = "callee=13800000001";
    gValue.mInvitedFlag = "1";
    gValue.mInvitedWay = "mail";
    gValue.mInvitedBy = "77";
    BuildCommonParams(p);
    // Data goes raw into the sign source, while the query encodes its = as %3D. An invited flag of
    // "1" adds invitedby and invitedway, and the way "mail" is expected to appear as "ad".
    EXPECT_NE(p.signSource.find("auth_type=keydata=callee=13800000001invitedby=77invitedway=adnonce="),
              std::string::npos)
        << p.signSource;
    // "key" requests carry no password digest.
    EXPECT_EQ(p.signSource.find(gValue.mPasswordMd5), std::string::npos);
    EXPECT_EQ(p.query.rfind("auth_type=key&data=callee%3D13800000001&invitedby=77&invitedway=ad&nonce=", 0), 0u)
        << p.query;
}

TEST_F(SignedRequestTest, UrlCarriesTheSignatureOfTheGrant)
{
    // Sign type 2 goes to the HTTPS base and the others to HTTP. The URL is the base, the brand,
    // the path, the query and then sign.
    for (TSignToken grant : {TSignToken {"", 1, 1}, TSignToken {"T1", 2, 9}, TSignToken {"", 3, 1}}) {
        gValue.mSign.Set(grant);
        TRequestParams p;
        p.authType = "uid";
        const std::string url = BuildSignedUrl(p, "/user/wallet", grant.mSignType == 2);
        const std::string base = grant.mSignType == 2 ? "https://127.0.0.1:2/" : "http://127.0.0.1:1/";
        const std::string expect = request_sign(p.signSource.data(), p.signSource.size(), grant.mToken.data(),
                                                grant.mToken.size(), grant.mKeyNo, grant.mSignType);
        EXPECT_EQ(url, base + "tarvo/user/wallet?" + p.query + "sign=" + expect);
        // Algorithm 3 signs nothing; the request still goes, ending in "sign=".
        EXPECT_EQ(expect.empty(), grant.mSignType == 3);
    }
}

TEST_F(SignedRequestTest, NoncesAreFreshAndShaped)
{
    std::set<std::string> seen;
    // All 200 nonces must differ.
    for (int i = 0; i < 200; ++i) {
        std::string n = MakeNonce();
        ASSERT_TRUE(std::regex_match(n, std::regex("[0-9A-F]{12}[0-9a-f]{4}"))) << n;
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(SignedRequestTest, GrantTakesOnlyWellTypedMembers)
{
    // Members of the wrong type are skipped one at a time. A tk of 5 and an an of "2" leave the
    // token and type as they were, yet kn 7 is taken. A member absent from the next answer keeps
    // its last value.
    gValue.mSign.Set(TSignToken {"old", 1, 1});
    Json::Value a;
    ASSERT_EQ(PraseJsonHead(a, R"({"result":403,"tk":5,"an":"2","kn":7})"), 403);
    TakeSignGrant(a);
    TSignToken g = gValue.mSign.Get();
    EXPECT_EQ(g.mToken, "old");
    EXPECT_EQ(g.mSignType, 1);
    EXPECT_EQ(g.mKeyNo, 7);
    ASSERT_EQ(PraseJsonHead(a, R"({"result":403,"tk":"T2","an":2})"), 403);
    TakeSignGrant(a);
    g = gValue.mSign.Get();
    EXPECT_EQ(g.mToken, "T2");
    EXPECT_EQ(g.mSignType, 2);
    EXPECT_EQ(g.mKeyNo, 7);
}

TEST(Redact, SecretsLeaveNoTrace)
{
    // The digest inside the encoded data and the sign value must both vanish, while the account
    // and the nonce stay readable.
    const std::string url = "http://h/tarvo/account/login?auth_type=key&data=account%3D1001%26passwd%3D"
                            "23bf32501d754e3f05ac107491a9f941%26ptype%3D%26netmode%3D&nonce=AB&sign="
                            "0123456789abcdef0123456789abcdef";
    const std::string red = RedactUrl(url);
    EXPECT_EQ(red.find("2392229b"), std::string::npos) << red;
    EXPECT_EQ(red.find("0123456789abcdef"), std::string::npos) << red;
    EXPECT_NE(red.find("account%3D1001"), std::string::npos) << red;
    EXPECT_NE(red.find("nonce=AB"), std::string::npos) << red;

    EXPECT_EQ(RedactForm("old_passwd=aa&new_passwd=bb&x=1"), "old_passwd=***&new_passwd=***&x=1");
    // Only the value of the tk member is masked; "tk" appearing as another member's value stays.
    EXPECT_EQ(RedactAnswer(R"({"result":403,"tk": "SECRET","an":1,"note":"tk"})"),
              R"({"result":403,"tk": "***","an":1,"note":"tk"})");
    // Broken text is cut short, never read past its end.
    EXPECT_EQ(RedactAnswer(R"({"tk":"abc)"), R"({"tk":"***")");
    // A text ending in a backslash comes back unchanged.
    EXPECT_EQ(RedactAnswer(R"({"a\)"), R"({"a\)");
}

TEST(Redact, ALongTextReachesALogByItsHead)
{
    EXPECT_EQ(LogHead("short", 5), "short");
    // LogHead keeps the given number of bytes and appends the full length in bytes.
    EXPECT_EQ(LogHead("abcdefgh", 5), "abcde...(8 bytes)");
    // GBK: a character is never split ("\xb0\xa1" is one character).
    EXPECT_EQ(LogHead("ab\xb0\xa1\xb0\xa1", 3), "ab...(6 bytes)");
    EXPECT_EQ(LogHead("ab\xb0\xa1\xb0\xa1", 4), "ab\xb0\xa1...(6 bytes)");
    // Without a limit, kLogHeadBytes is used, and the suffix gives the whole length.
    EXPECT_EQ(LogHead(std::string(kLogHeadBytes + 1, 'x')).size(), kLogHeadBytes + std::string("...(2049 bytes)").size());
}

} // namespace
