// The uploads: the error-report body byte for byte, its size limit, the
// bounded configuration request, the usage values and the read report.
#include "service/ErrorReport.h"
#include "service/UploadTasks.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/Paths.h"
#include "service/TaskRun.h"
#include "service/TaskTable.h"
#include "store/zqaction.h"
#include "store/zqerrlog.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

// Copies summary and detail up to their array sizes without adding a terminator. The zeroed record
// ends shorter texts in NUL, while a text as long as the array fills it completely, which the body
// test relies on.
TErrLog Record(int level, const std::string& summary, const std::string& detail)
{
    TErrLog r {};
    r.level = level;
    std::memcpy(r.summary, summary.data(), std::min(summary.size(), sizeof r.summary));
    std::memcpy(r.detail, detail.data(), std::min(detail.size(), sizeof r.detail));
    return r;
}

// Reads the whole file as bytes. A missing file gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixes the identity values the request bodies carry, keeps the log in the test directory, and
// shortens the error-report pauses to 1–4 ms so the retry tests finish quickly.
class UploadTasksTest : public servicetest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        gValue.mSipVersion = "2.1";
        gValue.mMobile.Set("13800000001");
        gValue.mCallee = "01088880000";
        gValue.mErrLogSize = 0;
        zqlog_init((m_dir.Path() + "/").c_str());
        ErrorReportTiming t;
        t.firstPauseMs = 1;
        t.maxPauseMs = 4;
        SetErrorReportTiming(t);
    }
    void TearDown() override
    {
        // Restores the default timing, clears the base and the record list, so nothing from this
        // test reaches the next.
        SetErrorReportTiming(ErrorReportTiming {});
        SetErrorReportBase("");
        zqerrlog_clear();
        zqlog_uninit();
        ServiceTest::TearDown();
    }
    // Each call replaces the server, destroying the previous one. The task base and the
    // error-report base both point at the new port, so request and connection counts start from
    // zero.
    void Serve(std::vector<Reply> replies)
    {
        m_server = std::make_unique<LoopbackServer>(std::move(replies));
        PointAt(m_server->Base());
        SetErrorReportBase("http://127.0.0.1:" + std::to_string(m_server->Port()));
    }
    // Computes the task's input as it would be at start, then runs the operation on this thread
    // with no stop token.
    int Run(TaskOperation op)
    {
        TaskRun run(nullptr, "t", {}, servicetest::InputAtStart(op));
        return op(run);
    }
    std::string Log() { return ReadAll(m_dir.File("log.log")); }
    // Folder plus name of the running program. Used as the client's program path so the body built
    // here can match the one the task sends.
    static std::string ProgramPath()
    {
        std::string name, folder;
        SplitModulePath(name, folder);
        return folder + name;
    }
    std::unique_ptr<LoopbackServer> m_server;
};

TEST(ErrorLogBody, IsByteExact)
{
    // Identity fields; the content line below shows brand, version, SIP version, uid, caller and
    // callee as they end up.
    ErrorReportClient client {"/opt/tarvo/tarvo", "tarvo", "1.0.0", "2.1", "1001", "13800000001", "010"};
    // The src value joins the program path, brand, "mini", version and a fixed suffix with
    // underscores.
    const std::string src = "/opt/tarvo/tarvo_tarvo_mini_1.0.0_errorlogupload";
    const std::string content =
        R"({"bid":"tarvo","call":"13800000001","called":"010","pv":"mini","sipv":"2.1","uid":"1001","v":"1.0.0"})"
        "\n";
    // One record gives one object in the list, with the quotes in its detail escaped, followed by
    // a line feed and the closing bracket.
    EXPECT_EQ(BuildErrorLogBody(client, {Record(4, "reg failed", "401 \"x\"")}),
              "content=" + content + R"(&list=[{"category":"mini_sip_error","detail":"401 \"x\"","src":")" + src +
                  R"(","summary":"reg failed"})" "\n]");

    // Several records: each object ends in a line feed, a comma between them;
    // a 512-byte text without terminator is taken whole; GBK stays GBK.
    const std::string full(512, 's');
    // Level 1 maps to io_error, and level 9 gets the fallback category string shown. The 512-byte
    // summary is sent whole.
    EXPECT_EQ(BuildErrorLogBody(client, {Record(1, "a", "中文"), Record(9, full, "")}),
              "content=" + content + R"(&list=[{"category":"io_error","detail":"中文","src":")" + src +
                  R"(","summary":"a"})" "\n" R"(,{"category":"nokwown error!","detail":"","src":")" + src +
                  R"(","summary":")" + full + R"("})" "\n]");
    // An empty list still sends the content, followed by an empty list.
    EXPECT_EQ(BuildErrorLogBody(client, {}), "content=" + content + "&list=[]");

    // The program path is cut to 255 bytes.
    client.programPath = std::string(300, 'p');
    // A 300-byte path is cut to 255 bytes before the brand. Level 2's category contains
    // rpc_timeout.
    const std::string body = BuildErrorLogBody(client, {Record(2, "", "")});
    EXPECT_NE(body.find("\"src\":\"" + std::string(255, 'p') + "_tarvo_mini_"), std::string::npos);
    EXPECT_NE(body.find("rpc_timeout"), std::string::npos);
    EXPECT_STREQ(ErrorLogCategory(3), "db_conn_error");
}

TEST_F(UploadTasksTest, UploadSendsTheBodyAndClearsTheLogOnSuccess)
{
    const std::string file = m_dir.File("errlog.dat");
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    zqerrlog_add(4, "reg failed", "detail");
    // The add wrote the record and left the list; a reload brings it back as at start-up.
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    ASSERT_EQ(zqerrlog_list().size(), 1u);

    ErrorReportClient client {ProgramPath(), "tarvo", "1.0.0", "2.1", "1001", "13800000001", "01088880000"};
    // Built from the same list before uploading, so the sent body can be compared byte for byte.
    const std::string body = BuildErrorLogBody(client, zqerrlog_list());

    // Refused: the list and the file stay.
    Serve({Reply::Json(R"({"result":3,"reason":"too large"})")});
    EXPECT_EQ(Run(TaskErrorLogUpLoad), 3);
    EXPECT_EQ(zqerrlog_list().size(), 1u);
    EXPECT_TRUE(platform::FileExists(file));
    EXPECT_NE(Log().find("上报错误日志出错,ret=3"), std::string::npos);

    Serve({Reply::Json(R"({"result":0})")});
    EXPECT_EQ(Run(TaskErrorLogUpLoad), 0);
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The request must be a HTTP/1.0 POST whose Content-Length is the body's size, with exactly
    // that body after the blank line.
    EXPECT_EQ(requests[0].rfind("POST /reportlist.action HTTP/1.0\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
    // Success empties the list and deletes the file.
    EXPECT_TRUE(zqerrlog_list().empty());
    EXPECT_FALSE(platform::FileExists(file));

    // Nothing to send: nothing is sent.
    Serve({Reply::Json(R"({"result":0})")});
    EXPECT_EQ(Run(TaskErrorLogUpLoad), 0);
    EXPECT_EQ(m_server->Connections(), 0u);
    EXPECT_NE(Log().find("ErrorLogUpLoad return!"), std::string::npos);
}

TEST_F(UploadTasksTest, UploadTakesOffOnlyWhatItSent)
{
    const std::string file = m_dir.File("errlog.dat");
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    // The first record is written and reloaded as if from the last run. The second is added after
    // this "start-up", so only the file holds it.
    zqerrlog_add(4, "from the last run", "a");
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0); // start-up: the list holds the file's record
    zqerrlog_add(4, "logged since start-up", "b");

    // The upload is started with the callee of the moment; the dial pad
    // moves on and the phone logs again while the answer is awaited.
    gValue.mCallee = "01088880000";
    // The input is computed through the task table with the current callee. The callee then
    // changes before the operation runs, and the sent body must still carry the old one.
    const TaskEntry* entry = FindTask("ErrorLogUpLoad");
    ASSERT_NE(entry, nullptr);
    TaskRun run(nullptr, "ErrorLogUpLoad", {}, entry->input ? entry->input() : "");
    gValue.mCallee = "13800000099";
    // A third record is logged while the request is out, and it must not be sent or dropped.
    Serve({Reply::Json(R"({"result":0})").WhileWaiting([] { zqerrlog_add(4, "logged during the upload", "c"); })});
    ASSERT_EQ(entry->op(run), 0);
    const std::string sent = m_server->Requests()[0];
    EXPECT_NE(sent.find("from the last run"), std::string::npos);
    EXPECT_NE(sent.find(R"("called":"01088880000")"), std::string::npos) << sent;

    // What was sent is gone; what was not, stays for the next upload.
    EXPECT_TRUE(zqerrlog_list().empty());
    // The list is empty, but a reload shows the two unsent records still in the file, in the order
    // they were logged.
    ASSERT_EQ(zqerrlog_load(file.c_str()), 0);
    std::vector<std::string> left;
    for (const TErrLog& r : zqerrlog_list())
        left.emplace_back(r.summary);
    EXPECT_EQ(left, (std::vector<std::string> {"logged since start-up", "logged during the upload"}));

    // The next upload sends those two, and then the file is gone.
    Serve({Reply::Json(R"({"result":0})")});
    EXPECT_EQ(Run(TaskErrorLogUpLoad), 0);
    EXPECT_NE(m_server->Requests()[0].find("logged during the upload"), std::string::npos);
    EXPECT_TRUE(zqerrlog_list().empty());
    EXPECT_FALSE(platform::FileExists(file));
}

TEST_F(UploadTasksTest, UploadAtTheServiceSizeLimitGivesTwoAndSendsNothing)
{
    ASSERT_EQ(zqerrlog_load(m_dir.File("errlog.dat").c_str()), 0);
    zqerrlog_add(4, "s", "d");
    ASSERT_EQ(zqerrlog_load(m_dir.File("errlog.dat").c_str()), 0);
    ErrorReportClient client {ProgramPath(), "tarvo", "1.0.0", "2.1", "1001", "13800000001", "01088880000"};
    // The exact size of the body the upload would send. A limit equal to it gives 2 with no
    // connection, and one byte more lets it through, so the body must be strictly smaller than the
    // limit.
    const int size = static_cast<int>(BuildErrorLogBody(client, zqerrlog_list()).size());

    Serve({Reply::Json(R"({"result":0})")});
    gValue.mErrLogSize = size;
    EXPECT_EQ(Run(TaskErrorLogUpLoad), 2);
    EXPECT_EQ(m_server->Connections(), 0u);
    EXPECT_EQ(zqerrlog_list().size(), 1u);
    gValue.mErrLogSize = size + 1;
    EXPECT_EQ(Run(TaskErrorLogUpLoad), 0);
    EXPECT_EQ(m_server->Connections(), 1u);
}

TEST_F(UploadTasksTest, ConfigRequestFillsTheLimitsAndGivesUpAfterItsPasses)
{
    gValue.mErrLogUpFlag = -1;
    Serve({Reply::Json(R"({"result":0,"upflag":1,"size":4096})")});
    EXPECT_EQ(Run(TaskGetErrorLogConfig), 0);
    EXPECT_EQ(gValue.mErrLogUpFlag, 1);
    EXPECT_EQ(gValue.mErrLogSize, 4096);
    ASSERT_EQ(m_server->Requests().size(), 1u);
    // The configuration is asked with a GET carrying bid, pv, v and sipv in that order.
    EXPECT_EQ(m_server->Requests()[0].rfind("GET /reportcontrol.action?bid=tarvo&pv=mini&v=1.0.0&sipv=2.1 HTTP/1.0", 0),
              0u);

    // A service that never answers: a bounded number of passes, then 101.
    ErrorReportTiming t = GetErrorReportTiming();
    // Three passes against a server that closes every connection. Each pass makes the task run's
    // own tries, so connections equal passes times (kMaxRetries + 1). The log says "again" only
    // between passes (2 for 3 passes), and the earlier size stays.
    t.maxPasses = 3;
    SetErrorReportTiming(t);
    Serve({Reply::Close()});
    EXPECT_EQ(Run(TaskGetErrorLogConfig), 101);
    EXPECT_EQ(m_server->Connections(), 3u * (TaskRun::kMaxRetries + 1));
    EXPECT_EQ(gValue.mErrLogSize, 4096);
    std::string log = Log();
    size_t again = 0;
    for (size_t at = log.find("GetErrorLogConfig Request again!"); at != std::string::npos;
         at = log.find("GetErrorLogConfig Request again!", at + 1))
        ++again;
    EXPECT_EQ(again, 2u);
}

TEST_F(UploadTasksTest, ConfigRequestEndsWhenItsTaskStops)
{
    // A near-endless pass count with 50 ms pauses means only the stop can end the request. It is
    // asked after 150 ms and must end within 2 s with 101.
    ErrorReportTiming t;
    t.maxPasses = 1000000;
    t.firstPauseMs = 50;
    t.maxPauseMs = 50;
    SetErrorReportTiming(t);
    Serve({Reply::Close()});
    std::stop_source stop;
    std::atomic<int> result {-1};
    // The token comes from a separate stop_source, not the jthread's own, and the thread is joined
    // explicitly before the result is read.
    std::jthread worker([&] {
        TaskRun run(nullptr, "GetErrorLogConfig", stop.get_token());
        result = TaskGetErrorLogConfig(run);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(result.load(), 101);
}

TEST(UsageUpload, ValuesAreFourFieldsPerRecordJoinedByBars)
{
    TAction a {};
    a.adpid = 3;
    a.adid = 5;
    a.ctime = 1765700000;
    TAction b {};
    b.adpid = 12;
    b.adid = 1;
    b.ctime = 1765700123;
    // adpid is padded to four digits and adid to three, ctime is kept as it is, and usedtime is 0.
    // Records are joined by bars: 3,5 becomes 0003,005.
    EXPECT_EQ(UsageValues({a, b}), "0003,005,1765700000,0|0012,001,1765700123,0");
    EXPECT_EQ(UsageValues({}), "");
    EXPECT_EQ(UsageJson({a}), R"({"keys":"adpid,adid,ctime,usedtime","values":"0003,005,1765700000,0"})");
}

TEST_F(UploadTasksTest, UserActionSendsTakenRecordsAndNothingWhenThereAreNone)
{
    zqaction_load(m_dir.File("action.dat").c_str());
    Serve({Reply::Json(R"({"result":0})")});
    // With no records, the task gives 0 without connecting.
    EXPECT_EQ(Run(TaskUserAction), 0);
    EXPECT_EQ(m_server->Connections(), 0u);

    zqaction_add(3, 5);
    zqaction_add(12, 1);
    EXPECT_EQ(Run(TaskUserAction), 0);
    ASSERT_EQ(m_server->Connections(), 1u);
    const std::string target = m_server->Requests()[0];
    // The request is a GET with data carrying "act=" encoded, so its equals sign appears as %3D.
    EXPECT_NE(target.find("GET /tarvo/statistic/act_upload?auth_type=uid&data=act%3D"), std::string::npos);
    // The usage JSON is form-encoded as act's value, and the data once more.
    const std::string once = UrlEncode(R"({"keys":"adpid,adid,ctime,usedtime","values":"0003,005,)");
    EXPECT_NE(target.find(UrlEncode(once)), std::string::npos) << target;
    std::vector<TAction> left;
    // Taking what is left shows the sent records are gone from the store.
    zqaction_take(left);
    EXPECT_TRUE(left.empty());

    // Records taken for a refused upload are gone all the same.
    zqaction_add(3, 6);
    // A refusal with 500 is the result, yet the records taken for it are not put back. The log
    // names the task's failed head check.
    Serve({Reply::Json(R"({"result":500})")});
    EXPECT_EQ(Run(TaskUserAction), 500);
    zqaction_take(left);
    EXPECT_TRUE(left.empty());
    EXPECT_NE(Log().find("UserAction PraseJsonHead return!"), std::string::npos);
}

TEST_F(UploadTasksTest, FeedbackSendsTheTextTakenAtTheStart)
{
    gValue.mFeedbackText = UrlEscape("a&b");
    gValue.mEmail.Set("e@t");
    Serve({Reply::Json(R"({"result":0})")});
    EXPECT_EQ(Run(TaskIdeaBack), 0);
    // The content keeps its page escape (a%26b), and the whole data is encoded once more for the
    // query.
    EXPECT_NE(m_server->Requests()[0].find(
                  "data=" + UrlEncode("content=a%26b&clientVer=1.0.0&mobile=13800000001&productId=minizq&title=idea&email=e@t") +
                  "&"),
              std::string::npos)
        << m_server->Requests()[0];

    // A text the page takes next, while this one is on its way, is not sent in its place.
    const TaskEntry* entry = FindTask("IdeaBack");
    ASSERT_NE(entry, nullptr);
    gValue.mFeedbackText = UrlEscape("first");
    // The input is captured with "first". The text changes to "second" before the operation runs,
    // and "first" must be what is sent.
    TaskRun run(nullptr, "IdeaBack", {}, entry->input ? entry->input() : "");
    gValue.mFeedbackText = UrlEscape("second");
    Serve({Reply::Json(R"({"result":0})")});
    EXPECT_EQ(entry->op(run), 0);
    EXPECT_NE(m_server->Requests()[0].find("data=" + UrlEncode("content=first&")), std::string::npos)
        << m_server->Requests()[0];
}

TEST_F(UploadTasksTest, AHugeReadReportResultIsLoggedByItsHeadAndTheLogKeepsItsLines)
{
    zqlog_write("an earlier line");
    // A result string of 2 MiB (2097152 bytes).
    Serve({Reply::Json("{\"result\":\"" + std::string(2 * 1024 * 1024, 'r') + "\"}")});
    TaskRun run(nullptr, "PushReadFeedback", {}, PushReadFeedbackInput("p78"));
    EXPECT_EQ(TaskPushReadFeedback(run), 0);
    zqlog_write("a later line");
    const std::string log = Log();
    EXPECT_NE(log.find("an earlier line"), std::string::npos) << "the log was deleted";
    EXPECT_NE(log.find("a later line"), std::string::npos);
    // The result is logged by its head with the total byte count, keeping the line under 4096
    // bytes. The earlier and later lines show the log file was kept and still takes new lines.
    const size_t at = log.find("push阅读上报结果=");
    ASSERT_NE(at, std::string::npos);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_LT(line.size(), 4096u);
    EXPECT_NE(line.find("...(2097152 bytes)"), std::string::npos) << line.substr(line.size() > 80 ? line.size() - 80 : 0);
}

} // namespace
