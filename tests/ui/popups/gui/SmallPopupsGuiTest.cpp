// The contact prompt, the quit confirmation, the countdown and the web
// pop-up on a real display: their results and what they store.
#include "PopupGui.h"

#include <gtk/gtk.h>

#include "platform/ui/Bitmap.h"
#include "platform/ui/NativeWindow.h"

#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/Paths.h"
#include "platform/ui/WindowRegistry.h"
#include "tests/TempDir.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/popups/UIMsgContact.h"
#include "ui/popups/UIQuit.h"
#include "ui/popups/UIThirtCount.h"

using popupgui::Click;
using popupgui::Key;
using popupgui::ModalDriver;

namespace {

// Each test gets its own person.ini inside `dir`, so values such as "autocontact" and "showtip"
// start out absent and can be read back with Person.
class SmallPopupsGui : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    // When the base fixture has skipped the test, the settings store is never pointed at this
    // test's file.
    if (IsSkipped()) return;
    zqperson_init(dir.File("person.ini").c_str());
  }
  void TearDown() override {
    // Runs for every test, skipped ones included, and before the base teardown.
    zqperson_init("");
    guitest::GuiTest::TearDown();
  }
  static std::string Person(const char* key) {
    // `v` starts empty, so a read that never assigns it yields an empty string.
    std::string v;
    zqperson_read(key, v);
    return v;
  }
  // A member, so it lives exactly as long as the fixture and its person.ini is never shared
  // between tests.
  tarvo_test::TempDir dir;
};

// Only a sync click stores the tick box's state ("true" or "false"). The cancel button and Escape
// give IDCANCEL and leave the "unset" written beforehand, even when the box was ticked.
TEST_F(SmallPopupsGui, TheContactPromptStoresAutoSyncOnlyWhenTheUserSyncs) {
  struct Case {
    bool tick;
    int act;  // 0 sync, 1 cancel button, 2 Escape
    int want;
    std::string stored;
  } cases[] = {{true, 0, IDOK, "true"}, {false, 0, IDOK, "false"}, {true, 1, IDCANCEL, "unset"}, {true, 2, IDCANCEL, "unset"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tick) + " " + std::to_string(c.act));
    // Each case writes "unset" first, so a value that is still "unset" afterwards proves the
    // prompt stored nothing.
    zqperson_write("autocontact", "unset");
    UIMsgContact prompt("新增3个手机联系人\n立即同步吗?");
    UIMsgContact* open = &prompt;
    // Declared inside the loop, so each case gets a fresh driver whose destructor removes its
    // timer before the next prompt opens.
    ModalDriver<UIMsgContact> driver([&] { return open; }, [&](UIMsgContact& p) {
      // The tick box is set before the ending action, so whatever reads it on sync sees the case's
      // state.
      if (c.tick) Click(p.m_btnAuto, 5, 10);
      if (c.act == 0) Click(p.m_btnSync, 48, 15);
      else if (c.act == 1) Click(p.m_btnCancel, 48, 15);
      else Key(p, VK_ESCAPE);
    });
    // DoModal runs the loop in which the driver's timer fires; if the action never ends the box,
    // the driver ends it with -99 after 3 s, and that fails this check.
    EXPECT_EQ(prompt.DoModal(), c.want);
    EXPECT_EQ(Person("autocontact"), c.stored);
  }
}

// The box stores "false" on opening, although "true" was stored. Clicks on the row's box then flip
// the value, clicks on the text do nothing, and the value left at quit is the one kept.
TEST_F(SmallPopupsGui, TheQuitBoxStartsUntickedEveryTimeAndTheRowsBoxTogglesIt) {
  zqperson_write("showtip", "true");  // ticked last time
  UIQuit quit(nullptr);
  UIQuit* open = &quit;
  bool startedUnticked = false;
  std::vector<std::string> seen;
  ModalDriver<UIQuit> driver([&] { return open; }, [&](UIQuit& q) {
    // Read before any click, so it shows what opening the box stored.
    startedUnticked = Person("showtip") == "false";
    // A click on the row's box, as the list forwards it (row-relative).
    q.SendMessage(WM_LBUTTONDOWN, 10003, MAKELPARAM(6, 10));
    // The first toggle after opening: "false" becomes "true".
    seen.push_back(Person("showtip"));
    q.SendMessage(WM_LBUTTONDOWN, 10003, MAKELPARAM(60, 15));  // on the text: nothing
    seen.push_back(Person("showtip"));
    // The second toggle on the box: "true" becomes "false".
    q.SendMessage(WM_LBUTTONDOWN, 10003, MAKELPARAM(6, 10));
    seen.push_back(Person("showtip"));
    // The third toggle restores "true" just before Quit, which the final check on "showtip" relies
    // on.
    q.SendMessage(WM_LBUTTONDOWN, 10003, MAKELPARAM(6, 10));
    Click(q.m_btnQuit, 30, 13);
  });
  EXPECT_EQ(quit.DoModal(), IDQUIT);
  EXPECT_TRUE(startedUnticked);
  EXPECT_EQ(seen, (std::vector<std::string>{"true", "true", "false"}));
  EXPECT_EQ(Person("showtip"), "true");

  // Stay, the close button and Escape are three ways out, and each must give IDCANCEL.
  for (int act : {0, 1, 2}) {
    UIQuit again(nullptr);
    open = &again;
    ModalDriver<UIQuit> d([&] { return open; }, [&](UIQuit& q) {
      if (act == 0) Click(q.m_btnStay, 30, 13);
      else if (act == 1) Click(q.m_btnClose, 8, 6);
      else Key(q, VK_ESCAPE);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL) << act;
  }
}

// The quit box as it is drawn: a white title that reads on the band, the
// whole message (its last words included) inside its box, the list with the
// focus.
TEST_F(SmallPopupsGui, TheQuitBoxReadsWholeAndFocusesItsList) {
  UIQuit quit(nullptr);
  platform::Bitmap bmp(296, 232);
  bool rendered = false, listFocused = false, bodyWhole = false, offerWhole = false;
  // The last character's rectangle must end at or above the bottom of the visible area and start
  // left of its right edge. A view with zero visible height counts as not shown.
  const auto wholeTextShown = [](UIRichEdit& edit) {
    GtkTextView* view = GTK_TEXT_VIEW(edit.Widget());
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(view), &end);
    GdkRectangle last, shown;
    gtk_text_view_get_iter_location(view, &end, &last);
    gtk_text_view_get_visible_rect(view, &shown);
    return shown.height > 0 && last.y + last.height <= shown.y + shown.height && last.x < shown.x + shown.width;
  };
  // The 300 ms settle gives the toolkit time to lay the box out before it is rendered and
  // measured.
  ModalDriver<UIQuit> driver([&] { return &quit; }, [&](UIQuit& q) {
    rendered = RenderWindow(q.m_hWnd, bmp);
    listFocused = GetFocus() == q.m_list.m_hWnd;
    bodyWhole = wholeTextShown(q.m_body);
    offerWhole = wholeTextShown(q.m_offer);
    // Posted, not sent, so the action returns before the box closes; the DoModal result is not
    // checked here.
    q.PostMessage(WM_CLOSE);
  }, 300);
  quit.DoModal();
  // Every pixel check below reads the bitmap, so the test stops here if rendering failed.
  ASSERT_TRUE(rendered);
  bmp.SavePng(TARVO_BINARY_ROOT "/uiacct-quit.png");
  const COLORREF band = bmp.GetPixel(40, 22);
  EXPECT_NE(band, 0xFFFFFFu) << "the band is coloured";
  // Counts near-white pixels (every channel above 0xF0) in the 120 x 18 title area, x 99..218 and
  // y 13..30.
  int white = 0;
  for (int y = 13; y < 31; ++y)
    for (int x = 99; x < 219; ++x) {
      const COLORREF c = bmp.GetPixel(x, y);
      white += GetRValue(c) > 0xF0 && GetGValue(c) > 0xF0 && GetBValue(c) > 0xF0 ? 1 : 0;
    }
  EXPECT_GT(white, 40) << "white title characters";
  // 120 * 18 / 2 = 1080. Half the area or more being white would mean the title sits on a white
  // box rather than on the band.
  EXPECT_LT(white, 120 * 18 / 2) << "on the band, not on a white box";
  EXPECT_TRUE(bodyWhole) << "\"下载登录即得\" lies inside the body's box";
  EXPECT_TRUE(offerWhole) << "\"3元话费\" is not wrapped out of sight";
  EXPECT_TRUE(listFocused);
}

// Records WM_COUNTDOWN_END.
struct Panel : CWnd {
  // Counts WM_COUNTDOWN_END and passes every message on to the base window procedure.
  int ends = 0;
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_COUNTDOWN_END) ++ends;
    return CWnd::WindowProc(message, w, l);
  }
};

// 29:59 is 1799 seconds. One advance shows 29:58, the 1797 loop advances bring the total to 1798
// ticks (00:01 left), and the 1799th tick notifies the panel and closes the box.
TEST_F(SmallPopupsGui, TheCountdownTellsThePanelAfterTwentyNineFiftyNineAndCloses) {
  // Declared first, so the fake clock is installed before either window starts timers and removed
  // only after both are gone.
  popupgui::FakeUiClock clock;
  Panel panel;
  ASSERT_TRUE(panel.Create());
  UIThirtCount count;
  count.SetNotifyWindow(panel.m_hWnd);
  ASSERT_TRUE(count.Create(kDialogPopupTemplate, nullptr));
  // Copied now so the checks below still name the window after the countdown has destroyed it.
  const HWND hwnd = count.m_hWnd;
  clock.Advance(1000);
  EXPECT_EQ(count.m_btnTime.GetWindowText(), "剩29分58秒倒");
  for (int i = 1; i < 1798; ++i) clock.Advance(1000);
  EXPECT_EQ(count.m_btnTime.GetWindowText(), "剩00分01秒倒");
  EXPECT_EQ(panel.ends, 0);
  EXPECT_TRUE(::IsWindow(hwnd));
  clock.Advance(1000);
  EXPECT_EQ(panel.ends, 1);
  EXPECT_FALSE(::IsWindow(hwnd));
  panel.DestroyWindow();
}

// Three addresses on qqlogin_ok.html close the pop-up; only those with a non-empty second value
// sign in. The binding page stays open. Each logged line keeps the query's names and drops every
// value.
TEST_F(SmallPopupsGui, TheWebPopUpHandsAWebSignInOverAndClosesWithoutOneToo) {
  std::vector<std::string> signIns;
  // Joins the hook's three strings with '|' so a whole sign-in compares as one string.
  UIBubbleTemplate::SignInHook() = [&](const std::string& a, const std::string& p, const std::string& t) {
    signIns.push_back(a + "|" + p + "|" + t);
  };
  struct Case {
    std::string address;
    bool closes;
    std::string signIn;
    std::string logged;  // the line the pop-up logs for the address
  } cases[] = {
      {"http://127.0.0.1/qqlogin_ok.html?param1=alice%40qq.com&param2=pw&param3=qq&param4=1", true, "alice@qq.com|pw|qq",
       "http://127.0.0.1/qqlogin_ok.html?param1&param2&param3&param4"},
      {"http://127.0.0.1/qqlogin_ok.html?param1=bob&param2=a&%param3=Zk9&param3=qq&param4=1", true, "bob|a&%param3=Zk9|qq",
       "http://127.0.0.1/qqlogin_ok.html?param1&param2&param3&param4"},
      {"http://127.0.0.1/qqlogin_ok.html?param1=alice&param2=&param3=qq&param4=1", true, "",
       "http://127.0.0.1/qqlogin_ok.html?param1&param2&param3&param4"},
      {"http://127.0.0.1/binding.html?step=2", false, "", "http://127.0.0.1/binding.html?step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    signIns.clear();
    // A fresh log directory per case, so the file read back holds only this case's lines.
    tarvo_test::TempDir logDir;
    zqlog_init((logDir.Path() + "/").c_str());
    UIBubbleTemplate web;
    // The last argument is false here, so closing destroys the window and IsWindow can report it;
    // the kept pop-up below passes true and only hides.
    web.SetPage("", "QQ登录", false);
    web.SetPageSize(400, 300);
    ASSERT_TRUE(web.Create(kDialogPopupTemplate, nullptr));
    const HWND hwnd = web.m_hWnd;
    RECT rc;
    web.GetWindowRect(&rc);
    // A 400 x 300 page gives a 406 x 327 window: the frame adds 6 pixels of width and 27 of
    // height.
    EXPECT_EQ(rc.Width(), 406);
    EXPECT_EQ(rc.Height(), 327);
    // Sent synchronously, so the pointer into c.address is used while the string is still alive.
    web.SendMessage(WM_UI_WEBNAVIGATE, reinterpret_cast<WPARAM>(c.address.c_str()), 0);
    guitest::PumpFor(50);
    EXPECT_EQ(!::IsWindow(hwnd), c.closes);
    EXPECT_EQ(signIns.empty() ? "" : signIns[0], c.signIn);
    // The binding case leaves the window open; closing it here lets every case end with no window.
    if (::IsWindow(hwnd)) web.SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hwnd));
    // The log is shut before its file is read back.
    zqlog_uninit();
    std::string log;
    ASSERT_TRUE(platform::ReadFile(logDir.File("log.log"), log));
    EXPECT_NE(log.find("] " + c.logged + "\r\n"), std::string::npos) << log;
    // None of the query values from the cases may appear anywhere in the log.
    for (const char* secret : {"=pw", "Zk9", "alice"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
  // Cleared so nothing later calls a hook that writes into `signIns` after this test has ended.
  UIBubbleTemplate::SignInHook() = nullptr;
}

TEST_F(SmallPopupsGui, AKeptWebPopUpOnlyHidesOnClose) {
  UIBubbleTemplate web;
  web.SetPage("", "一览资讯", true);
  ASSERT_TRUE(web.Create(kDialogPopupTemplate, nullptr));
  web.ShowWindow(SW_SHOW);
  Click(web.m_btnClose, 5, 5);
  guitest::PumpFor(50);
  EXPECT_TRUE(::IsWindow(web.m_hWnd));
  EXPECT_FALSE(web.IsWindowVisible());
  web.SendMessage(WM_UI_WEBCOMPLETE, reinterpret_cast<WPARAM>("about:blank"), 0);
  EXPECT_TRUE(web.PageComplete());
  web.SendMessage(WM_CLOSE);
}

}  // namespace
