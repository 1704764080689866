// Running code on the UI thread from workers: waiting, cancelling, order.

#include <future>

#include "UiTestSupport.h"

using namespace platform::ui;
using namespace uitest;

namespace {

using UiCallTest = UiThreadTest;

// The worker blocks inside RunOnUiThread until the test thread, pumped by PumpUntilReady, has run
// the function. onUi records whether it ran on the UI thread.
TEST_F(UiCallTest, RunOnUiThreadWaitsForTheFunctionOnTheUiThread) {
  std::atomic<bool> onUi{false};
  auto done = std::async(std::launch::async, [&] { return RunOnUiThread([&] { onUi = IsUiThread(); }); });
  ASSERT_TRUE(PumpUntilReady(done));
  EXPECT_EQ(done.get(), kUiCallDone);
  EXPECT_TRUE(onUi);
  // On the UI thread itself it runs at once.
  bool ranInline = false;
  EXPECT_EQ(RunOnUiThread([&] { ranInline = true; }), kUiCallDone);
  EXPECT_TRUE(ranInline);
}

TEST_F(UiCallTest, CancelledCallerReturnsAndTheFunctionNeverRuns) {
  std::stop_source stop;
  auto ran = std::make_shared<std::atomic<bool>>(false);
  // The function holds its own reference to the flag through the shared_ptr. WaitForQueuedSends(1)
  // makes sure the call is queued before the stop is requested, so the cancel reaches a caller
  // that is already waiting. The later PumpMessages then shows that the dropped call never runs.
  auto done = std::async(std::launch::async, [&, ran] {
    return RunOnUiThread([ran] { *ran = true; }, stop.get_token());
  });
  ASSERT_TRUE(WaitForQueuedSends(1));
  stop.request_stop();
  ASSERT_EQ(done.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(done.get(), kUiCallCancelled);
  PumpMessages();
  EXPECT_FALSE(*ran);
}

TEST_F(UiCallTest, PostedCallsKeepTheirPlaceAmongPostedMessages) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::vector<int> order;
  wnd.onMessage = [&](UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_USER + 1) order.push_back(static_cast<int>(lParam));
  };
  // One worker posts 1, the UI call, then 3. Reading 1, 2, 3 shows the call is dispatched in its
  // posting order among the window's posted messages.
  std::thread([&, hwnd = wnd.m_hWnd] {
    PostMessage(hwnd, WM_USER + 1, 0, 1);
    PostUiCall([&] { order.push_back(2); });
    PostMessage(hwnd, WM_USER + 1, 0, 3);
  }).join();
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A thread other than the test's own gets -1 from UiThreadStart, is not the UI thread and pumps
// nothing. The test thread's call returns 0.
TEST_F(UiCallTest, OnlyOneThreadIsTheUiThread) {
  std::thread([] {
    EXPECT_EQ(UiThreadStart(), -1);
    EXPECT_FALSE(IsUiThread());
    EXPECT_EQ(PumpMessages(), 0);
  }).join();
  EXPECT_EQ(UiThreadStart(), 0);
  EXPECT_TRUE(IsUiThread());
}

}  // namespace
