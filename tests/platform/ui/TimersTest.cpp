// Window timers on a fake clock: due times, replacement, killing, 0 ms.

#include <glib.h>

#include "UiTestSupport.h"

using namespace platform::ui;
using namespace uitest;

namespace {

class TimersTest : public UiThreadTest {
 protected:
  void SetUp() override {
    UiThreadTest::SetUp();
    clock = std::make_unique<FakeClock>();
    ASSERT_TRUE(wnd.Create());
  }
  void TearDown() override {
    wnd.DestroyWindow();
    UiThreadTest::TearDown();
  }
  // WM_TIMER ids seen since the last call.
  std::vector<WPARAM> Fired() {
    std::vector<WPARAM> ids;
    for (const auto& r : wnd.received) {
      if (r.message == WM_TIMER) ids.push_back(r.wParam);
    }
    wnd.received.clear();
    return ids;
  }
  std::unique_ptr<FakeClock> clock;
  RecordingWindow wnd;
};

TEST_F(TimersTest, FiresWhenDueAndOncePerPassHoweverLate) {
  ASSERT_EQ(SetTimer(wnd.m_hWnd, 98, 1000), 98u);
  clock->Advance(999);
  PumpMessages();
  EXPECT_TRUE(Fired().empty());
  clock->Advance(1);
  PumpMessages();
  EXPECT_EQ(Fired(), std::vector<WPARAM>{98});
  // A loop held up for 3.5 intervals sees one WM_TIMER, the next one interval later.
  clock->Advance(3500);
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(Fired(), std::vector<WPARAM>{98});
  clock->Advance(999);
  PumpMessages();
  EXPECT_TRUE(Fired().empty());
  clock->Advance(1);
  PumpMessages();
  EXPECT_EQ(Fired(), std::vector<WPARAM>{98});
}

TEST_F(TimersTest, SetTimerWithAnExistingIdReplacesIt) {
  SetTimer(wnd.m_hWnd, 130, 100);
  clock->Advance(50);
  SetTimer(wnd.m_hWnd, 130, 10000);  // restart, as the advertisement page switch does
  clock->Advance(100);
  PumpMessages();
  EXPECT_TRUE(Fired().empty());
  clock->Advance(9950);
  PumpMessages();
  EXPECT_EQ(Fired(), std::vector<WPARAM>{130});
}

// Set outside any pump pass (start-up, a toolkit callback), a timer must
// still make the main loop start a pass when it is due, with nothing else
// in the queue to start one.
TEST_F(TimersTest, TimerSetOutsideAPassIsDueForTheMainLoop) {
  SetTimer(wnd.m_hWnd, 128, 10);
  clock->Advance(10);
  bool fired = false;
  for (int i = 0; i < 10 && !fired; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    fired = !Fired().empty();
  }
  EXPECT_TRUE(fired);
}

// After it has fired, a repeating timer must be due for the main loop again
// with nothing else in the queue, also for a loop nested in a handler (a
// modal dialog run from a message). Otherwise the loop polls "1 ms" forever
// for a pass that nothing starts.
TEST_F(TimersTest, ARepeatingTimerKeepsFiringFromTheMainLoopAlone) {
  auto iterateUntilFired = [&] {
    for (int i = 0; i < 10; ++i) {
      g_main_context_iteration(nullptr, FALSE);
      if (wnd.Count(WM_TIMER) > 0) return true;
    }
    return false;
  };
  SetTimer(wnd.m_hWnd, 20, 10);
  for (int round = 0; round < 3; ++round) {
    clock->Advance(10);
    EXPECT_TRUE(iterateUntilFired()) << "round " << round;
    wnd.received.clear();
  }

  // The same from a loop nested in the timer's own handler (a dialog run
  // modally from WM_TIMER), while the pass that fired it is still running.
  std::vector<bool> nested;
  bool inHandler = false;
  wnd.onMessage = [&](UINT message, WPARAM, LPARAM) {
    if (message != WM_TIMER || inHandler) return;
    inHandler = true;
    for (int round = 0; round < 2; ++round) {
      clock->Advance(10);
      wnd.received.clear();
      nested.push_back(iterateUntilFired());
    }
  };
  clock->Advance(10);
  PumpMessages();
  EXPECT_EQ(nested, (std::vector<bool>{true, true}));
}

TEST_F(TimersTest, ZeroMsFiresOnTheNextPassAndKeepsFiringUntilKilled) {
  SetTimer(wnd.m_hWnd, 102, 0);
  PumpMessages();
  EXPECT_EQ(Fired(), std::vector<WPARAM>{102});
  PumpMessages();
  EXPECT_EQ(Fired(), std::vector<WPARAM>{102});
  EXPECT_TRUE(KillTimer(wnd.m_hWnd, 102));
  EXPECT_FALSE(KillTimer(wnd.m_hWnd, 102));  // idempotent
  EXPECT_FALSE(KillTimer(wnd.m_hWnd, 777));  // never set
  PumpMessages();
  EXPECT_TRUE(Fired().empty());
}

TEST_F(TimersTest, OneShotTimerKilledInItsOwnHandlerAndRestartedZeroMsDoesNotSpin) {
  int fires = 0;
  wnd.onMessage = [&](UINT message, WPARAM id, LPARAM) {
    if (message != WM_TIMER) return;
    ++fires;
    if (id == 132) KillTimer(wnd.m_hWnd, 132);  // "once" timers
    if (id == 5) SetTimer(wnd.m_hWnd, 5, 0);    // re-armed from its handler
  };
  SetTimer(wnd.m_hWnd, 132, 4000);
  SetTimer(wnd.m_hWnd, 5, 0);
  clock->Advance(4000);
  PumpMessages();
  EXPECT_EQ(fires, 2);
  clock->Advance(4000);
  PumpMessages();
  EXPECT_EQ(fires, 3);  // only timer 5 again
}

TEST_F(TimersTest, DueTimersFireInDueOrderAfterWaitingPosts) {
  SetTimer(wnd.m_hWnd, 2, 20);
  SetTimer(wnd.m_hWnd, 1, 10);
  PostMessage(wnd.m_hWnd, WM_USER + 1, 0, 0);
  clock->Advance(30);
  wnd.received.clear();
  PumpMessages();
  ASSERT_EQ(wnd.received.size(), 3u);
  EXPECT_EQ(wnd.received[0].message, WM_USER + 1);
  EXPECT_EQ(wnd.received[1].wParam, 1u);
  EXPECT_EQ(wnd.received[2].wParam, 2u);
}

TEST_F(TimersTest, TimersDieWithTheirWindowAndNeedALiveOne) {
  RecordingWindow other;
  ASSERT_TRUE(other.Create());
  const HWND gone = other.m_hWnd;
  SetTimer(gone, 1, 0);
  other.DestroyWindow();
  EXPECT_EQ(SetTimer(gone, 1, 0), 0u);
  EXPECT_FALSE(KillTimer(gone, 1));
  PumpMessages();
  EXPECT_EQ(other.Count(WM_TIMER), 0u);
  EXPECT_EQ(SetTimer(wnd.m_hWnd, 0, 10), 1u);  // id 0 is allowed and answers non-zero
}

// On the real clock too: the bubble, the tip bar and the countdown set their
// timers outside any pump pass and rely on the main loop alone to fire them.
TEST(RealClockTimers, ATimerSetOutsideAPassFiresFromTheMainLoopAlone) {
  ASSERT_EQ(UiThreadStart(), 0);
  RecordingWindow probe;
  ASSERT_TRUE(probe.Create());
  SetTimer(probe.m_hWnd, 1, 10);
  const auto deadline = Clock::now() + kBound;
  while (probe.Count(WM_TIMER) == 0 && Clock::now() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GT(probe.Count(WM_TIMER), 0u);
  probe.DestroyWindow();
  UiThreadStop();
}

}  // namespace
