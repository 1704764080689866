// The configuration, contact, family-number and upload tasks against the
// operator double on loopback: every task through a task object with real
// signatures, what each answer leaves in gValue, contact.db and the settings
// files, and the service's refusals as results.
#include "service/ErrorReport.h"
#include "tests/service/ResultWindow.h"
#include "service/TaskTable.h"
#include "service/ZQmobrv.h"

#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "store/ContactStatements.h"
#include "store/zqaction.h"
#include "store/zqcontact.h"
#include "store/zqerrlog.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/OperatorDouble.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using servicetest::ResultWindow;

tarvo_test::OperatorDouble* gDouble = nullptr;

// Fixture for the end-to-end task tests. Each test starts from a reset double, gValue filled from
// the double's state, and settings, log and contact store kept in the test's own directory. A UI
// thread and a result window receive each task's result.
class TasksE2E : public servicetest::ServiceTest {
protected:
    // Starts one double for the whole suite. If the start fails, it is deleted and the pointer is
    // left null, so every test fails in SetUp instead of dereferencing it.
    static void SetUpTestSuite()
    {
        gDouble = new tarvo_test::OperatorDouble;
        if (!gDouble->Start()) {
            delete gDouble;
            gDouble = nullptr;
        }
    }
    // Deleting a null pointer does nothing, so this works whether or not the start succeeded.
    static void TearDownTestSuite()
    {
        delete gDouble;
        gDouble = nullptr;
    }
    void SetUp() override
    {
        ServiceTest::SetUp();
        // Every later step calls through gDouble, so the test stops here when the suite-level
        // start failed.
        ASSERT_NE(gDouble, nullptr) << "the operator double did not start";
        // The reset clears the requests and knobs an earlier test left at the double. A null
        // answer means the control call itself failed.
        ASSERT_FALSE(gDouble->Control("POST", "/reset").isNull());
        // Brand, account and password hash come from the double's own state, so the signatures the
        // tasks compute can match what the double checks (sign_ok).
        const Json::Value& s = gDouble->State();
        gValue.mAgwHttp = gDouble->Url("api_http");
        gValue.mAgwHttps = gDouble->Url("api_https");
        gValue.mBrandId = s["brand"].asString();
        gValue.mUid.Set(s["account"]["uid"].asString());
        gValue.mMobile.Set(s["account"]["mobile"].asString());
        gValue.mPasswordMd5 = s["account"]["password_md5"].asString();
        // The error-report test expects this version back as the sipv field of the configuration
        // request.
        gValue.mSipVersion = "2.1";
        SetErrorReportBase(gDouble->Url("errreport"));
        // Code that reads TARVO_APP_DIR now finds the test directory. TearDown unsets it so the
        // next test does not inherit it.
        setenv("TARVO_APP_DIR", m_dir.Path().c_str(), 1);
        zqsyscfg_init(m_dir.File("system.ini").c_str());
        zqlog_init((m_dir.Path() + "/").c_str());
        // The contact store opens in the test directory with default options. Contact and
        // family-number checks read it back through zqcontact_query.
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
        // The UI thread must run before the window is created, because task results reach m_window
        // as messages pumped on that thread.
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(m_window.Create());
    }
    void TearDown() override
    {
        // Undoes SetUp roughly in reverse. The settings file path is emptied and the error-report
        // base cleared, so no later test writes into this test's directory or reports to this
        // double.
        platform::ui::UiThreadStop();
        zqcontact_close();
        zqlog_uninit();
        zqsyscfg_init("");
        unsetenv("TARVO_APP_DIR");
        SetErrorReportBase("");
        ServiceTest::TearDown();
    }
    // input: the request data the task starts with, as a screen hands it
    // over; nullptr: what the task reads when it starts.
    LPARAM RunTask(const char* name, const char* input = nullptr)
    {
        // The window's result list grows across a whole test. Only a result added after this count
        // belongs to this run.
        const size_t before = m_window.results.size();
        ZQmobrv task;
        // With input, the task starts with that data as a screen hands it over. Without input, the
        // task reads its own request data when it starts.
        if (input)
            task.Start(m_window.m_hWnd, name, input);
        else
            task.Start(m_window.m_hWnd, name);
        // -999 is returned when no result arrived in time, so a comparison against an expected
        // code fails visibly instead of hanging.
        if (!uitest::PumpUntil([&] { return m_window.results.size() > before; }))
            return -999;
        // Matching the name catches a late result of an earlier task being taken for this one.
        EXPECT_EQ(m_window.results.back().first, name);
        return m_window.results.back().second;
    }
    // What the last result carried.
    std::string Reason() const { return m_window.reasons.empty() ? "" : m_window.reasons.back(); }
    // An empty list counts as not lost. Only the flag of the newest result matters.
    bool AnswerLost() const { return !m_window.lost.empty() && m_window.lost.back(); }

public:
    // Returns a null Json::Value when the double recorded nothing for the path. Field lookups on
    // it then give empty or false values, so the checks fail rather than crash.
    Json::Value LastRecord(const std::string& path)
    {
        Json::Value recs = gDouble->Requests(path);
        return recs.empty() ? Json::Value() : recs[recs.size() - 1];
    }
    std::string Log()
    {
        std::ifstream in(m_dir.File("log.log"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads every stored contact with the shared statement. The tests compare these contacts or
    // their count before and after tasks.
    static std::vector<TContact> Contacts()
    {
        std::vector<TContact> list;
        zqcontact_query(contact_sql::kAllContacts, list);
        return list;
    }

protected:
    ResultWindow m_window;
};

// One row of the table of answered tasks. setup runs just before the task, and check runs after
// its result arrived.
struct Row {
    const char* name;                      // task name
    const char* path;                      // its request path at the double
    std::function<void()> setup;           // what the screen sets before starting it
    std::function<void(TasksE2E&)> check;  // what the answer left behind
    const char* input = nullptr;           // request data the screen hands over; nullptr: none
};

// The rows run in table order within one test, against one double and one contact store. Each row
// checks the request's signature, the double's outcome, and what the answer left behind.
TEST_F(TasksE2E, EveryTaskIsAnsweredAndStoresWhatItsAnswerCarries)
{
    const Json::Value& s = gDouble->State();
    // The double's push and SIP relay ports. The static configuration's answer must carry them
    // into gValue.
    const int push = s["ports"]["push"].asInt();
    const int relay = s["ports"]["sip_relay"].asInt();
    // Cleared so the advert checks see only what this answer brought.
    gValue.mAdverts.Set(TAdvertLists {});
    const std::vector<Row> rows = {
        {"GetStaticConf", "/config/app", [] {}, [&](TasksE2E&) {
             EXPECT_EQ(gValue.mPushServer.Get().mPushServerIp, "127.0.0.1");
             EXPECT_EQ(gValue.mPushServer.Get().mPushServerPort, push);
             EXPECT_EQ(gValue.mSipServers.Get().mSipIp, (std::vector<std::string> {"127.0.0.1"}));
             EXPECT_EQ(gValue.mSipServers.Get().mSipPort, (std::vector<int> {relay}));
             EXPECT_EQ(gValue.mInfoOn, 1);
             EXPECT_EQ(gValue.mInfoHeight, 300);
             EXPECT_EQ(gValue.mServicePhoneNew, "4008001234");
         }},
        {"GetSysNotice", "/config/sysmsg", [] {}, [](TasksE2E&) {
             EXPECT_EQ(gValue.mSysNotice.Get().title, "系统公告");
             EXPECT_EQ(gValue.mSysNotice.Get().content, "Welcome to the demo service.\r\nEnjoy your calls.");
             EXPECT_EQ(gValue.mSysNotice.Get().buttonText, "查看");
             EXPECT_EQ(gValue.mSysNotice.Get().targetType, "out");
         }},
        {"GetAdvertConf", "/config/ad_conf", [] {}, [](TasksE2E&) {
             const TAdvertLists adverts = gValue.mAdverts.Get();
             // The lists are addressed by position. The answer fills the first list with two items
             // and the fifth with one.
             ASSERT_EQ(adverts[0].items.size(), 2u);
             EXPECT_EQ(adverts[0].items[1].url, "page=3010");
             EXPECT_EQ(adverts[0].index, 2);
             EXPECT_EQ(adverts[4].items.size(), 1u);
         }},
        {"CheckUpdate", "/config/update", [] { gDouble->Knobs(R"({"update_offer": true})"); }, [](TasksE2E&) {
             EXPECT_EQ(gValue.mNewVersion, "9.9.9");
             EXPECT_EQ(gValue.mUpdateMandatory, "0");
             EXPECT_NE(gValue.mUpdateAddr.find("/update/tarvo-setup.bin"), std::string::npos);
         }},
        {"ConfigMoreUI", "/config/more", [] { gValue.mUserStatus = 0; }, [](TasksE2E&) {
             EXPECT_EQ(gValue.mUserStatus, 1);
             std::string text;
             zqsyscfg_read("userstatus", text);
             EXPECT_EQ(text, "1");
         }},
        {"GetCPC", "/statistic/cpc", [] { gValue.mChannelId.clear(); }, [](TasksE2E&) {
             EXPECT_EQ(gValue.mChannelId, "demo");
             std::string text;
             zqinvite_read("channelid", text);
             EXPECT_EQ(text, "demo");
         }},
        {"SendInstallInfo", "/statistic/install", [] {}, [](TasksE2E& t) {
             EXPECT_EQ(t.LastRecord("/statistic/install")["data"]["ptype"].asString(), "pc");
         }},
        {"CheckContact", "/contacts/info", [] {}, [](TasksE2E&) { EXPECT_EQ(gValue.mContactNum, "3"); }},
        {"DownloadContact", "/contacts/down", [] {}, [](TasksE2E& t) {
             // Counts stored contacts that match by number and carry the expected fields. A total
             // of exactly 3 means the three downloaded entries matched once in all.
             int found = 0;
             for (const TContact& c : t.Contacts()) {
                 if (c.mobile == "13800000011")
                     found += c.nickname == "AliceWang" && c.email == "alice@tarvo.test";
                 if (c.fixphone == "01088880000")
                     found += c.nickname == "Bob";
                 if (c.mobile == "13900000003")
                     found += c.nickname == "张三" && c.remark == "朋友";
             }
             EXPECT_EQ(found, 3);
         }},
        {"UploadContact", "/contacts/backup", [] {}, [](TasksE2E&) {}},
        {"Recall", "/call", [] { gValue.mCallee = "13800000005"; }, [](TasksE2E& t) {
             EXPECT_EQ(t.LastRecord("/call")["data"]["callee"].asString(), "13800000005");
         }},
        {"CheckFamilyNumber", "/fn/query", [] { gValue.mFamilyNumberList.Set(""); }, [](TasksE2E&) {
             EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000002");
             std::vector<TFamily> family;
             zqcontact_query(contact_sql::kAllFamily, family);
             ASSERT_EQ(family.size(), 1u);
             EXPECT_EQ(family[0].nickname, "亲情号");
             EXPECT_EQ(family[0].phonenumber, "13900000002");
         }},
        {"ModifyFamilyNumber", "/fn/modify",
         [] {
             gValue.mFamilyNumberOld = "13900000002";
             gValue.mFamilyNumberNew = "13900000008";
         },
         [](TasksE2E&) {
             EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000008");
         }},
        {"UserAction", "/statistic/act_upload", [] {
             // Two usage records for the task to send. The check finds them zero-padded: adpid 3
             // becomes 0003 and adid 5 becomes 005.
             zqaction_add(3, 5);
             zqaction_add(12, 1);
         }, [](TasksE2E& t) {
             // The act field reaches the double form-encoded and is decoded once here before
             // matching.
             const std::string act = UrlDecode(t.LastRecord("/statistic/act_upload")["data"]["act"].asString());
             EXPECT_NE(act.find(R"("keys":"adpid,adid,ctime,usedtime")"), std::string::npos) << act;
             EXPECT_NE(act.find(R"("values":"0003,005,)"), std::string::npos) << act;
             // The first record ends with usedtime 0, then a bar, then the second record,
             // 0012,001.
             EXPECT_NE(act.find(",0|0012,001,"), std::string::npos) << act;
         }},
        {"IdeaBack", "/statistic/feedback", [] { gValue.mFeedbackText = UrlEscape("good & fast"); }, [](TasksE2E& t) {
             const Json::Value data = t.LastRecord("/statistic/feedback")["data"];
             EXPECT_EQ(UrlDecode(data["content"].asString()), "good & fast");
             EXPECT_EQ(data["productId"].asString(), "minizq");
         }},
        {"PushReadFeedback", "/statistic/push_notify", [] {}, [](TasksE2E& t) {
             EXPECT_EQ(t.LastRecord("/statistic/push_notify")["data"]["push_id"].asString(), "p9");
             EXPECT_NE(t.Log().find("push阅读上报结果=ok"), std::string::npos);
         }, "push_id=p9"},
    };
    // Loads the action store from the test directory before the table, so the UserAction row's
    // adds go to a fresh file.
    zqaction_load(m_dir.File("action.dat").c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.setup();
        // On failure the service's reason is printed, showing which refusal stopped the task.
        ASSERT_EQ(RunTask(row.name, row.input), 0) << Reason();
        const Json::Value rec = LastRecord(row.path);
        EXPECT_TRUE(rec["sign_ok"].asBool());
        EXPECT_EQ(rec["outcome"].asString(), "ok");
        row.check(*this);
    }
}

// Refusals, whether the double's own or forced through its knobs, come back as the task's result,
// and the state they would change stays as it was.
TEST_F(TasksE2E, RefusalsAreTheResultAndChangeNothing)
{
    // The double's own refusals.
    gValue.mCallee = "1";
    // A one-digit callee is refused by the double with 405 and a reason, and that pair is the
    // task's result.
    EXPECT_EQ(RunTask("Recall"), 405);
    EXPECT_EQ(Reason(), "callee too short");
    // The demo account may hold three family numbers, as the family-number
    // form says, and holds one; the service's refusal names the limit.
    gValue.mFamilyNumberList.Set("13900000002");
    // After each accepted add, the list holds just the number added: 13900000002, then
    // 13900000004, then 13900000005.
    for (const char* number : {"13900000004", "13900000005"}) {
        gValue.mFamilyNumber = number;
        EXPECT_EQ(RunTask("AddFamilyNumber"), 0) << number;
        EXPECT_EQ(gValue.mFamilyNumberList.Get(), number);
    }
    // The next add is refused with code 3 and the service's text. The list keeps the last accepted
    // number.
    gValue.mFamilyNumber = "13900000006";
    EXPECT_EQ(RunTask("AddFamilyNumber"), 3) << "the account has all its family numbers already";
    EXPECT_EQ(Reason(), "每个账号最多可设置 3 个亲情号码");
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000005");

    // Refusals and broken answers on every path.
    const std::pair<const char*, const char*> tasks[] = {
        {"GetStaticConf", "/config/app"}, {"GetSysNotice", "/config/sysmsg"}, {"GetAdvertConf", "/config/ad_conf"},
        {"CheckUpdate", "/config/update"}, {"ConfigMoreUI", "/config/more"}, {"GetCPC", "/statistic/cpc"},
        {"SendInstallInfo", "/statistic/install"}, {"CheckContact", "/contacts/info"},
        {"DownloadContact", "/contacts/down"}, {"UploadContact", "/contacts/backup"},
        {"CheckFamilyNumber", "/fn/query"}, {"ModifyFamilyNumber", "/fn/modify"},
        {"IdeaBack", "/statistic/feedback"}, {"PushReadFeedback", "/statistic/push_notify"},
    };
    // Values an answer would overwrite. After every path has been refused or broken, these must
    // still be in place.
    gValue.mSipServers.Update([](TSipServers& s) { s.mSipIp = {"10.1.1.1"}; });
    gValue.mContactNum = "0";
    // The contact count before the faults. A refused DownloadContact must not add or remove any
    // contact.
    const size_t contacts = Contacts().size();
    for (const auto& [name, path] : tasks) {
        // Each path is first given a 460 refusal, which must come back unchanged as the result. It
        // is then given a non-JSON body, which gives 101 and a log line naming the task. Each knob
        // call replaces the fault map, so only one path is faulted at a time.
        ASSERT_TRUE(gDouble->Knobs(std::string(R"({"api_faults": {")") + path +
                                   R"(": {"mode": "code", "code": 460, "reason": "no"}}})"));
        EXPECT_EQ(RunTask(name), 460) << name;
        ASSERT_TRUE(gDouble->Knobs(std::string(R"({"api_faults": {")") + path + R"(": {"mode": "not_json"}}})"));
        EXPECT_EQ(RunTask(name), 101) << name;
        EXPECT_NE(Log().find(std::string(name) + " PraseJsonHead return!"), std::string::npos) << name;
    }
    EXPECT_EQ(gValue.mSipServers.Get().mSipIp, (std::vector<std::string> {"10.1.1.1"}));
    EXPECT_EQ(gValue.mContactNum, "0");
    EXPECT_EQ(Contacts().size(), contacts);
}

// The double carries the request out, then closes the connection before its
// head, or sends half of an answer announced whole. A changing request is
// not sent again: the service holds it once, and the window hears that the
// answer was lost. A read-only one is asked again, signed anew, and answered.
TEST_F(TasksE2E, AChangingRequestWhoseAnswerIsLostIsCarriedOutOnce)
{
    // A local Row that shadows the file's table row and holds only what these changing tasks need.
    struct Row {
        const char* name;
        const char* path;
        std::function<void()> setup;
    };
    const Row rows[] = {
        {"Recall", "/call", [] { gValue.mCallee = "13800000005"; }},
        {"IdeaBack", "/statistic/feedback", [] { gValue.mFeedbackText = UrlEscape("once"); }},
        {"AddFamilyNumber", "/fn/add", [] { gValue.mFamilyNumber = "13900000004"; }},
        {"checkinSignOn", "/check_in", [] {}},
        {"SendBindMobile", "/user/bind_req", [] { gValue.mBindMobile = "13900000009"; }},
    };
    // Both faults come after the double has carried the request out. The reset between faults
    // starts every path's request count at zero again.
    for (const char* fault : {"close_before_head", "cut_body"}) {
        ASSERT_FALSE(gDouble->Control("POST", "/reset").isNull());
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " " + fault);
            row.setup();
            // A count of 1 faults only the first answer, so a resend would succeed and show up as
            // a second record.
            ASSERT_TRUE(gDouble->Knobs(std::string(R"({"api_faults": {")") + row.path + R"(": {"mode": ")" + fault +
                                       R"(", "count": 1}}})"));
            // A lost answer gives 101, the lost flag, and no reason, since the service gave none.
            EXPECT_EQ(RunTask(row.name), 101);
            EXPECT_TRUE(AnswerLost());
            EXPECT_EQ(Reason(), "");
            const Json::Value recs = gDouble->Requests(row.path);
            ASSERT_EQ(recs.size(), 1u) << "sent again after its answer was lost";
            EXPECT_TRUE(recs[0]["sign_ok"].asBool());
        }
    }
    // The same request answered is no lost answer; a refusal is the service's
    // answer, not a lost one.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {}})"));
    EXPECT_EQ(RunTask("Recall"), 0);
    EXPECT_FALSE(AnswerLost());
    gValue.mCallee = "1";
    EXPECT_EQ(RunTask("Recall"), 405);
    EXPECT_FALSE(AnswerLost());
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/call": {"mode": "status", "status": 500}}})"));
    EXPECT_EQ(RunTask("Recall"), 101);
    EXPECT_FALSE(AnswerLost());
    EXPECT_EQ(gDouble->Requests("/call").size(), 4u);

    // Read-only: asked again after either fault with a fresh nonce, and the
    // cut start of an answer is not taken for one.
    for (const char* fault : {"close_before_head", "cut_body"}) {
        SCOPED_TRACE(fault);
        // The reset and the emptied count make the expected 3 come from the second, unfaulted
        // answer.
        ASSERT_FALSE(gDouble->Control("POST", "/reset").isNull());
        gValue.mContactNum = "0";
        ASSERT_TRUE(gDouble->Knobs(std::string(R"({"api_faults": {"/contacts/info": {"mode": ")") + fault +
                                   R"(", "count": 1}}})"));
        EXPECT_EQ(RunTask("CheckContact"), 0);
        EXPECT_FALSE(AnswerLost());
        EXPECT_EQ(gValue.mContactNum, "3");
        const Json::Value recs = gDouble->Requests("/contacts/info");
        // The first record is the faulted request, the second its retry. Different nonces show the
        // retry was signed anew.
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_TRUE(recs[1]["sign_ok"].asBool());
        EXPECT_EQ(recs[1]["outcome"].asString(), "ok");
        EXPECT_NE(recs[0]["params"]["nonce"].asString(), recs[1]["params"]["nonce"].asString());
    }
}

TEST_F(TasksE2E, ErrorReportsFollowTheServiceConfiguration)
{
    // The knobs set the double's error-report configuration. The task copies upflag and size into
    // gValue.
    ASSERT_TRUE(gDouble->Knobs(R"({"errlog_config": {"upflag": 1, "size": 100000}})"));
    ASSERT_EQ(RunTask("GetErrorLogConfig"), 0);
    EXPECT_EQ(gValue.mErrLogUpFlag, 1);
    EXPECT_EQ(gValue.mErrLogSize, 100000);
    // The configuration request is recorded under the errreport kind. It carries the brand and the
    // SIP version set in SetUp.
    Json::Value cfg = gDouble->Control("GET", "/requests?kind=errreport&path=/reportcontrol.action");
    ASSERT_EQ(cfg.size(), 1u);
    EXPECT_EQ(cfg[0]["fields"]["bid"].asString(), "tarvo");
    EXPECT_EQ(cfg[0]["fields"]["sipv"].asString(), "2.1");

    const std::string file = m_dir.File("errlog.dat");
    // The add writes the record but leaves the in-memory list, so a reload is needed before the
    // upload sees it.
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    zqerrlog_add(4, "register failed", "401 from 127.0.0.1");
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    ASSERT_EQ(RunTask("ErrorLogUpLoad"), 0);
    // One list upload, parsed by the double. Level 4 maps to the mini_sip_error category.
    Json::Value up = gDouble->Control("GET", "/requests?kind=errreport&path=/reportlist.action");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_TRUE(up[0]["parsed"].asBool());
    EXPECT_EQ(up[0]["content"]["uid"].asString(), "1001");
    EXPECT_EQ(up[0]["list"][0]["category"].asString(), "mini_sip_error");
    EXPECT_EQ(up[0]["list"][0]["detail"].asString(), "401 from 127.0.0.1");
    // A successful upload leaves the list empty.
    EXPECT_TRUE(zqerrlog_list().empty());

    // Too large for the service: the client keeps it and says 2.
    zqerrlog_add(4, std::string(400, 'x').c_str(), "d");
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    gValue.mErrLogSize = 300;
    EXPECT_EQ(RunTask("ErrorLogUpLoad"), 2);
    EXPECT_EQ(gDouble->Control("GET", "/requests?kind=errreport&path=/reportlist.action").size(), 1u);
    EXPECT_EQ(zqerrlog_list().size(), 1u);
    zqerrlog_clear();
}

} // namespace
