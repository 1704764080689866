#include "service/ZQmobrv.h"
#include "tests/service/ResultWindow.h"

#include "platform/ui/MessagePayload.h"
#include "service/TaskTable.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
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

TEST_F(ZQmobrvTest, ARestartLeavesABusyWorkerItsOwnResult)
{
    ServiceTiming t = GetServiceTiming();
    t.startWaitMs = 20;
    t.receiveTimeoutMs = 300;
    t.retryPauseMs = 1;
    SetServiceTiming(t);
    // First connection stalls long enough to outlive the start's wait.
    LoopbackServer server({Reply::Hold(), Reply::Json(R"({"result":0})")});
    PointAt(server.Base());
    ZQmobrv task;
    task.Start(m_window.m_hWnd, "Balance");
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() == 1; }));
    task.Start(m_window.m_hWnd, "CheckQQVIP");
    ASSERT_TRUE(WaitForResults(2));
    std::set<std::string> names;
    for (auto& r : m_window.results) {
        names.insert(r.first);
        EXPECT_EQ(r.second, 0) << r.first;
    }
    EXPECT_EQ(names, (std::set<std::string> {"Balance", "CheckQQVIP"}));
}

TEST_F(ZQmobrvTest, TasksWithoutTheirOperationYetPost101)
{
    ZQmobrv task;
    task.Start(m_window.m_hWnd, "GetCPC");
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(m_window.results[0], (std::pair<std::string, LPARAM>("GetCPC", 101)));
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
