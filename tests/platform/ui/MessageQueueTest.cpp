// Posting and sending across threads: order, drops, payload lifetime, and
// senders that must be let go when their window dies or they are cancelled.

#include <glib.h>

#include <cstring>
#include <future>
#include <string>

#include "UiTestSupport.h"

using namespace platform::ui;
using namespace uitest;

namespace {

using MessageQueueTest = UiThreadTest;

TEST_F(MessageQueueTest, PostsFromSeveralThreadsKeepEachSendersOrderUnderLoad) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::jthread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([t, hwnd = wnd.m_hWnd] {
      for (int i = 0; i < kPerThread; ++i) {
        while (!PostMessage(hwnd, WM_USER + 1, t, i)) std::this_thread::yield();  // queue full: retry
      }
    });
  }
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_USER + 1) == kThreads * kPerThread; }));
  std::vector<LPARAM> next(kThreads, 0);
  for (const auto& r : wnd.received) {
    if (r.message != WM_USER + 1) continue;
    ASSERT_EQ(r.lParam, next[r.wParam]) << "sender " << r.wParam;
    ++next[r.wParam];
  }
}

TEST_F(MessageQueueTest, PostsFromSeveralThreadsArriveInTheOrderTheyWereQueued) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  // The threads take turns; each post is queued before the next thread's turn,
  // so the queue order is the turn order.
  constexpr int kThreads = 3;
  constexpr int kTotal = 300;
  std::atomic<int> turn{0};
  std::vector<std::jthread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([t, &turn, hwnd = wnd.m_hWnd] {
      for (;;) {
        const int n = turn.load();
        if (n >= kTotal) return;
        if (n % kThreads != t) {
          std::this_thread::yield();
          continue;
        }
        PostMessage(hwnd, WM_USER + 1, t, n);
        turn.store(n + 1);
      }
    });
  }
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_USER + 1) == kTotal; }));
  int i = 0;
  for (const auto& r : wnd.received) {
    if (r.message != WM_USER + 1) continue;
    EXPECT_EQ(r.lParam, i);
    EXPECT_EQ(r.wParam, static_cast<WPARAM>(i % kThreads));
    ++i;
  }
}

TEST_F(MessageQueueTest, PostToADestroyedWindowIsDroppedAndItsPayloadFreed) {
  std::atomic<int> alive{0};
  auto wnd = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(wnd->Create());
  const HWND hwnd = wnd->m_hWnd;
  // Queued while the window lives, destroyed before delivery.
  std::thread([&] {
    EXPECT_TRUE(PostMessage(hwnd, WM_USER + 2, 0, 0, std::make_unique<CountedPayload>(alive)));
  }).join();
  EXPECT_EQ(alive.load(), 1);
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  PumpMessages();
  EXPECT_EQ(wnd->Count(WM_USER + 2), 0u);
  EXPECT_EQ(alive.load(), 0);
  // Posted after the death: refused at once, payload freed.
  EXPECT_FALSE(PostMessage(hwnd, WM_USER + 2, 0, 0, std::make_unique<CountedPayload>(alive)));
  EXPECT_EQ(alive.load(), 0);

  // A later window never answers to the old handle.
  RecordingWindow other;
  ASSERT_TRUE(other.Create());
  EXPECT_NE(other.m_hWnd, hwnd);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER + 2, 0, 0));
  PumpMessages();
  EXPECT_EQ(other.Count(WM_USER + 2), 0u);
}

TEST_F(MessageQueueTest, TaskNameTravelsByValueAndIsFreedAfterTheHandler) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::string seen;
  wnd.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_TASK_RESULT) seen = MessageText(wParam);
  };
  std::thread([hwnd = wnd.m_hWnd] {
    std::string name = "Balance";
    EXPECT_TRUE(PostMessage(hwnd, WM_TASK_RESULT, 0, 101, MakeTextPayload(name)));
    name.assign("overwritten by the task object's next start");
  }).join();
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_TASK_RESULT) == 1; }));
  EXPECT_EQ(seen, "Balance");
  EXPECT_EQ(wnd.received.back().lParam, 101);

  std::atomic<int> alive{0};
  int aliveInHandler = -1;
  wnd.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_USER + 3) {
      aliveInHandler = alive.load();
      EXPECT_EQ(wParam, 4242u);
    }
  };
  ASSERT_TRUE(PostMessage(wnd.m_hWnd, WM_USER + 3, 0, 0, std::make_unique<CountedPayload>(alive)));
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_USER + 3) == 1; }));
  EXPECT_EQ(aliveInHandler, 1);
  EXPECT_EQ(alive.load(), 0);
}

TEST_F(MessageQueueTest, CopyDataCarriesACopyOfTheBytes) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::string got;
  ULONG_PTR tag = 0;
  wnd.onMessage = [&](UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_COPYDATA) return;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    tag = cds->dwData;
    got.assign(static_cast<const char*>(cds->lpData), cds->cbData);
  };
  auto sent = std::async(std::launch::async, [hwnd = wnd.m_hWnd] {
    std::string line("tarvo://page=3005\0tail", 22);
    return SendMessage(hwnd, WM_COPYDATA, 0, 0, MakeCopyDataPayload(7, line));
  });
  ASSERT_TRUE(PumpUntilReady(sent));
  EXPECT_EQ(got, std::string("tarvo://page=3005\0tail", 22));
  EXPECT_EQ(tag, 7u);
}

TEST_F(MessageQueueTest, SendFromAWorkerRunsOnTheUiThreadAndReturnsTheAnswer) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::thread::id handlerThread;
  wnd.onMessage = [&](UINT, WPARAM, LPARAM) { handlerThread = std::this_thread::get_id(); };
  auto answer = std::async(std::launch::async, [hwnd = wnd.m_hWnd] { return SendMessage(hwnd, WM_USER, 0, 41); });
  ASSERT_TRUE(PumpUntilReady(answer));
  EXPECT_EQ(answer.get(), 42);
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST_F(MessageQueueTest, SenderIsReleasedWhenTheTargetIsDestroyedBeforeHandling) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::atomic<int> alive{0};
  auto outcome = std::async(std::launch::async, [&, hwnd = wnd.m_hWnd] {
    LRESULT r = -5;
    const int rc = SendMessageEx(hwnd, WM_USER, 0, 1, std::make_unique<CountedPayload>(alive), {}, kInfinite, &r);
    return std::make_pair(rc, r);
  });
  ASSERT_TRUE(WaitForQueuedSends(1));
  wnd.DestroyWindow();
  ASSERT_EQ(outcome.wait_for(kBound), std::future_status::ready);
  const auto [rc, r] = outcome.get();
  EXPECT_EQ(rc, kSendTargetGone);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(alive.load(), 0);
  EXPECT_EQ(wnd.Count(WM_USER), 0u);
}

TEST_F(MessageQueueTest, SenderIsReleasedWhenCancelledAndTheMessageIsNeverHandled) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::atomic<int> alive{0};
  std::stop_source stop;
  auto outcome = std::async(std::launch::async, [&, hwnd = wnd.m_hWnd] {
    LRESULT r = -5;
    const int rc =
        SendMessageEx(hwnd, WM_USER, 0, 1, std::make_unique<CountedPayload>(alive), stop.get_token(), kInfinite, &r);
    return std::make_pair(rc, r);
  });
  ASSERT_TRUE(WaitForQueuedSends(1));
  stop.request_stop();
  ASSERT_EQ(outcome.wait_for(kBound), std::future_status::ready);
  const auto [rc, r] = outcome.get();
  EXPECT_EQ(rc, kSendCancelled);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(alive.load(), 0);
  PumpMessages();
  EXPECT_EQ(wnd.Count(WM_USER), 0u);
  // An already cancelled sender does not queue at all.
  std::thread([&, hwnd = wnd.m_hWnd] {
    EXPECT_EQ(SendMessageEx(hwnd, WM_USER, 0, 1, nullptr, stop.get_token(), kInfinite, nullptr), kSendCancelled);
  }).join();
  EXPECT_EQ(PendingSendCount(), 0u);
}

// The deadlock of a worker's owner: the UI thread, inside the handler of the
// worker's own send, stops and joins the worker. The worker must be let go
// although its message is being handled, and the payload it sent must stay
// valid for the handler.
TEST_F(MessageQueueTest, HandlerThatJoinsItsSendingWorkerDoesNotDeadlock) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::atomic<int> alive{0};
  std::atomic<int> workerResult{-1};
  auto worker = std::make_unique<std::jthread>([&, hwnd = wnd.m_hWnd](std::stop_token stop) {
    workerResult = SendMessageEx(hwnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("TCPMsg"), stop, kInfinite, nullptr);
  });
  std::string textAfterJoin;
  wnd.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_TASK_RESULT) return;
    worker.reset();  // request_stop + join
    textAfterJoin = MessageText(wParam);
  };
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_TASK_RESULT) == 1; }));
  EXPECT_EQ(worker, nullptr);
  EXPECT_EQ(workerResult.load(), kSendCancelled);
  EXPECT_EQ(textAfterJoin, "TCPMsg");
}

// A push worker's owner destroyed on the UI thread while the worker waits in
// a send to a UI window: the stop releases the worker, so the join completes.
TEST_F(MessageQueueTest, DestroyingAWorkerThatWaitsInASendCompletes) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  auto worker = std::make_unique<std::jthread>([hwnd = wnd.m_hWnd](std::stop_token stop) {
    SendMessage(hwnd, WM_USER, 0, 0, stop);
  });
  ASSERT_TRUE(WaitForQueuedSends(1));
  worker.reset();  // request_stop + join, without pumping
  PumpMessages();
  EXPECT_EQ(wnd.Count(WM_USER), 0u);
}

// A worker that sends without a stop_token, waited for on the UI thread: the
// wait serves its send, so the worker can finish; posts wait for the loop.
TEST_F(MessageQueueTest, WaitServingSendsLetsAWorkersSendThroughButNotPosts) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  ASSERT_TRUE(PostMessage(wnd.m_hWnd, WM_USER + 1, 0, 0));
  std::atomic<bool> finished{false};
  LRESULT answer = 0;
  std::jthread worker([&, hwnd = wnd.m_hWnd] {
    answer = SendMessage(hwnd, WM_USER, 0, 9);
    finished = true;
  });
  EXPECT_TRUE(WaitServingSends([&] { return finished.load(); }, 5000));
  worker.join();
  EXPECT_EQ(answer, 10);
  EXPECT_EQ(wnd.Count(WM_USER + 1), 0u);
  EXPECT_FALSE(WaitServingSends([] { return false; }, 5));  // bounded
  PumpMessages();
  EXPECT_EQ(wnd.Count(WM_USER + 1), 1u);
}

TEST_F(MessageQueueTest, StoppingTheUiThreadReleasesSendersAndFreesQueuedPayloads) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::atomic<int> alive{0};
  ASSERT_TRUE(PostMessage(wnd.m_hWnd, WM_USER + 1, 0, 0, std::make_unique<CountedPayload>(alive)));
  auto outcome = std::async(std::launch::async, [hwnd = wnd.m_hWnd] {
    return SendMessageEx(hwnd, WM_USER, 0, 0, nullptr, {}, kInfinite, nullptr);
  });
  ASSERT_TRUE(WaitForQueuedSends(1));
  UiThreadStop();
  ASSERT_EQ(outcome.wait_for(kBound), std::future_status::ready);
  // The window went first, so the send was released as having no target.
  EXPECT_EQ(outcome.get(), kSendTargetGone);
  EXPECT_EQ(alive.load(), 0);
  EXPECT_FALSE(IsWindow(wnd.m_hWnd));
  EXPECT_FALSE(PostMessage(wnd.m_hWnd, WM_USER, 0, 0));
  std::thread([] {
    EXPECT_EQ(SendMessageEx(HWND(nullptr), WM_USER, 0, 0, nullptr, {}, kInfinite, nullptr), kSendTargetGone);
    EXPECT_FALSE(PostUiCall([] {}));
    EXPECT_EQ(RunOnUiThread([] {}), kUiCallNoUiThread);
  }).join();
}

TEST_F(MessageQueueTest, SendMessageTimeoutGivesUpAndTheLateMessageIsNotHandled) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  BOOL handled = 1;
  std::thread([&, hwnd = wnd.m_hWnd] {
    LRESULT r = 0;
    handled = SendMessageTimeout(hwnd, WM_USER, 0, 0, 20, &r);
  }).join();
  EXPECT_FALSE(handled);
  PumpMessages();
  EXPECT_EQ(wnd.Count(WM_USER), 0u);
}

// The GLib loop sleeps until another thread posts.
TEST_F(MessageQueueTest, APostWakesTheMainLoop) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::jthread poster([hwnd = wnd.m_hWnd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessage(hwnd, WM_USER + 1, 0, 0);
  });
  const auto deadline = Clock::now() + kBound;
  while (wnd.Count(WM_USER + 1) == 0 && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(wnd.Count(WM_USER + 1), 1u);
}

}  // namespace
