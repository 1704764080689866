#include "service/ZQmobrv.h"
#include "tests/service/ResultWindow.h"

#include "platform/ui/MessagePayload.h"
#include "service/ErrorReport.h"
#include "service/HostLookup.h"
#include "service/TaskTable.h"
#include "app/ZQValue.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string_view>
#include <thread>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

using Steady = std::chrono::steady_clock;

using servicetest::ResultWindow;

class ZQmobrvTest : public servicetest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(m_window.Create());
    }
    void TearDown() override
    {
        platform::ui::UiThreadStop();
        ServiceTest::TearDown();
    }
    // Pumps for a while so that a post that should not come would have come.
    void PumpFor(int ms)
    {
        const auto end = Steady::now() + std::chrono::milliseconds(ms);
        while (Steady::now() < end) {
            platform::ui::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool WaitForResults(size_t n)
    {
        return uitest::PumpUntil([&] { return m_window.results.size() >= n; });
    }

    ResultWindow m_window;
};

TEST_F(ZQmobrvTest, ATaskPostsItsNameAndResultOnce)
{
    LoopbackServer server({Reply::Json(R"({"result":0,"basicbalance":"1.00"})")});
    PointAt(server.Base());
    {
        ZQmobrv task;
        task.Start(m_window.m_hWnd, "Balance");
        ASSERT_TRUE(WaitForResults(1));
        PumpFor(50);
    }
    ASSERT_EQ(m_window.results.size(), 1u);
    EXPECT_EQ(m_window.results[0].first, "Balance");
    EXPECT_EQ(m_window.results[0].second, 0);
}

// Two tasks that finish close together: both results are posted before the
// window reads either, and each shows its own refusal's reason.
TEST_F(ZQmobrvTest, EachResultCarriesItsOwnReason)
{
    TaskRun recall(m_window.m_hWnd, "Recall", {});
    TaskRun family(m_window.m_hWnd, "AddFamilyNumber", {});
    TaskRun balance(m_window.m_hWnd, "Balance", {});
    recall.mReason = "callee too short";
    family.mReason = "full";
    balance.mReason = "an earlier answer's"; // a success shows no reason
    recall.PostResult(405);
    family.PostResult(3);
    balance.PostResult(0);
    ASSERT_TRUE(WaitForResults(3));
    EXPECT_EQ(m_window.reasons, (std::vector<std::string> {"callee too short", "full", ""}));
    EXPECT_EQ(m_window.lost, (std::vector<bool> {false, false, false}));
}

TEST_F(ZQmobrvTest, NamesOutsideTheTableStartNothing)
{
    LoopbackServer server({Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    ZQmobrv task;
    for (const char* name : {"balance", "BALANCE", "", "Login ", "Unknown"}) {
        task.Start(m_window.m_hWnd, name);
        EXPECT_FALSE(task.Running()) << name;
    }
    PumpFor(100);
    EXPECT_TRUE(m_window.results.empty());
    EXPECT_EQ(server.Connections(), 0u);
}

TEST_F(ZQmobrvTest, TheTableHoldsEveryName)
{
    std::set<std::string> names;
    for (const TaskEntry* e = TaskTableBegin(); e != TaskTableEnd(); ++e)
        names.insert(e->name);
    EXPECT_EQ(names.size(), 37u);
    for (const char* n : {"Login", "Quertinter", "checkinSignOn", "LoginOut", "PushReadFeedback", "TCPLogin"})
        EXPECT_TRUE(FindTask(n)) << n;
    EXPECT_FALSE(FindTask("CheckinSignOn"));
    EXPECT_FALSE(FindTask("TCPLogin")->postsResult);
}

// Whether a task may be asked again after its answer is lost: a request that
// changes something at the service is sent once. A task added to the table
// must be put in one of these rows, or this test fails.
TEST(TaskKinds, EveryTaskIsChangingOrReadOnly)
{
    const std::set<std::string> changing = {
        "Recall", "AddFamilyNumber", "ModifyFamilyNumber", "SendBindMobile", "BindMobile", "SendBindEmail",
        "IdeaBack", "LoginOut", "checkinSignOn", "OpenShowNum", "CloseShowNum", "ChangePassword",
        "PushReadFeedback", "ErrorLogUpLoad", "UserAction", "SendInstallInfo", "UploadContact",
    };
    const std::set<std::string> readOnly = {
        "Login", "GetCPC", "Balance", "CheckUpdate", "CheckContact", "DownloadContact", "GetTotalCallTime",
        "GetAtvMnyStatus", "GetSysNotice", "GetStaticConf", "QueryLeftTime", "CheckQQVIP", "QueryShowNum",
        "TCPLogin", "TCPLink", "CheckFamilyNumber", "Quertinter", "ConfigMoreUI", "GetErrorLogConfig",
        "GetAdvertConf",
    };
    size_t rows = 0;
    for (const TaskEntry* e = TaskTableBegin(); e != TaskTableEnd(); ++e, ++rows) {
        const bool inChanging = changing.count(e->name) != 0;
        ASSERT_NE(inChanging, readOnly.count(e->name) != 0) << e->name << " belongs in exactly one row";
        EXPECT_EQ(e->kind == TaskKind::kChanging, inChanging) << e->name;
        EXPECT_EQ(TaskChanges(e->name), inChanging) << e->name;
        // What a run of the task does with a lost answer follows its row.
        EXPECT_EQ(TaskRun(nullptr, e->name, {}).mSendOnce, inChanging) << e->name;
    }
    EXPECT_EQ(rows, changing.size() + readOnly.size()) << "a row names a task that is not in the table";
    EXPECT_FALSE(TaskChanges("Unknown"));
}

TEST_F(ZQmobrvTest, NoOwnerRunsTheTaskAndTellsNobody)
{
    LoopbackServer server({Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    ZQmobrv task;
    task.Start(nullptr, "Balance");
    ASSERT_TRUE(uitest::PumpUntil([&] { return !task.Running(); }));
    EXPECT_EQ(server.Connections(), 1u);
    // The push login waits for a connection that never comes; stopped, it
    // still tells nobody.
    task.Start(m_window.m_hWnd, "TCPLogin");
    PumpFor(50);
    task.Stop();
    EXPECT_FALSE(task.Running());
    PumpFor(50);
    EXPECT_TRUE(m_window.results.empty());
}

TEST_F(ZQmobrvTest, TransportFailuresAreRetriedUpToElevenAttempts)
{
    {
        // Three failures, then an answer: four attempts, success.
        LoopbackServer server({Reply::Close(), Reply::Close(), Reply::Close(), Reply::Json(R"({"result":0})")});
        PointAt(server.Base());
        ZQmobrv task;
        task.Start(m_window.m_hWnd, "Balance");
        ASSERT_TRUE(WaitForResults(1));
        EXPECT_EQ(m_window.results[0].second, 0);
        EXPECT_EQ(server.Connections(), 4u);
    }
    {
        LoopbackServer server({Reply::Close()});
        PointAt(server.Base());
        ZQmobrv task;
        task.Start(m_window.m_hWnd, "Balance");
        ASSERT_TRUE(WaitForResults(2));
        EXPECT_EQ(m_window.results[1].second, 101);
        EXPECT_EQ(server.Connections(), 11u);
    }
}

TEST_F(ZQmobrvTest, DestructionStopsASlowTaskPromptlyAndPostsNothing)
{
    ServiceTiming t = GetServiceTiming();
    t.receiveTimeoutMs = 60000;
    t.retryPauseMs = 1000;
    SetServiceTiming(t);
    LoopbackServer server({Reply::Hold()});
    PointAt(server.Base());
    auto task = std::make_unique<ZQmobrv>();
    task->Start(m_window.m_hWnd, "Balance");
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() == 1; }));
    const auto start = Steady::now();
    task.reset();
    EXPECT_LT(Steady::now() - start, std::chrono::milliseconds(1000));
    PumpFor(100);
    EXPECT_TRUE(m_window.results.empty());
}

TEST_F(ZQmobrvTest, ADestroyedWindowGetsNothing)
{
    LoopbackServer server({Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    ResultWindow gone;
    ASSERT_TRUE(gone.Create());
    ZQmobrv task;
    task.Start(gone.m_hWnd, "Balance");
    gone.DestroyWindow();
    ASSERT_TRUE(uitest::PumpUntil([&] { return !task.Running(); }));
    PumpFor(50);
    EXPECT_TRUE(gone.results.empty());
}

// One object runs one task at a time: a new start stops the busy worker,
// which posts nothing; only the new task answers.
TEST_F(ZQmobrvTest, ARestartStopsTheBusyWorker)
{
    ServiceTiming t = GetServiceTiming();
    t.startWaitMs = 300;
    t.receiveTimeoutMs = 60000;
    t.retryPauseMs = 1;
    SetServiceTiming(t);
    LoopbackServer server({Reply::Hold(), Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    ZQmobrv task;
    task.Start(m_window.m_hWnd, "Balance");
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() == 1; }));
    const auto start = Steady::now();
    task.Start(m_window.m_hWnd, "CheckQQVIP");
    EXPECT_LT(Steady::now() - start, std::chrono::milliseconds(300)) << "the held request was cancelled";
    ASSERT_TRUE(WaitForResults(1));
    PumpFor(100);
    ASSERT_EQ(m_window.results.size(), 1u);
    EXPECT_EQ(m_window.results[0], (std::pair<std::string, LPARAM>("CheckQQVIP", 0)));
}

// A changing request that is out may already have been carried out: a second
// start of any changing task on the same object sends nothing, and the first
// run is not silenced: it posts its own answer. Every changing task a page
// starts, held at the service until released.
TEST_F(ZQmobrvTest, AChangeOutIsNeverDroppedNorSentAgain)
{
    gValue.mCallee = "13800000005";
    gValue.mNewPassword = "newpass1";
    gValue.mBindMobile = "13800000001";
    gValue.mBindCode = "1234";
    gValue.mBindEmail = "a@example.com";
    gValue.mFamilyNumber = "13800000002";
    gValue.mFamilyNumberOld = "13800000002";
    gValue.mFamilyNumberNew = "13800000003";
    gValue.mFeedbackText = "idea";
    const char* const changing[] = {
        "Recall",         "AddFamilyNumber", "ModifyFamilyNumber", "ChangePassword", "OpenShowNum", "CloseShowNum",
        "SendBindMobile", "BindMobile",      "SendBindEmail",      "checkinSignOn",  "IdeaBack",
    };
    for (const char* name : changing) {
        SCOPED_TRACE(name);
        auto release = std::make_shared<std::atomic<bool>>(false);
        // A refusal: the answer stores nothing whatever the task.
        LoopbackServer server({Reply::Json(R"({"result":7,"reason":"first"})").WhileWaiting([release] {
            for (int i = 0; i < 1000 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        })});
        PointAt(server.Base());
        const size_t posted = m_window.results.size();
        ZQmobrv task;
        ASSERT_TRUE(task.Start(m_window.m_hWnd, name));
        ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() == 1; }));
        EXPECT_TRUE(task.ChangeOut());
        // Pressed again, or another change asked for on the same object.
        EXPECT_FALSE(task.Start(m_window.m_hWnd, name));
        EXPECT_FALSE(task.Start(m_window.m_hWnd, "Recall"));
        PumpFor(30);
        *release = true;
        ASSERT_TRUE(WaitForResults(posted + 1));
        PumpFor(50);
        ASSERT_EQ(m_window.results.size(), posted + 1);
        EXPECT_EQ(m_window.results[posted], (std::pair<std::string, LPARAM>(name, 7)));
        EXPECT_EQ(m_window.reasons[posted], "first");
        EXPECT_EQ(server.Connections(), 1u);
        EXPECT_FALSE(task.ChangeOut());
    }
}

// A read-only start on an object whose change is out does not silence the
// change: both answer, each under its own name.
TEST_F(ZQmobrvTest, AReadOnlyStartLetsTheChangeOutFinish)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    LoopbackServer server({Reply::Json(R"({"result":0,"show_num":"open"})").WhileWaiting([release] {
                               for (int i = 0; i < 1000 && !*release; ++i)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5));
                           }),
                           Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    ServiceTiming t = GetServiceTiming();
    t.startWaitMs = 20;
    SetServiceTiming(t);
    ZQmobrv task;
    ASSERT_TRUE(task.Start(m_window.m_hWnd, "OpenShowNum"));
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() == 1; }));
    EXPECT_TRUE(task.Start(m_window.m_hWnd, "GetTotalCallTime"));
    *release = true;
    ASSERT_TRUE(WaitForResults(2));
    PumpFor(50);
    std::set<std::string> names;
    for (auto& r : m_window.results)
        names.insert(r.first);
    EXPECT_EQ(names, (std::set<std::string> {"OpenShowNum", "GetTotalCallTime"}));
    EXPECT_EQ(server.Connections(), 2u);
}

// Every failure tells the user what happened, also when the service gave no
// reason: how the request ended on the way decides the words.
TEST_F(ZQmobrvTest, AFailureWithoutAReasonIsToldInWords)
{
    // A port nobody listens on: the request never leaves.
    int closedPort = 0;
    {
        LoopbackServer gone({Reply::Close()});
        closedPort = gone.Port();
    }
    struct Case {
        const char* what;
        std::vector<Reply> replies; // empty: nobody listens
        const char* task;
        LPARAM code;
        const char* text;
    };
    const Case cases[] = {
        {"unreachable", {}, "Recall", 101, "无法连接服务器,\r\n请检查网络连接后再试!"},
        {"server error", {Reply::Raw("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")}, "Recall",
         101, "服务器暂时无法处理请求,\r\n请稍后再试!"},
        {"closed unanswered, read-only", {Reply::Close()}, "Balance", 101, "服务器连接超时"},
        {"not JSON", {Reply::Json("<html>busy</html>")}, "checkinSignOn", 101, "服务器的回应无法识别,\r\n请稍后再试!"},
        {"refused without reason", {Reply::Json(R"({"result":9})")}, "OpenShowNum", 9,
         "操作失败(错误码9),\r\n请稍后再试!"},
        {"refused with reason", {Reply::Json(R"({"result":9,"reason":"not allowed"})")}, "OpenShowNum", 9,
         "not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LoopbackServer> server;
        if (c.replies.empty()) {
            PointAt("http://127.0.0.1:" + std::to_string(closedPort) + "/");
        } else {
            server = std::make_unique<LoopbackServer>(c.replies);
            PointAt(server->Base());
        }
        const size_t posted = m_window.results.size();
        ZQmobrv task;
        task.Start(m_window.m_hWnd, c.task);
        ASSERT_TRUE(WaitForResults(posted + 1));
        EXPECT_EQ(m_window.results[posted].second, c.code);
        EXPECT_EQ(m_window.failureTexts[posted], c.text);
        EXPECT_FALSE(m_window.lost[posted]);
    }
}

// The request data of a task is what gValue held when it started: the page
// may rewrite the members at once for the next click.
TEST_F(ZQmobrvTest, ATaskSendsTheDataOfItsOwnStart)
{
    LoopbackServer server({Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    gValue.mBindMobile = "13800000001";
    gValue.mBindCode = "1111";
    ZQmobrv task;
    task.Start(m_window.m_hWnd, "BindMobile");
    gValue.mBindMobile = "13900000002";
    gValue.mBindCode = "2222";
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(m_window.results[0].second, 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].find("13800000001"), std::string::npos) << server.Requests()[0];
    EXPECT_EQ(server.Requests()[0].find("13900000002"), std::string::npos) << server.Requests()[0];
    EXPECT_EQ(gValue.mMobile.Get(), "13800000001");
}

// A name lookup that stalls (DNS not answering) cannot be cancelled; stopping
// the task must not wait for it.
TEST_F(ZQmobrvTest, AStalledNameLookupDoesNotHoldTheStop)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    SetHostResolverForTesting([release](const std::string&, std::string&) {
        for (int i = 0; i < 1000 && !*release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 1;
    });
    PointAt("http://stalled.example:80");
    auto task = std::make_unique<ZQmobrv>();
    task->Start(m_window.m_hWnd, "Balance");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Steady::now();
    task.reset();
    EXPECT_LT(Steady::now() - start, std::chrono::milliseconds(500));
    *release = true;
    SetHostResolverForTesting(nullptr);
    PumpFor(50);
    EXPECT_TRUE(m_window.results.empty());
}

// A service that cannot be reached gives 101 after the retries, whatever the
// task: every task of the table asks the service and says that it failed.
// Only tasks with nothing to send succeed without asking.
TEST_F(ZQmobrvTest, EveryTaskPosts101WhenTheServiceCannotBeReached)
{
    LoopbackServer server({Reply::Close()});
    PointAt(server.Base());
    SetErrorReportBase(server.Base());
    SetErrorReportTiming({.maxPasses = 2, .firstPauseMs = 1, .maxPauseMs = 1});
    struct Exception {
        const char* name;
        LPARAM code;
        bool asks;
    } const exceptions[] = {
        {"UserAction", 0, false},     // the action log is empty
        {"ErrorLogUpLoad", 0, false}, // the error log is empty
    };
    for (const TaskEntry* e = TaskTableBegin(); e != TaskTableEnd(); ++e) {
        // The push tasks talk to the push server, not to the service.
        if (std::string_view(e->name).starts_with("TCP"))
            continue;
        SCOPED_TRACE(e->name);
        LPARAM code = 101;
        bool asks = true;
        for (const Exception& x : exceptions)
            if (std::string_view(x.name) == e->name)
                code = x.code, asks = x.asks;
        const size_t before = server.Connections();
        const size_t posted = m_window.results.size();
        ZQmobrv task;
        task.Start(m_window.m_hWnd, e->name);
        ASSERT_TRUE(WaitForResults(posted + 1));
        EXPECT_EQ(m_window.results[posted], (std::pair<std::string, LPARAM>(e->name, code)));
        EXPECT_EQ(server.Connections() > before, asks);
    }
    SetErrorReportBase("");
    SetErrorReportTiming({});
}

// Many objects started and destroyed at once from the UI thread, with
// answers arriving meanwhile: a data race here shows under ThreadSanitizer.
// The task writes no gValue member, so only the task machinery is raced.
TEST_F(ZQmobrvTest, StartAndDestroyRace)
{
    LoopbackServer server({Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<ZQmobrv>> tasks;
        for (int i = 0; i < 4; ++i) {
            tasks.push_back(std::make_unique<ZQmobrv>());
            tasks.back()->Start(m_window.m_hWnd, "GetTotalCallTime");
        }
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        tasks[round % 4]->Start(m_window.m_hWnd, "GetTotalCallTime");
        platform::ui::PumpMessages();
        tasks.clear();
    }
    PumpFor(50);
    for (auto& r : m_window.results)
        EXPECT_EQ(r.second, 0);
}

} // namespace
