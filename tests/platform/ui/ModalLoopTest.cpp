// Modal loops on the GLib main loop: owner disabling, nesting, and delivery
// of posts, sends, UI-thread calls and timers while a loop runs.

#include "platform/ui/ModalLoop.h"

#include <string>

#include "UiTestSupport.h"

using namespace platform::ui;
using namespace uitest;

namespace {

// Ends every loop with -99 if a test loses its way, so that it fails instead of hanging.
class Watchdog {
 public:
  // Waits on a private condition variable that only the stop can wake; when the test ends first,
  // the jthread's destructor requests stop, the wait returns true and nothing is posted, otherwise
  // after kBound the quit ends the running loops.
  Watchdog()
      : m_thread([](std::stop_token stop) {
          // The mutex and condition variable are local because they exist only to use the
          // stop-token overload of condition_variable_any::wait_for.
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock lock(m);
          if (!cv.wait_for(lock, stop, kBound, [&] { return stop.stop_requested(); })) PostQuitMessage(-99);
        }) {}

 private:
  std::jthread m_thread;
};

using ModalLoopTest = UiThreadTest;

// Handed by value through MakeValuePayload; the handler reads it through wParam.
struct TDownTaskLike {
  std::string name;  // GBK
  int total;         // bytes
  int received;      // bytes
};

// Two loops nest: dlg's loop handles a post that opens inner's loop, while a timer on inner and a
// worker's post to main must both still arrive.
TEST_F(ModalLoopTest, NestedLoopStillDeliversTaskResultsAndTimers) {
  Watchdog watchdog;
  RecordingWindow main, dlg, other;
  RecordingWindow inner;
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(dlg.Create(main.m_hWnd));
  ASSERT_TRUE(other.Create());
  bool taskSeen = false, timerSeen = false;
  std::string taskName;
  int innerResult = 0;
  bool mainDisabledInOuter = false, otherEnabledInOuter = false, dlgDisabledInInner = false,
       dlgEnabledAfterInner = false;
  std::jthread worker;

  // Whichever of the task result and the timer comes second ends the inner loop, so their order
  // does not matter.
  auto endInnerWhenBothSeen = [&] {
    if (taskSeen && timerSeen) EndModalLoop(inner.m_hWnd, IDYES);
  };
  main.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_TASK_RESULT) return;
    taskSeen = true;
    taskName = MessageText(wParam);
    // Ending the outer loop while the inner one runs: it returns only after the inner.
    EndModalLoop(dlg.m_hWnd, IDNO);
    endInnerWhenBothSeen();
  };
  inner.onMessage = [&](UINT message, WPARAM, LPARAM) {
    if (message == WM_TIMER) {
      timerSeen = true;
      dlgDisabledInInner = !IsWindowEnabled(dlg.m_hWnd);
      // Killed at once, so that it does not fire again once the inner loop is gone.
      inner.KillTimer(1);
      endInnerWhenBothSeen();
    }
  };
  dlg.onMessage = [&](UINT message, WPARAM, LPARAM) {
    if (message != WM_USER + 10) return;
    mainDisabledInOuter = !IsWindowEnabled(main.m_hWnd);
    otherEnabledInOuter = IsWindowEnabled(other.m_hWnd);
    ASSERT_TRUE(inner.Create(dlg.m_hWnd));
    inner.SetTimer(1, 5);
    // Posted from another thread, so the post must wake the nested loop; the jthread is joined
    // when the test's scope ends.
    worker = std::jthread([hwnd = main.m_hWnd] {
      PostMessage(hwnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("Balance"));
    });
    innerResult = inner.RunModalLoop();
    dlgEnabledAfterInner = IsWindowEnabled(dlg.m_hWnd);
  };

  // Handled only once dlg's loop is running, so everything in the handler runs nested inside it.
  ASSERT_TRUE(dlg.PostMessage(WM_USER + 10));
  const int outerResult = dlg.RunModalLoop();

  EXPECT_EQ(innerResult, IDYES);
  EXPECT_EQ(outerResult, IDNO);
  EXPECT_EQ(taskName, "Balance");
  EXPECT_TRUE(mainDisabledInOuter);
  EXPECT_TRUE(otherEnabledInOuter);
  EXPECT_TRUE(dlgDisabledInInner);
  EXPECT_TRUE(dlgEnabledAfterInner);
  EXPECT_TRUE(main.IsWindowEnabled());
  // The owner heard of both changes.
  EXPECT_EQ(main.Count(WM_ENABLE), 2u);
}

TEST_F(ModalLoopTest, WorkerSendsAndUiCallsAreServedDuringTheLoop) {
  Watchdog watchdog;
  RecordingWindow main, dlg;
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(dlg.Create(main.m_hWnd));
  std::vector<int> progress;
  dlg.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_DOWNLOAD_PROGRESS) return;
    const auto* job = reinterpret_cast<const TDownTaskLike*>(wParam);
    progress.push_back(job->received);
  };
  bool ranOnUi = false;
  // Each SendMessage blocks the downloader until dlg's handler has run inside the loop, so the
  // three values arrive in order.
  std::jthread downloader([&, hwnd = dlg.m_hWnd](std::stop_token stop) {
    TDownTaskLike job{"x", 2048, 0};
    for (int received : {0, 1024, 2048}) {
      job.received = received;
      SendMessage(hwnd, WM_DOWNLOAD_PROGRESS, 0, 0, MakeValuePayload(job), stop);
    }
    RunOnUiThread(
        [&ranOnUi, hwnd] {
          ranOnUi = IsUiThread();
          EndModalLoop(hwnd, IDOK);
        },
        stop);
  });
  EXPECT_EQ(dlg.RunModalLoop(), IDOK);
  downloader.join();  // it returned from RunOnUiThread before the loop ended
  EXPECT_EQ(progress, (std::vector<int>{0, 1024, 2048}));
  EXPECT_TRUE(ranOnUi);
}

// The WM_CLOSE from another thread destroys dlg; a loop whose window is gone returns -1 and still
// re-enables its owner.
TEST_F(ModalLoopTest, LoopEndsWhenItsWindowIsDestroyedAndReenablesTheOwner) {
  Watchdog watchdog;
  RecordingWindow main, dlg;
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(dlg.Create(main.m_hWnd));
  std::jthread closer([hwnd = dlg.m_hWnd] { PostMessage(hwnd, WM_CLOSE, 0, 0); });
  EXPECT_EQ(dlg.RunModalLoop(), -1);
  EXPECT_FALSE(IsWindow(dlg.m_hWnd));
  EXPECT_TRUE(main.IsWindowEnabled());
}

// A loop ended before it starts returns the stored code at once; main was already disabled, so the
// loop leaves it disabled rather than enabling it.
TEST_F(ModalLoopTest, EndedDuringSetUpReturnsAtOnceAndKeepsADisabledOwnerDisabled) {
  RecordingWindow main, dlg;
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(dlg.Create(main.m_hWnd));
  main.EnableWindow(0);  // disabled by someone else, e.g. an outer loop
  dlg.EndModalLoop(IDFIRSTCHOICE);
  EXPECT_EQ(dlg.RunModalLoop(), IDFIRSTCHOICE);
  EXPECT_FALSE(main.IsWindowEnabled());
  EXPECT_EQ(RunModalLoop(HWND(nullptr)), -1);
}

// The quit is posted and joined before the inner loop starts, so it is already waiting: it ends
// the inner loop, then the outer, each with -1, and its code 3 still reaches the plain message
// loop.
TEST_F(ModalLoopTest, QuitEndsEveryNestedLoop) {
  Watchdog watchdog;
  RecordingWindow outer, inner;
  ASSERT_TRUE(outer.Create());
  ASSERT_TRUE(inner.Create(outer.m_hWnd));
  int innerResult = 0;
  outer.onMessage = [&](UINT message, WPARAM, LPARAM) {
    if (message != WM_USER + 10) return;
    std::jthread([] { PostQuitMessage(3); }).join();
    innerResult = inner.RunModalLoop();
  };
  outer.PostMessage(WM_USER + 10);
  EXPECT_EQ(outer.RunModalLoop(), -1);
  EXPECT_EQ(innerResult, -1);
  EXPECT_EQ(RunMessageLoop(), 3);
}

}  // namespace

// An action asked for at depth 1 waits until the depth falls back to 0, running after the inner
// loop and before the outermost RunModalLoop returns.
TEST_F(ModalLoopTest, WhatWaitsForTheModalLoopsRunsAsTheOutermostReturns) {
  Watchdog watchdog;
  RecordingWindow main, outer, inner;
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(outer.Create(main.m_hWnd));
  ASSERT_TRUE(inner.Create(outer.m_hWnd));
  std::vector<std::string> seen;
  EXPECT_EQ(ModalLoopDepth(), 0);
  outer.onMessage = [&](UINT message, WPARAM, LPARAM) {
    if (message != WM_USER + 10) return;
    // Ending inner before it runs makes its loop return at once.
    inner.EndModalLoop(IDOK);
    inner.onMessage = nullptr;
    // Asked for inside the outer loop: not when a loop nested in it returns.
    AfterModalLoops([&] { seen.push_back("after, depth " + std::to_string(ModalLoopDepth())); });
    EXPECT_EQ(ModalLoopDepth(), 1);
    inner.RunModalLoop();
    seen.push_back("inner returned");
    outer.EndModalLoop(IDOK);
  };
  ASSERT_TRUE(outer.PostMessage(WM_USER + 10));
  outer.RunModalLoop();
  seen.push_back("outer returned");
  EXPECT_EQ(seen, (std::vector<std::string>{"inner returned", "after, depth 0", "outer returned"}));
  // With no loop running it runs at once.
  AfterModalLoops([&] { seen.push_back("at once"); });
  EXPECT_EQ(seen.back(), "at once");
}
