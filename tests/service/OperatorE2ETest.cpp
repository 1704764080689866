// The sign-in and account tasks against the operator double on loopback:
// real signatures, HTTPS with the double's test authority, token renewal,
// faults and the task objects' lifetime.
#include "service/AccountTasks.h"
#include "tests/service/ResultWindow.h"
#include "service/SignedRequest.h"
#include "service/TaskTable.h"
#include "service/ZQmobrv.h"

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "store/md5.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/OperatorDouble.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

using servicetest::ResultWindow;

class OperatorE2E : public servicetest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(m_double.Start()) << "the operator double did not start";
        const Json::Value& s = m_double.State();
        gValue.mAgwHttp = m_double.Url("api_http");
        gValue.mAgwHttps = m_double.Url("api_https");
        gValue.mBrandId = s["brand"].asString();
        gValue.mUid.Set("");
        gValue.mMobile.Set("");
        gValue.mEmail.Set("");
        gValue.mAccountType = "mobile";
        gValue.mMobile.Set(s["account"]["mobile"].asString());
        gValue.mPassword = s["account"]["password"].asString();
        gValue.mPasswordMd5 = s["account"]["password_md5"].asString();
        SetHttpsCaFile(s["ca_file"].asString());
        zqlog_init((m_dir.Path() + "/").c_str());
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(m_window.Create());
    }
    void TearDown() override
    {
        platform::ui::UiThreadStop();
        zqlog_uninit();
        SetHttpsCaFile("");
        m_double.Stop();
        ServiceTest::TearDown();
    }

    // Runs one task through a task object and returns its posted result.
    LPARAM RunTask(const char* name)
    {
        const size_t before = m_window.results.size();
        ZQmobrv task;
        task.Start(m_window.m_hWnd, name);
        if (!uitest::PumpUntil([&] { return m_window.results.size() > before; }))
            return -999;
        EXPECT_EQ(m_window.results.back().first, name);
        return m_window.results.back().second;
    }
    // What the last result carried.
    std::string Reason() const { return m_window.reasons.empty() ? "" : m_window.reasons.back(); }
    bool AnswerLost() const { return !m_window.lost.empty() && m_window.lost.back(); }
    // Signed in with password, changing it to next.
    static void UsePassword(const std::string& password, const std::string& next)
    {
        gValue.mPassword = password;
        gValue.mPasswordMd5 = Md5Hex(password);
        gValue.mNewPassword = next;
    }
    std::string LogText()
    {
        std::ifstream in(m_dir.File("log.log"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    tarvo_test::OperatorDouble m_double;
    ResultWindow m_window;
};

TEST_F(OperatorE2E, LoginOverHttpsFillsTheAccount)
{
    const std::string money = PersonMoney();
    ASSERT_EQ(RunTask("Login"), 0);
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    EXPECT_EQ(gValue.mEmail.Get(), "demo@tarvo.test");
    EXPECT_EQ(gValue.mBalance.Get(), "12.50");
    // person.ini may still be the last user's file while signing in: the
    // main window writes the balance into this user's once it is chosen.
    EXPECT_EQ(PersonMoney(), money);
    Json::Value recs = m_double.Requests("/account/login");
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["scheme"].asString(), "https");
    EXPECT_TRUE(recs[0]["sign_ok"].asBool());
    EXPECT_EQ(recs[0]["data"]["account"].asString(), "13800000001");

    // Nothing secret reached the log, though the requests were logged.
    const std::string log = LogText();
    EXPECT_NE(log.find("https:nRet=0, interface=/account/login"), std::string::npos);
    EXPECT_EQ(log.find(gValue.mPasswordMd5), std::string::npos);
    EXPECT_EQ(log.find(gValue.mPassword), std::string::npos);
}

TEST_F(OperatorE2E, EveryAccountTaskIsAnsweredAndFillsItsValues)
{
    ASSERT_EQ(RunTask("Login"), 0);
    gValue.mBindMobile = "13900000009";
    gValue.mBindCode = "1234";
    gValue.mBindEmail = "new@tarvo.test";
    gValue.mNewPassword = gValue.mPassword; // the double keeps its account as it is
    for (const char* name : {"Balance", "Quertinter", "CheckQQVIP", "GetAtvMnyStatus", "SendBindMobile",
                             "BindMobile", "SendBindEmail", "QueryShowNum", "OpenShowNum", "CloseShowNum",
                             "GetTotalCallTime", "QueryLeftTime", "checkinSignOn", "ChangePassword"})
        EXPECT_EQ(RunTask(name), 0) << name << " " << Reason();
    EXPECT_EQ(gValue.mCredits.Get(), 320);
    EXPECT_EQ(gValue.mMobile.Get(), "13900000009");
    for (const char* path : {"/user/wallet", "/user/change_pwd", "/check_in"}) {
        Json::Value recs = m_double.Requests(path);
        ASSERT_EQ(recs.size(), 1u) << path;
        EXPECT_EQ(recs[0]["scheme"].asString(), "http") << path;
        EXPECT_TRUE(recs[0]["sign_ok"].asBool()) << path;
        EXPECT_EQ(recs[0]["outcome"].asString(), "ok") << path;
    }
}

TEST_F(OperatorE2E, A403RenewsTheTokenAndTheRetryIsSignedWithIt)
{
    ASSERT_EQ(RunTask("Login"), 0);
    ASSERT_TRUE(m_double.Knobs(R"({"token_403": {"count": 1, "tk": "T1", "an": 2, "kn": 9}})"));
    ASSERT_EQ(RunTask("Balance"), 0);
    const TSignToken grant = gValue.mSign.Get();
    EXPECT_EQ(grant.mToken, "T1");
    EXPECT_EQ(grant.mSignType, 2);
    EXPECT_EQ(grant.mKeyNo, 9);
    Json::Value recs = m_double.Requests("/user/wallet");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["outcome"].asString(), "token renewed");
    EXPECT_EQ(recs[1]["outcome"].asString(), "ok");
    EXPECT_TRUE(recs[1]["sign_ok"].asBool());
    EXPECT_NE(recs[0]["params"]["nonce"], recs[1]["params"]["nonce"]);
    // The plain requests were logged with their addresses, signatures and token blanked out.
    const std::string log = LogText();
    EXPECT_NE(log.find("sign=***"), std::string::npos);
    EXPECT_FALSE(std::regex_search(log, std::regex("sign=[0-9a-f]{32}")));
    EXPECT_EQ(log.find("T1"), std::string::npos);
}

TEST_F(OperatorE2E, TwoRefusedSignaturesOnLoginAreAnsweredOverHttpsOnly)
{
    // The sign-in's address carries the password digest: it never goes out in
    // the clear, however often the signature is refused.
    ASSERT_TRUE(m_double.Knobs(R"({"token_403": {"count": 2, "tk": "T2", "an": 1, "kn": 3}})"));
    ASSERT_EQ(RunTask("Login"), 0);
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    Json::Value recs = m_double.Requests("/account/login");
    ASSERT_EQ(recs.size(), 3u);
    for (const Json::Value& r : recs)
        EXPECT_EQ(r["scheme"].asString(), "https");
    EXPECT_EQ(recs[2]["outcome"].asString(), "ok");

    // The third send renews once more on its own; a fourth refusal is the result.
    ASSERT_TRUE(m_double.Knobs(R"({"token_403": {"count": 4, "tk": "T3"}})"));
    EXPECT_EQ(RunTask("Login"), 403);
    recs = m_double.Requests("/account/login");
    ASSERT_EQ(recs.size(), 3u + 4u);
    for (const Json::Value& r : recs)
        EXPECT_EQ(r["scheme"].asString(), "https");
}

TEST_F(OperatorE2E, AnAnswerIsASuccessOnlyWithStatus200AndItsFields)
{
    struct Case {
        const char* what;
        const char* knobs;
    } cases[] = {
        // Every attempt answered 500 with the demo's own success body.
        {"status 500", R"({"api_faults": {"/account/login": {"mode": "status", "status": 500}}})"},
        {"status 302", R"({"api_faults": {"/account/login": {"mode": "status", "status": 302}}})"},
        // A success that names no account.
        {"no uid", R"({"answers": {"/account/login": {"result": 0}}})"},
        {"empty uid", R"({"answers": {"/account/login": {"result": 0, "uid": "", "balance": "9.00"}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_double.Reset());
        ASSERT_TRUE(m_double.Knobs(c.knobs));
        gValue.mUid.Set("");
        gValue.mBalance.Set("");
        EXPECT_EQ(RunTask("Login"), 101);
        EXPECT_EQ(gValue.mUid.Get(), "");
        EXPECT_EQ(gValue.mBalance.Get(), "");
    }
    // The plain transport too: a balance answered 500 is no balance.
    ASSERT_TRUE(m_double.Reset());
    ASSERT_EQ(RunTask("Login"), 0);
    ASSERT_TRUE(m_double.Knobs(
        R"({"answers": {"/user/wallet": {"result": 0, "basicbalance": "99.00"}},
            "api_faults": {"/user/wallet": {"mode": "status", "status": 500}}})"));
    EXPECT_EQ(RunTask("Balance"), 101);
    EXPECT_EQ(gValue.mBalance.Get(), "12.50");
    // Not asked again with the same address: the service answered it, and a
    // service that remembers its nonces refuses a replay.
    EXPECT_EQ(m_double.Requests("/user/wallet").size(), 1u);
    ASSERT_TRUE(m_double.Knobs(R"({"api_faults": {}})"));
    EXPECT_EQ(RunTask("Balance"), 0);
    EXPECT_EQ(gValue.mBalance.Get(), "99.00");
}

TEST_F(OperatorE2E, APasswordChangeWithoutAReadableAnswerIsSentOnceAndCarriesNoOldReason)
{
    ASSERT_EQ(RunTask("Login"), 0);
    gValue.mNewPassword = "newpass1";
    for (const char* fault : {R"({"mode": "cut_body"})", R"({"mode": "not_json"})", R"({"mode": "close_before_head"})",
                              R"({"mode": "status", "status": 500})"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(m_double.Knobs(std::string(R"({"api_faults": {"/user/change_pwd": )") + fault + "}}"));
        const size_t before = m_double.Requests("/user/change_pwd").size();
        EXPECT_EQ(RunTask("ChangePassword"), 101);
        EXPECT_EQ(Reason(), "");
        // Sent once: the service carried it out, and asking again would
        // change a password already changed.
        const Json::Value recs = m_double.Requests("/user/change_pwd");
        ASSERT_EQ(recs.size(), before + 1);
        EXPECT_EQ(recs[Json::ArrayIndex(before)]["outcome"].asString(), "ok");
        // The double's account now has the new password (which signs the
        // account's requests too); back to the old one.
        const std::string old = gValue.mPassword;
        UsePassword("newpass1", old);
        ASSERT_TRUE(m_double.Knobs(R"({"api_faults": {}})"));
        ASSERT_EQ(RunTask("ChangePassword"), 0) << Reason();
        UsePassword(old, "newpass1");
    }
    // A refusal shows its own reason.
    gValue.mPassword = "not the password";
    EXPECT_EQ(RunTask("ChangePassword"), 1004);
    EXPECT_FALSE(Reason().empty());
}

TEST_F(OperatorE2E, AHugeAnswerIsLoggedByItsHeadAndTheLogKeepsItsLines)
{
    ASSERT_EQ(RunTask("Login"), 0);
    zqlog_write("an earlier line");
    Json::Value answer;
    answer["result"] = 0;
    answer["basicbalance"] = "7.00";
    answer["pad"] = std::string(3 * 1024 * 1024, 'x');
    // Three megabytes through a sanitizer build on a loaded machine can pause
    // longer than the fixture's 2 s between bytes: the program's own bound.
    ServiceTiming t = GetServiceTiming();
    t.receiveTimeoutMs = ServiceTiming {}.receiveTimeoutMs;
    SetServiceTiming(t);
    Json::Value knobs;
    knobs["answers"]["/user/wallet"] = answer;
    ASSERT_FALSE(m_double.Control("POST", "/knobs", knobs).isNull());
    ASSERT_EQ(RunTask("Balance"), 0);
    EXPECT_EQ(gValue.mBalance.Get(), "7.00");
    zqlog_write("a later line");
    const std::string log = LogText();
    EXPECT_LT(log.size(), 64u * 1024u);
    EXPECT_NE(log.find("an earlier line"), std::string::npos);
    EXPECT_NE(log.find("a later line"), std::string::npos);
    const size_t recv = log.rfind("ZQmobrv:recv=");
    ASSERT_NE(recv, std::string::npos);
    const std::string line = log.substr(recv, log.find('\n', recv) - recv);
    EXPECT_LT(line.size(), 4096u);
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(\.\.\.\(3[0-9]{6} bytes\)$)")))
        << line.substr(line.size() > 80 ? line.size() - 80 : 0);
}

TEST_F(OperatorE2E, AttemptCounts)
{
    ASSERT_EQ(RunTask("Login"), 0);
    // Three lost answers, then one: four attempts.
    ASSERT_TRUE(m_double.Knobs(R"({"api_faults": {"/user/wallet": {"mode": "close_before_head", "count": 3}}})"));
    EXPECT_EQ(RunTask("Balance"), 0);
    EXPECT_EQ(m_double.Requests("/user/wallet").size(), 4u);
    // Never an answer: eleven attempts, then 101.
    ASSERT_TRUE(m_double.Knobs(R"({"api_faults": {"/user/credits": {"mode": "close_before_head"}}})"));
    EXPECT_EQ(RunTask("Quertinter"), 101);
    EXPECT_EQ(m_double.Requests("/user/credits").size(), 11u);
    // An HTTPS connection closed before its answer once, then answered: the
    // sign-in succeeds on the second attempt, still over HTTPS.
    ASSERT_TRUE(m_double.Knobs(
        R"({"api_faults": {"/account/login": {"mode": "close_before_head", "count": 1, "scheme": "https"}}})"));
    const size_t loginsBefore = m_double.Requests("/account/login").size();
    EXPECT_EQ(RunTask("Login"), 0);
    Json::Value logins = m_double.Requests("/account/login");
    ASSERT_EQ(logins.size(), loginsBefore + 2);
    EXPECT_EQ(logins[Json::ArrayIndex(loginsBefore + 1)]["scheme"].asString(), "https");
    EXPECT_EQ(logins[Json::ArrayIndex(loginsBefore + 1)]["outcome"].asString(), "ok");
    // HTTPS that times out is retried too: eleven attempts.
    ServiceTiming t = GetServiceTiming();
    t.httpsTotalTimeoutMs = 300;
    SetServiceTiming(t);
    ASSERT_TRUE(m_double.Knobs(
        R"({"api_faults": {"/account/login": {"mode": "no_answer", "delay_ms": 1000, "scheme": "https"}}})"));
    EXPECT_EQ(RunTask("Login"), 101);
    EXPECT_EQ(m_double.Requests("/account/login").size(), loginsBefore + 2 + 11u);
}

TEST_F(OperatorE2E, ASignInAnswerCutMidBodyIsAskedAgainAsANewRequest)
{
    // The service carried the first request out and spent its nonce; the
    // retry carries a fresh nonce and signature, and is answered.
    ASSERT_TRUE(m_double.Knobs(
        R"({"api_faults": {"/account/login": {"mode": "cut_body", "count": 1, "scheme": "https"}}})"));
    EXPECT_EQ(RunTask("Login"), 0) << Reason();
    EXPECT_EQ(gValue.mUid.Get(), "1001");
    Json::Value logins = m_double.Requests("/account/login");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0]["fault"]["mode"].asString(), "cut_body");
    EXPECT_NE(logins[1]["params"]["nonce"].asString(), logins[0]["params"]["nonce"].asString());
    EXPECT_NE(logins[1]["target"].asString(), logins[0]["target"].asString());
    EXPECT_TRUE(logins[1]["sign_ok"].asBool());
    EXPECT_EQ(logins[1]["outcome"].asString(), "ok");

    // Cut every time: the attempts run out, and no reason of the service's
    // stands for the failure; the sign-in page says it in its own words.
    ASSERT_TRUE(m_double.Knobs(R"({"api_faults": {"/account/login": {"mode": "cut_body", "scheme": "https"}}})"));
    gValue.mUid.Set("");
    EXPECT_EQ(RunTask("Login"), 101);
    EXPECT_EQ(Reason(), "");
    logins = m_double.Requests("/account/login");
    ASSERT_EQ(logins.size(), 2u + TaskRun::kMaxRetries + 1);
    for (const Json::Value& rec : logins)
        EXPECT_NE(rec["outcome"].asString(), "nonce reused");
}

TEST_F(OperatorE2E, AnUntrustedCertificateIsRefused)
{
    // The system's authorities do not know the double's test authority.
    SetHttpsCaFile("/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(RunTask("Login"), 101);
    EXPECT_EQ(gValue.mUid.Get(), "");
    EXPECT_EQ(m_double.Requests("/account/login").size(), 0u);
}

TEST_F(OperatorE2E, ADestroyedOwnerGetsNothingAndDestructionIsPrompt)
{
    ASSERT_EQ(RunTask("Login"), 0);
    ServiceTiming t = GetServiceTiming();
    t.receiveTimeoutMs = 60000;
    t.retryPauseMs = 1000;
    SetServiceTiming(t);
    ASSERT_TRUE(m_double.Knobs(R"({"api_faults": {"/user/wallet": {"mode": "no_answer", "delay_ms": 30000}}})"));
    const size_t before = m_window.results.size();
    auto task = std::make_unique<ZQmobrv>();
    task->Start(m_window.m_hWnd, "Balance");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Steady::now();
    task.reset();
    EXPECT_LT(Steady::now() - start, std::chrono::milliseconds(1000));
    const auto end = Steady::now() + std::chrono::milliseconds(200);
    while (Steady::now() < end)
        platform::ui::PumpMessages();
    EXPECT_EQ(m_window.results.size(), before);
}

} // namespace
