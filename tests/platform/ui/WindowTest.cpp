// Window objects: message maps with their base chain, creation and
// destruction, including a window that destroys and deletes itself from its
// own handler.

#include <glib.h>

#include <memory>
#include <string>

#include "UiTestSupport.h"

using namespace platform::ui;
using namespace uitest;

namespace {

using WindowTest = UiThreadTest;

// A page base with a handler its pages inherit and one they override.
class BasePage : public CWnd {
 public:
  // Every handler appends here, so a test can check which table answered and in what order.
  std::vector<std::string> log;

 protected:
  // DialPage does not map WM_TASK_RESULT, so its lookup falls through to this entry, which returns
  // 1. The test's send with text payload "Login" and lParam 101 logs "base task Login 101".
  LRESULT OnTaskResult(WPARAM wParam, LPARAM lParam) {
    log.push_back(std::string("base task ") + MessageText(wParam) + " " + std::to_string(lParam));
    return 1;
  }
  void OnReload() { log.push_back("base reload"); }
  DECLARE_MESSAGE_MAP()
};

const MessageMap* BasePage::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&BasePage::OnTaskResult>(WM_TASK_RESULT),
      OnMessage<&BasePage::OnReload>(WM_RELOAD_HISTORY),
  };
  // Each table is built once, as a static local on first call. It is chained to CWnd's map, so a
  // message in neither table goes on to the default handling.
  static const MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
  return &kMap;
}

class DialPage : public BasePage {
 protected:
  // Mapped for WM_RELOAD_HISTORY in DialPage's own table, which is searched before BasePage's, so
  // "base reload" never appears. Its 7 becomes the send's result.
  LRESULT OnReloadHere() {
    log.push_back("dial reload");
    return 7;
  }
  // Serves both the single id 10000 and the 10010–10019 range. It gets the id whatever the notify
  // code, as the send with code 1 logging "button 10015" shows.
  void OnButton(UINT id) { log.push_back("button " + std::to_string(id)); }
  void OnClose(WPARAM, LPARAM) { log.push_back("close"); }
  DECLARE_MESSAGE_MAP()
};

const MessageMap* DialPage::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&DialPage::OnReloadHere>(WM_RELOAD_HISTORY),
      OnCommand<&DialPage::OnButton>(10000),
      OnCommandRange<&DialPage::OnButton>(10010, 10019),
  };
  static const MessageMap kMap(BasePage::ClassMessageMap(), kEntries);
  return &kMap;
}

TEST_F(WindowTest, MessageMapPrefersTheClassThenItsBaseThenTheDefault) {
  DialPage page;
  ASSERT_TRUE(page.Create());
  const HWND hwnd = page.m_hWnd;

  EXPECT_EQ(SendMessage(hwnd, WM_RELOAD_HISTORY, 0, 0), 7);                      // own table
  EXPECT_EQ(SendMessage(hwnd, WM_TASK_RESULT, 0, 101, MakeTextPayload("Login")), 1);  // base table
  EXPECT_EQ(SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(10000, 0), 0), 0);          // command by id
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(10015, 1), 0);                        // id range, any code
  // 10020 is just past the range, so nothing is logged for it.
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(10020, 0), 0);                        // unmapped id
  EXPECT_EQ(SendMessage(hwnd, WM_UI_DRAWEMPTY, 0, 0), 0);                        // unmapped: no effect
  EXPECT_EQ(page.log, (std::vector<std::string>{"dial reload", "base task Login 101", "button 10000",
                                                 "button 10015"}));
  // Unmapped WM_CLOSE reaches the default handling, which destroys the window.
  SendMessage(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  // Default WM_CLOSE handling destroys the handle and clears the object's m_hWnd.
  EXPECT_EQ(page.m_hWnd, nullptr);
}

// A pop-up that owns itself: it ends in its own handler and deletes itself
// once its handle is gone.
class SelfDeletingPopup : public CWnd {
 public:
  // Holds a reference to the caller's log, so entries written during teardown, including
  // "deleted", stay readable after the object is gone.
  explicit SelfDeletingPopup(std::vector<std::string>& log) : m_log(log) {}
  ~SelfDeletingPopup() override { m_log.push_back("deleted"); }

 protected:
  // Runs from the first posted WM_USER+1. DestroyWindow sends WM_DESTROY and ends in
  // PostNcDestroy, so the log reads "deleted" before this handler's last line reports the handle
  // gone.
  void OnQuit() {
    m_log.push_back("quit handler");
    // After DestroyWindow the object is gone: keep what is needed in locals.
    auto& log = m_log;
    const HWND hwnd = m_hWnd;
    DestroyWindow();
    log.push_back(IsWindow(hwnd) ? "still a window" : "no longer a window");
  }
  // The self-send is synchronous, so "self message" lands between "WM_DESTROY" and "deleted".
  void OnDestroy() {
    m_log.push_back("WM_DESTROY");
    // The window may still talk to itself while it is torn down.
    SendMessage(WM_USER + 5);
  }
  void OnSelf() { m_log.push_back("self message"); }
  // Runs last in teardown. The test allocates the popup with new and never frees it, so this
  // delete is what ends the object.
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<std::string>& m_log;
};

const MessageMap* SelfDeletingPopup::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&SelfDeletingPopup::OnQuit>(WM_USER + 1),
      OnMessage<&SelfDeletingPopup::OnDestroy>(WM_DESTROY),
      OnMessage<&SelfDeletingPopup::OnSelf>(WM_USER + 5),
  };
  static const MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
  return &kMap;
}

// The second posted quit and the zero-delay timer are left queued for a window that no longer
// exists. Two pumps must drop both without reaching the freed object, leaving PendingPostCount at
// zero.
TEST_F(WindowTest, WindowDestroyedAndDeletedInsideItsOwnHandler) {
  std::vector<std::string> log;
  auto* popup = new SelfDeletingPopup(log);
  ASSERT_TRUE(popup->Create());
  const HWND hwnd = popup->m_hWnd;
  ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));  // queued behind: must be dropped
  ASSERT_TRUE(SetTimer(hwnd, 3, 0));
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"quit handler", "WM_DESTROY", "self message", "deleted",
                                           "no longer a window"}));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(PendingPostCount(), 0u);
}

// Answering -1 to WM_CREATE makes Create fail. The window still receives exactly one WM_DESTROY,
// and m_hWnd stays null.
TEST_F(WindowTest, CreateFailsWhenWmCreateAnswersMinusOne) {
  class Refusing : public RecordingWindow {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      RecordingWindow::WindowProc(message, wParam, lParam);
      return message == WM_CREATE ? -1 : 0;
    }
  } refusing;
  EXPECT_FALSE(refusing.Create());
  EXPECT_EQ(refusing.m_hWnd, nullptr);
  EXPECT_EQ(refusing.Count(WM_DESTROY), 1u);
}

// page is owned by main and popup by page. Destroying main logs WM_DESTROY deepest-owned first,
// popup, page, main, and leaves the unowned window alive.
TEST_F(WindowTest, DestroyingAnOwnerDestroysItsOwnedWindowsFirst) {
  std::vector<std::string> order;
  struct Named : RecordingWindow {
    Named(std::vector<std::string>& o, std::string n) : out(o), name(std::move(n)) {}
    std::vector<std::string>& out;
    std::string name;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_DESTROY) out.push_back(name);
      return RecordingWindow::WindowProc(message, wParam, lParam);
    }
  };
  Named main(order, "main"), page(order, "page"), popup(order, "popup"), other(order, "other");
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(page.Create(main.m_hWnd));
  ASSERT_TRUE(popup.Create(page.m_hWnd));
  ASSERT_TRUE(other.Create());
  EXPECT_EQ(GetWindow(popup.m_hWnd, GW_OWNER), page.m_hWnd);
  ASSERT_TRUE(main.DestroyWindow());
  EXPECT_EQ(order, (std::vector<std::string>{"popup", "page", "main"}));
  EXPECT_FALSE(IsWindow(page.m_hWnd));
  EXPECT_TRUE(IsWindow(other.m_hWnd));
  EXPECT_FALSE(DestroyWindow(main.m_hWnd));  // twice: harmless
}

// A worker can neither create a window nor destroy one made on the UI thread. The handle stays
// valid afterwards on both threads.
TEST_F(WindowTest, WindowsAreMadeAndDestroyedOnlyOnTheUiThread) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  std::thread([&] {
    RecordingWindow elsewhere;
    EXPECT_FALSE(elsewhere.Create());
    EXPECT_FALSE(DestroyWindow(wnd.m_hWnd));
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
  }).join();
  EXPECT_TRUE(IsWindow(wnd.m_hWnd));
}

}  // namespace

namespace {

// The object is destroyed on a worker while a post and a zero-delay timer are queued. The handle
// must be gone at once, and the later pump must drop both.
TEST_F(WindowTest, AWindowObjectDeletedOnAnotherThreadLeavesNoHandleBehind) {
  auto wnd = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(wnd->Create());
  const HWND hwnd = wnd->m_hWnd;
  ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));
  SetTimer(hwnd, 1, 0);
  std::thread([&] { wnd.reset(); }).join();
  EXPECT_FALSE(IsWindow(hwnd));
  PumpMessages();  // must not reach the deleted object
  EXPECT_EQ(PendingPostCount(), 0u);
}

// A throw from the WM_USER+1 handler must not stop WM_USER+2 from being dispatched, and no current
// message may be left set afterwards. The loop gives up after ten iterations.
TEST_F(WindowTest, HandlerExceptionDoesNotEscapeIntoTheMainLoop) {
  RecordingWindow wnd;
  ASSERT_TRUE(wnd.Create());
  wnd.onMessage = [](UINT message, WPARAM, LPARAM) {
    if (message == WM_USER + 1) throw 1;
  };
  ASSERT_TRUE(PostMessage(wnd.m_hWnd, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessage(wnd.m_hWnd, WM_USER + 2, 0, 0));
  for (int i = 0; i < 10 && wnd.Count(WM_USER + 2) == 0; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(wnd.Count(WM_USER + 2), 1u);
  EXPECT_EQ(GetCurrentMessage(), nullptr);

  // A worker's send whose handler throws still gets its answer (0).
  auto sent = std::async(std::launch::async, [hwnd = wnd.m_hWnd] {
    // With an infinite timeout, only the UI thread's handling, pumped below until kBound, can end
    // this wait.
    return SendMessageEx(hwnd, WM_USER + 1, 0, 0, nullptr, {}, kInfinite, nullptr);
  });
  const auto deadline = Clock::now() + kBound;
  while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
  }
  ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  EXPECT_EQ(sent.get(), kSendHandled);
}

}  // namespace
