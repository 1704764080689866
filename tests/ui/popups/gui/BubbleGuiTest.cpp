// The notification bubble on a real display: what it shows for a message,
// what its buttons and a click on it do, and how it goes away.
#include "PopupGui.h"

#include "app/ZQValue.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"
#include "ui/popups/PopupCommon.h"
#include "ui/host/DesktopOpen.h"
#include "ui/popups/UIBubble.h"

using popupgui::Click;

namespace {

class BubbleGui : public guitest::GuiTest {
 protected:
  // Installs recorders in place of the bubble's task sender, its notice-queue clearing and the
  // desktop opener, so each test checks what the bubble asked for without a network or a browser;
  // on a skipped run none are set.
  void SetUp() override {
    guitest::GuiTest::SetUp();
    if (IsSkipped()) return;
    UIBubble::TaskHook() = [this](const char* task, const std::string& input) {
      tasks.push_back(task);
      inputs.push_back(input);
    };
    UIBubble::ClearNoticeQueueHook() = [this] { ++cleared; };
    SetDesktopOpenForTesting([this](const std::string& a) {
      opened.push_back(a);
      return 0;
    });
  }
  // The hooks capture this, so they are reset here before the fixture goes away.
  void TearDown() override {
    UIBubble::TaskHook() = nullptr;
    UIBubble::ClearNoticeQueueHook() = nullptr;
    SetDesktopOpenForTesting(nullptr);
    guitest::GuiTest::TearDown();
  }
  // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's fatal asserts only work in functions
  // returning void; SW_SHOWNOACTIVATE shows the bubble without taking focus.
  std::unique_ptr<UIBubble> Open(const TPushMsg& msg) {
    auto b = std::make_unique<UIBubble>();
    b->SetPushMsg(msg);
    EXPECT_TRUE(b->Create(kDialogPopupTemplate, nullptr));
    b->ShowWindow(SW_SHOWNOACTIVATE);
    return b;
  }
  // A kind-3 message with target "3038" and targetType "in": the tests expect it to open page 3038
  // in the main window and report itself read as "push_id=77".
  static TPushMsg Pushed() {
    TPushMsg m;
    m.kind = 3;
    m.title = "新版本";
    m.content = "新版本已经发布,点击查看详情";
    m.target = "3038";
    m.targetType = "in";
    m.pushId = "77";
    return m;
  }
  popupgui::RecordingMain main;
  std::vector<std::string> tasks;
  std::vector<std::string> inputs;  // each task's request data
  std::vector<std::string> opened;
  // How many times the notice queue was asked to clear.
  int cleared = 0;
};

TEST_F(BubbleGui, APushedMessageShowsItsTextInTheRichBoxAtTheBottomRightCorner) {
  auto b = Open(Pushed());
  guitest::PumpFor(200);
  RECT rc;
  b->GetWindowRect(&rc);
  // The bubble sits flush against the bottom-right corner of the work area, not the whole screen.
  const RECT work = platform::ui::WorkArea();
  EXPECT_EQ(rc.right, work.right);
  EXPECT_EQ(rc.bottom, work.bottom);
  EXPECT_EQ(rc.Width(), 306);
  EXPECT_EQ(rc.Height(), 227);
  EXPECT_TRUE(b->m_rich.IsWindowVisible());
  EXPECT_FALSE(b->m_content.IsWindowVisible());
  EXPECT_TRUE(b->m_btnDetail.IsWindowVisible());
  EXPECT_EQ(b->m_btnDetail.GetWindowText(), "查看详情");
  EXPECT_EQ(b->m_rich.GetWindowText(), Pushed().content);

  platform::Bitmap bmp(306, 227);
  ASSERT_TRUE(RenderWindow(b->m_hWnd, bmp));
  // Saved for a person to look at; only the pixel checks below decide the test.
  bmp.SavePng(TARVO_BINARY_ROOT "/uiacct-bubble.png");
  EXPECT_EQ(bmp.GetPixel(100, 220), 0xFAFAFAu) << "the stretched background";
  // Counts pixels darker than 0x808080 in the text area; more than 30 means text was drawn.
  int ink = 0;
  for (int y = 75; y < 165; ++y)
    for (int x = 20; x < 290; ++x) ink += bmp.GetPixel(x, y) < 0x808080 ? 1 : 0;
  EXPECT_GT(ink, 30) << "the message text";
}

TEST_F(BubbleGui, TheDetailButtonOpensThePageAndReportsTheReadingClickingTheTextOnlyOpens) {
  auto b = Open(Pushed());
  guitest::PumpFor(100);
  b->SendMessage(WM_LBUTTONDOWN, 0, 0);  // as the content edit tells its click target
  EXPECT_EQ(main.pages, (std::vector<int>{3038}));
  EXPECT_TRUE(tasks.empty()) << "a click on the text is not a reading";
  Click(b->m_btnDetail, 20, 10);
  EXPECT_EQ(main.pages, (std::vector<int>{3038, 3038}));
  EXPECT_EQ(tasks, (std::vector<std::string>{"PushReadFeedback"}));
  EXPECT_EQ(inputs, (std::vector<std::string>{"push_id=77"}));

  // A kind-0 notice with an http target goes to the desktop opener instead of a page, and no read
  // report is sent.
  TPushMsg notice;
  notice.kind = 0;
  notice.target = "http://127.0.0.1/notice.html";
  auto n = Open(notice);
  Click(n->m_btnDetail, 20, 10);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/notice.html"}));
  EXPECT_EQ(tasks.size(), 1u) << "only pushed messages are reported read";
}

TEST_F(BubbleGui, ItsDetailButtonReportsItsOwnMessageReadWhenAnotherHasBeenPushedSince) {
  auto b = Open(Pushed());
  guitest::PumpFor(100);
  // A second push while this bubble is up: it becomes the last pushed message.
  const TPushMsg before = gValue.mPushMsg.Get();
  TPushMsg second = Pushed();
  second.pushId = "78";
  gValue.mPushMsg.Set(second);
  Click(b->m_btnDetail, 20, 10);
  gValue.mPushMsg.Set(before);
  // The report carries the id the bubble was opened with (77), not the global latest (78).
  EXPECT_EQ(inputs, (std::vector<std::string>{"push_id=77"}));
}

TEST_F(BubbleGui, ItGoesWhenItsTimeIsUpAndAtOnceWithZeroSeconds) {
  popupgui::FakeUiClock clock;
  TPushMsg m = Pushed();
  m.showSeconds = 20;
  auto b = Open(m);
  const HWND hwnd = b->m_hWnd;
  // 20 s is 20000 ms: at 19999 the window is still there, and one more millisecond closes it.
  clock.Advance(19999);
  EXPECT_TRUE(::IsWindow(hwnd));
  clock.Advance(1);
  EXPECT_FALSE(::IsWindow(hwnd)) << "20 s are up";

  m.showSeconds = 0;
  auto z = Open(m);
  const HWND zh = z->m_hWnd;
  EXPECT_FALSE(z->m_btnDetail.IsWindowVisible()) << "no caption, no button";
  // Advancing by 0 still runs the first tick, which closes a zero-second bubble.
  clock.Advance(0);
  EXPECT_FALSE(::IsWindow(zh)) << "closes on its first tick";
  // Timing out does not clear the waiting notices; only the close button does.
  EXPECT_EQ(cleared, 0);
}

TEST_F(BubbleGui, TheCloseButtonDropsEveryWaitingNotice) {
  auto b = Open(Pushed());
  const HWND hwnd = b->m_hWnd;
  Click(b->m_btnClose, 10, 10);
  EXPECT_EQ(cleared, 1);
  // The window may be destroyed after the click returns, so this pumps messages for up to 2000 ms
  // until it is gone.
  EXPECT_TRUE(guitest::PumpUntil([&] { return !::IsWindow(hwnd); }, 2000));
  EXPECT_TRUE(main.pages.empty());
}

}  // namespace
