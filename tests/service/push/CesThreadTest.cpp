// The worker base: stop before the body, stoppable pauses, the end notice on
// the UI thread, and destruction on the UI thread while the worker waits for it.
#include "service/CesThread.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiThread.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Bound on every wait in this file, scaled by the test time scale so that slower runs get
// proportionally longer.
const auto kBound = tarvo_test::Scaled(std::chrono::seconds(10));

// Checks pred, then serves this thread's pending messages, and sleeps 1 ms only when PumpMessages
// returns 0. It returns false once the bound passes. Without the pumping, anything the worker
// hands to this thread would never run.
bool PumpUntil(const std::function<bool()>& pred)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (platform::ui::PumpMessages() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The destructor joins, so leaving a test's scope waits for the thread. Pause gives the body
// access to the protected Sleep.
class Worker final : public CESTHREAD::CesThread {
public:
    explicit Worker(std::function<void(Worker&, std::stop_token)> body) : m_body(std::move(body)) {}
    ~Worker() override { Join(); }
    bool Pause(int ms) { return Sleep(ms); }
    std::atomic<int> runs{0};

protected:
    void Run(std::stop_token stop) override
    {
        // Counts entries into the body, so a test can tell whether Run was reached at all.
        ++runs;
        m_body(*this, stop);
    }

private:
    std::function<void(Worker&, std::stop_token)> m_body;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(platform::ui::UiThreadStart(), 0); }
    void TearDown() override { platform::ui::UiThreadStop(); }
};

class Window : public CWnd {
public:
    std::atomic<int> handled{0};
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER)
            ++handled;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST(CesThread, AStopBeforeTheStartSkipsTheBody)
{
    Worker worker([](Worker&, std::stop_token) {});
    // A stop set before Start: Start still reports success, but the body is skipped and the worker
    // counts as finished.
    worker.Stop();
    ASSERT_TRUE(worker.Start());
    worker.Join();
    EXPECT_EQ(worker.runs.load(), 0);
    EXPECT_TRUE(worker.finished());
}

TEST(CesThread, AStopEndsALongPauseAndTheWorkerIsJoined)
{
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    {
        Worker worker([&](Worker& self, std::stop_token) {
            started = true;
            // An hour-long pause ends within the bound only if a stop cuts it short. Sleep's
            // result is kept, and the test expects true from the interrupted pause.
            stopped = self.Pause(3600 * 1000);
        });
        ASSERT_TRUE(worker.Start());
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        // Waits until the body is running, so the destructor's stop lands inside the pause. A stop
        // before the body would skip it and leave stopped false.
        while (!started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    } // the destruction stops and joins
    EXPECT_TRUE(stopped.load());
}

TEST_F(UiFixture, TheEndNoticeRunsOnTheUiThread)
{
    std::atomic<int> onUi{0};
    Worker worker([](Worker&, std::stop_token) {});
    // 0 means not run yet, 1 means run on the UI thread, and 2 means run anywhere else.
    worker.SetEndCallback([&onUi] { onUi = platform::ui::IsUiThread() ? 1 : 2; });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(PumpUntil([&] { return onUi.load() != 0; }));
    EXPECT_EQ(onUi.load(), 1);
    worker.Join();
}

TEST_F(UiFixture, DestructionOnTheUiThreadWhileTheWorkerSendsToAWindowCompletes)
{
    Window window;
    ASSERT_TRUE(window.Create());
    const HWND hwnd = window.m_hWnd;
    {
        // A send without a stop_token: only serving it ends the wait.
        Worker worker([&](Worker&, std::stop_token) { SendMessage(hwnd, WM_USER, 0, 0); });
        ASSERT_TRUE(worker.Start());
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        // Spins without pumping, so the worker's send is still unanswered when the scope ends.
        while (platform::ui::PendingSendCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(platform::ui::PendingSendCount(), 1u);
    } // joined on the UI thread, which handles the send while it waits
    // Exactly 1: the destruction served the pending send once, rather than dropping it.
    EXPECT_EQ(window.handled.load(), 1);
}

TEST_F(UiFixture, DestructionOnTheUiThreadWhileTheEndNoticeWaitsCompletes)
{
    std::atomic<int> notices{0};
    {
        Worker worker([](Worker&, std::stop_token) {});
        worker.SetEndCallback([&notices] { ++notices; });
        ASSERT_TRUE(worker.Start());
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        // Again no pumping, so the end notice is still waiting when the destructor runs.
        while (platform::ui::PendingSendCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    } // the worker waits for the UI thread, which runs the notice while it waits
    // The notice ran exactly once during destruction and was not dropped.
    EXPECT_EQ(notices.load(), 1);
}
