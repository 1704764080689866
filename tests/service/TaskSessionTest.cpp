// A signed-in session's tasks against its end: an answer that comes after
// the sign-out changes nothing and tells nobody, whatever session runs by
// then; a task of no session is not touched.
#include "service/TaskSession.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "service/ZQmobrv.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ResultWindow.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class TaskSessionTest : public servicetest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(m_window.Create());
    }
    void TearDown() override
    {
        EndTaskSession();
        platform::ui::UiThreadStop();
        ServiceTest::TearDown();
    }
    void PumpFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            platform::ui::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static std::string Money()
    {
        std::string money;
        zqperson_read("money", money);
        return money;
    }

    servicetest::ResultWindow m_window;
};

TEST_F(TaskSessionTest, AnAnswerAfterItsSessionEndedWritesAndPostsNothing)
{
    // What happens while the balance request is out, before its answer.
    struct Case {
        const char* what;
        std::function<void()> whileOut;
    } cases[] = {
        {"signed out", [] { EndTaskSession(); }},
        {"signed out, the next user signed in", [] { BeginTaskSession(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gValue.mBalance.Set("1.00");
        zqperson_write("money", "1.00");
        m_window.results.clear();
        LoopbackServer server({Reply::Json(R"({"result":0,"basicbalance":"99.00"})").WhileWaiting(c.whileOut)});
        PointAt(server.Base());
        BeginTaskSession();
        ZQmobrv task;
        task.Start(m_window.m_hWnd, "Balance");
        ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() >= 1 && !task.Running(); }));
        PumpFor(100);
        EXPECT_TRUE(m_window.results.empty());
        EXPECT_EQ(gValue.mBalance.Get(), "1.00");
        EXPECT_EQ(Money(), "1.00");
        EndTaskSession();
    }
}

TEST_F(TaskSessionTest, TheSessionsOwnAnswerAndATaskOfNoSessionArePosted)
{
    LoopbackServer server({Reply::Json(R"({"result":0,"basicbalance":"7.00"})"),
                           Reply::Json(R"({"result":0,"basicbalance":"8.00"})")});
    PointAt(server.Base());
    BeginTaskSession();
    {
        ZQmobrv task;
        task.Start(m_window.m_hWnd, "Balance");
        ASSERT_TRUE(uitest::PumpUntil([&] { return m_window.results.size() >= 1; }));
    }
    EXPECT_EQ(gValue.mBalance.Get(), "7.00");
    EndTaskSession();
    EXPECT_EQ(CurrentTaskSession(), 0u);

    // Started with no session: a session that begins and ends meanwhile is
    // not its own.
    ZQmobrv task;
    task.Start(m_window.m_hWnd, "Balance");
    BeginTaskSession();
    EndTaskSession();
    ASSERT_TRUE(uitest::PumpUntil([&] { return m_window.results.size() >= 2; }));
    EXPECT_EQ(m_window.results[1].second, 0);
    EXPECT_EQ(gValue.mBalance.Get(), "8.00");
}

// The answer came and its result was posted while the session ran, but the
// sign-out came before the window's turn: the result is not delivered. A
// result of no session posted at the same time still is.
TEST_F(TaskSessionTest, AResultPostedBeforeItsSessionEndedIsNotDeliveredAfterIt)
{
    LoopbackServer server({Reply::Json(R"({"result":0,"basicbalance":"7.00"})"),
                           Reply::Json(R"({"result":0,"basicbalance":"8.00"})")});
    PointAt(server.Base());
    ZQmobrv ofNoSession;
    ofNoSession.Start(m_window.m_hWnd, "Balance");
    const auto wait = [](ZQmobrv& task) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (task.Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no pumping: the result stays queued
    };
    wait(ofNoSession);
    BeginTaskSession();
    ZQmobrv ofTheSession;
    ofTheSession.Start(m_window.m_hWnd, "Balance");
    wait(ofTheSession);
    ASSERT_FALSE(ofTheSession.Running());
    EXPECT_EQ(gValue.mBalance.Get(), "8.00"); // the answer was the session's while it ran
    EndTaskSession();
    PumpFor(100);
    ASSERT_EQ(m_window.results.size(), 1u) << "only the result of no session is delivered";
    EXPECT_EQ(m_window.results[0].second, 0);
}

TEST_F(TaskSessionTest, TheEndOfASessionStopsItsTasksWaitingOnTheNetwork)
{
    LoopbackServer server({Reply::Hold()});
    PointAt(server.Base());
    BeginTaskSession();
    ZQmobrv task;
    task.Start(m_window.m_hWnd, "Balance");
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Connections() >= 1; }));
    const auto start = std::chrono::steady_clock::now();
    EndTaskSession();
    ASSERT_TRUE(uitest::PumpUntil([&] { return !task.Running(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    PumpFor(50);
    EXPECT_TRUE(m_window.results.empty());
}

} // namespace
