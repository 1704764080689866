// The tip bar on a real display with fake time: the tip each page shows,
// the three-second rotation of call statuses, and what a click on a tip does.
#include "PopupGui.h"

#include "tests/TempDir.h"
#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/PopupCommon.h"
#include "ui/host/DesktopOpen.h"
#include "ui/popups/SNFloat.h"
#include "ui/popups/UIMsgbox.h"

namespace {

class FloatGui : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    if (IsSkipped()) return;
    zqperson_init(dir.File("person.ini").c_str());
    gValue.mOfficialWeb = "http://127.0.0.1:9";  // the operator's site, for the download page
    ASSERT_TRUE(main.Create(kDialogPopupTemplate, nullptr));
    main.SetWindowPos(nullptr, 100, 100, 320, 500, SWP_NOZORDER);
    main.ShowWindow(SW_SHOW);
    ASSERT_TRUE(bar.Create(kFloatTemplate, &main));
    EXPECT_EQ(gSNFloat, &bar);
    SetDesktopOpenForTesting([this](const std::string& a) {
      opened.push_back(a);
      return 0;
    });
    UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
      boxes.push_back(std::to_string(mode) + ":" + text);
      return IDOK;
    };
  }
  void TearDown() override {
    SetDesktopOpenForTesting(nullptr);
    gValue.mOfficialWeb.clear();
    UIMsgbox::TestAnswer() = nullptr;
    SNFloat::ContactRowsHook() = nullptr;
    SNFloat::ContactPromptHook() = nullptr;
    bar.DestroyWindow();
    main.DestroyWindow();
    zqperson_init("");
    guitest::GuiTest::TearDown();
  }
  std::string Caption() { return bar.m_btnText.GetWindowText(); }
  void ClickTip() { bar.SendMessage(WM_COMMAND, MAKEWPARAM(10000, 0), 0); }

  tarvo_test::TempDir dir;
  popupgui::FakeUiClock clock;
  popupgui::RecordingMain main;
  SNFloat bar;
  std::vector<std::string> opened;
  std::vector<std::string> boxes;
};

TEST_F(FloatGui, EachPageShowsItsTipAndCallStatusesRotateEveryThreeSeconds) {
  bar.AddTip({"正在呼叫 13800138000", kTipCallStatus});
  bar.AddTip({"发现3个新联系人,点击同步", kTipContactSync});
  bar.AddTip({"充值送话费,点击查看", kTipWebLink});

  bar.SetScene(SCENE_HISTORY);
  EXPECT_EQ(Caption(), "正在呼叫 13800138000");
  EXPECT_TRUE(bar.IsWindowVisible());
  clock.Advance(2999);
  EXPECT_EQ(Caption(), "正在呼叫 13800138000");
  clock.Advance(1);  // shown once for 3 s, then the web link (contacts not visited yet)
  EXPECT_EQ(Caption(), "充值送话费,点击查看");
  EXPECT_EQ(bar.Queue().Tips().size(), 2u);

  bar.SetScene(SCENE_SYSSETTING);
  EXPECT_FALSE(bar.IsWindowVisible()) << "the settings page has no room for the bar";
  bar.SetScene(SCENE_CONTACT);
  EXPECT_TRUE(bar.IsWindowVisible());
  EXPECT_EQ(Caption(), "发现3个新联系人,点击同步");
  bar.SetScene(SCENE_PHONE);
  EXPECT_EQ(Caption(), "发现3个新联系人,点击同步") << "once visited, sync shows everywhere";

  // No timer for the other kinds: nothing moves however long.
  clock.Advance(60000);
  EXPECT_EQ(Caption(), "发现3个新联系人,点击同步");

  // Close: the tip is done and the next one comes.
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(10001, 0), 0);
  EXPECT_EQ(Caption(), "充值送话费,点击查看");
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(10001, 0), 0);
  EXPECT_FALSE(bar.IsWindowVisible());
  EXPECT_TRUE(bar.Queue().Tips().empty());

  platform::Bitmap bmp(320, 20);
  bar.AddTip({"充值送话费,点击查看", kTipWebLink});
  bar.SetScene(SCENE_HISTORY);
  ASSERT_TRUE(RenderWindow(bar.m_hWnd, bmp));
  bmp.SavePng(TARVO_BINARY_ROOT "/uiacct-float.png");
  int ink = 0;
  for (int y = 2; y < 18; ++y)
    for (int x = 30; x < 288; ++x) ink += bmp.GetPixel(x, y) < 0x909090 ? 1 : 0;
  EXPECT_GT(ink, 20) << "the tip's text";
}

// The service's count of contacts may come after the contacts page is up:
// its sync tip shows when it comes, not at the next change of page.
TEST_F(FloatGui, ASyncTipThatComesWhileItsPageIsUpShowsAtOnce) {
  bar.SetScene(SCENE_CONTACT);
  EXPECT_FALSE(bar.IsWindowVisible());
  bar.AddTip({"新增3个手机联系人,点击立即同步", kTipContactSync});
  EXPECT_TRUE(bar.IsWindowVisible());
  EXPECT_EQ(Caption(), "新增3个手机联系人,点击立即同步");
  // A page without room for the bar keeps it hidden.
  bar.SetScene(SCENE_SYSSETTING);
  bar.AddTip({"新增4个手机联系人,点击立即同步", kTipContactSync});
  EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(FloatGui, WhileTheMainWindowIsHiddenOnlyTheCaptionChanges) {
  main.ShowWindow(SW_HIDE);
  bar.AddTip({"通话结束 00:01:02", kTipCallStatus});
  bar.SetScene(SCENE_HISTORY);
  EXPECT_EQ(Caption(), "通话结束 00:01:02");
  EXPECT_FALSE(bar.IsWindowVisible());
  bar.RemoveCallTip();
  EXPECT_TRUE(bar.Queue().Tips().empty());
  clock.Advance(3000);  // the rotation was stopped with the tip
  bar.Reset();
  EXPECT_EQ(bar.Queue().SceneWord(), 3013);
}

// A call's status that comes while the main window sits in the tray waits
// for it: the bar carries it once the window is back, for its three seconds.
// It never becomes the page the main window shows.
TEST_F(FloatGui, ACallStatusFromWhileTheMainWindowWasHiddenShowsWhenItComesBack) {
  bar.SetScene(SCENE_HISTORY);
  main.ShowWindow(SW_HIDE);
  bar.AddTip({"已接通对方", kTipCallStatus});
  bar.ShowCallTip(SCENE_CONTACT);
  EXPECT_FALSE(bar.IsWindowVisible());
  EXPECT_EQ(bar.Queue().SceneWord(), SCENE_HISTORY);
  EXPECT_FALSE(bar.Queue().ContactsVisited());
  clock.Advance(10000);
  EXPECT_EQ(Caption(), "已接通对方") << "nobody could see it yet";
  ASSERT_EQ(bar.Queue().Tips().size(), 1u);

  main.ShowWindow(SW_SHOW);
  EXPECT_TRUE(bar.MainWindowShown());
  EXPECT_TRUE(bar.IsWindowVisible());
  clock.Advance(2999);
  EXPECT_TRUE(bar.IsWindowVisible());
  clock.Advance(1);
  EXPECT_TRUE(bar.Queue().Tips().empty());
  EXPECT_FALSE(bar.IsWindowVisible()) << "the history page has nothing more to show";
  EXPECT_FALSE(bar.MainWindowShown()) << "nothing waits any more";
}

TEST_F(FloatGui, ClickingTheSyncTipDownloadsAsksOrTellsByTheCounts) {
  struct Case {
    const char* what;
    std::string count;
    std::string autoContact;
    int rows;
    int promptAnswer;
    int wantDownloads;
    std::string wantBox;     // "" none
    std::string wantPrompt;  // "" none
    bool wantOpen;
  } cases[] = {
      {"no phone contacts on the server: the download page", "0", "false", 2, IDOK, 0, "", "", true},
      {"automatic sync", "9", "true", 2, IDOK, 1, "", "", false},
      {"5 + 2 - 7: nothing new", "5", "false", 7, IDOK, 0, "0:已经是最新的通讯录\n不需要同步", "", false},
      {"three new, user agrees", "5", "false", 4, IDOK, 1, "", "新增3个手机联系人\n立即同步吗?", false},
      {"three new, user declines", "5", "", 4, IDCANCEL, 0, "", "新增3个手机联系人\n立即同步吗?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main.downloads = 0;
    boxes.clear();
    opened.clear();
    std::string prompt;
    gValue.mContactNum = c.count;
    zqperson_write("autocontact", c.autoContact.c_str());
    SNFloat::ContactRowsHook() = [&] { return c.rows; };
    SNFloat::ContactPromptHook() = [&](const std::string& text) {
      prompt = text;
      return c.promptAnswer;
    };
    bar.AddTip({"发现新联系人", kTipContactSync});
    bar.SetScene(SCENE_CONTACT);
    ASSERT_EQ(Caption(), "发现新联系人");
    ClickTip();
    EXPECT_EQ(main.downloads, c.wantDownloads);
    EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.wantBox);
    EXPECT_EQ(prompt, c.wantPrompt);
    EXPECT_EQ(opened.size(), c.wantOpen ? 1u : 0u);
    if (c.wantOpen) {  // the link's random part differs from call to call
      const std::string link = gValue.GetWebLink("/download.htm");
      const std::string stem = link.substr(0, link.find("rand="));
      EXPECT_EQ(opened[0].substr(0, stem.size()), stem);
      EXPECT_NE(stem.find("/download.htm"), std::string::npos);
    }
    EXPECT_TRUE(bar.Queue().Tips().empty()) << "the tip is done after the click";
  }
}

TEST_F(FloatGui, ClicksWhileTheSyncPromptWaitsAskNothingMore) {
  gValue.mContactNum = "5";
  zqperson_write("autocontact", "false");
  SNFloat::ContactRowsHook() = [] { return 4; };
  int prompts = 0;
  // The prompt is modal, yet the bar is still on screen: the user clicks the
  // tip and its close button again while it waits.
  SNFloat::ContactPromptHook() = [&](const std::string&) {
    if (++prompts == 1) {
      ClickTip();
      bar.SendMessage(WM_COMMAND, MAKEWPARAM(10001, 0), 0);
    }
    return IDOK;
  };
  bar.AddTip({"发现新联系人", kTipContactSync});
  bar.AddTip({"充值送话费,点击查看", kTipWebLink});
  bar.SetScene(SCENE_CONTACT);
  ClickTip();
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(main.downloads, 1);
  ASSERT_EQ(bar.Queue().Tips().size(), 1u) << "only the sync tip is done";
  EXPECT_EQ(bar.Queue().Tips()[0].kind, kTipWebLink);
}

TEST_F(FloatGui, ClickingAWebTipOpensTheNoticesAddressWithTheAccount) {
  gValue.mSysNotice.Update([](TPushMsg& n) { n.target = "http://127.0.0.1/act/offer.html?id=7"; });
  gValue.mAccountType = "uid";
  gValue.mUid.Set("100200");
  gValue.mVersion = "9.9.1";
  gValue.mSessionKey = "abc123";
  bar.AddTip({"充值送话费", kTipWebLink});
  bar.SetScene(SCENE_HISTORY);
  ClickTip();
  ASSERT_EQ(opened.size(), 1u);
  const std::string want =
      "http://127.0.0.1/act/offer.html?id=7&account=100200&accountType=uid&cversion=9.9.1&sessionkey=abc123&rand=";
  EXPECT_EQ(opened[0].substr(0, want.size()), want);
  EXPECT_GT(opened[0].size(), want.size());
  EXPECT_FALSE(bar.IsWindowVisible());
}

}  // namespace
