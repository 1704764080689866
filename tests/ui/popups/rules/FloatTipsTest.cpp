// The tip bar's queue: which tip each page shows, rotation, replacement.
#include <gtest/gtest.h>

#include "ui/popups/FloatTips.h"

namespace {

// TFloatTip takes the text first and the kind second, the reverse of this helper's arguments.
TFloatTip Tip(int kind, const char* text) { return TFloatTip{text, kind}; }

std::string ShownText(const FloatTipQueue& q) { return q.Shown() ? q.Shown()->text : "<none>"; }

// Only the latest contact-sync tip and the latest call-status tip stay, each in the position of
// its last Add; web links all stay, in order; kind 7 is not kept.
TEST(FloatTips, ASecondTipOfACallOrSyncKindReplacesTheFirstWebLinksAccumulate) {
  FloatTipQueue q;
  q.Add(Tip(kTipContactSync, "sync 1"));
  q.Add(Tip(kTipWebLink, "web 1"));
  q.Add(Tip(kTipCallStatus, "call 1"));
  q.Add(Tip(kTipContactSync, "sync 2"));
  q.Add(Tip(kTipWebLink, "web 2"));
  q.Add(Tip(kTipCallStatus, "call 2"));
  q.Add(Tip(7, "other kind"));
  std::vector<std::string> texts;
  for (const auto& t : q.Tips()) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"web 1", "sync 2", "web 2", "call 2"}));
}

// In these cases kinds 100, 101 and 102 carry the texts "call", "sync" and "web". A call tip wins
// on page 0 and is the only pick that starts the timer. A sync tip needs page 1000 now or earlier.
// Otherwise a web link shows, and with nothing to show the bar hides.
TEST(FloatTips, EachPageShowsTheTipItsRulesPick) {
  struct Case {
    const char* what;
    std::vector<TFloatTip> tips;
    bool visitedFirst;  // the contacts page was shown before
    int page;
    FloatChoice::Action action;
    std::string shown;
    bool timer;
  } cases[] = {
      {"call status on the history page", {Tip(102, "web"), Tip(100, "call")}, false, 0, FloatChoice::kShow, "call", true},
      {"no call status on the dial pad", {Tip(100, "call"), Tip(102, "web")}, false, 1, FloatChoice::kShow, "web", false},
      {"sync only after the contacts page", {Tip(101, "sync"), Tip(102, "web")}, false, 0, FloatChoice::kShow, "web", false},
      {"the contacts page itself counts", {Tip(101, "sync"), Tip(102, "web")}, false, 1000, FloatChoice::kShow, "sync", false},
      {"sync anywhere once visited", {Tip(102, "web"), Tip(101, "sync")}, true, 1, FloatChoice::kShow, "sync", false},
      {"only a sync tip, not visited", {Tip(101, "sync")}, false, 0, FloatChoice::kHide, "<none>", false},
      {"empty queue", {}, true, 3013, FloatChoice::kHide, "<none>", false},
      {"only a call tip on the dial pad", {Tip(100, "call")}, true, 1, FloatChoice::kHide, "<none>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloatTipQueue q;
    // Choosing page 1000 before any tip is added records the contacts visit and nothing else.
    if (c.visitedFirst) q.Choose(1000);
    for (const auto& t : c.tips) q.Add(t);
    const FloatChoice choice = q.Choose(c.page);
    EXPECT_EQ(choice.action, c.action);
    // All of these pages touch the timer, whether or not they start it.
    EXPECT_TRUE(choice.touchTimer);
    EXPECT_EQ(choice.startTimer, c.timer);
    EXPECT_EQ(ShownText(q), c.shown);
  }
}

// Each of these pages hides the bar but keeps the queued tip and the timer as they were, and none
// of them counts as a contacts visit.
TEST(FloatTips, PagesWithoutRoomForTheBarHideItAndLeaveQueueAndTimerAlone) {
  for (int page : {3001, 3011, 3014, 3022, 10010}) {
    FloatTipQueue q;
    q.Add(Tip(100, "call"));
    q.Choose(0);
    const FloatChoice c = q.Choose(page);
    EXPECT_EQ(c.action, FloatChoice::kHide) << page;
    EXPECT_FALSE(c.touchTimer) << page;
    EXPECT_EQ(q.Tips().size(), 1u);
    EXPECT_FALSE(q.ContactsVisited());
  }
}

TEST(FloatTips, EachCallStatusIsShownOnceThenTheNextTipFollows) {
  FloatTipQueue q;
  q.SetSceneWord(0);
  q.Add(Tip(102, "web"));
  q.Add(Tip(100, "call"));
  // Add alone shows nothing; a tip is shown only once Choose picks it.
  EXPECT_EQ(ShownText(q), "<none>");
  q.Choose(0);
  // The call tip is picked although it was added after the web link.
  EXPECT_EQ(ShownText(q), "call");
  FloatChoice next;
  // Finishing the call tip removes it and moves straight to the web link, without starting the
  // timer.
  ASSERT_TRUE(q.Done(next));
  EXPECT_EQ(next.action, FloatChoice::kShow);
  EXPECT_FALSE(next.startTimer);
  EXPECT_EQ(ShownText(q), "web");
  ASSERT_TRUE(q.Done(next));
  EXPECT_EQ(next.action, FloatChoice::kHide);
  EXPECT_TRUE(q.Tips().empty());
  // With nothing shown, Done reports false and leaves `next` unused.
  EXPECT_FALSE(q.Done(next)) << "nothing left to finish";
}

// Under scene word 10012 a finished tip hides the bar instead of moving on to "web 2", yet the
// finished "web 1" is still removed.
TEST(FloatTips, OnTheEmailBindingPageAFinishedTipHidesTheBar) {
  FloatTipQueue q;
  q.Add(Tip(102, "web 1"));
  q.Add(Tip(102, "web 2"));
  q.Choose(0);
  q.SetSceneWord(10012);
  FloatChoice next;
  ASSERT_TRUE(q.Done(next));
  EXPECT_EQ(next.action, FloatChoice::kHide);
  EXPECT_EQ(q.Tips().size(), 1u);
}

TEST(FloatTips, ReplacingOrRemovingAnEarlierTipKeepsTheShownOneShown) {
  // The bar shows "web 2" (index 2); the call tip at index 0 goes. The tip
  // finished next must be "web 2", not whatever slid into its place.
  FloatTipQueue q;
  q.SetSceneWord(0);
  q.Add(Tip(100, "call"));
  q.Add(Tip(101, "sync"));
  q.Add(Tip(102, "web 2"));
  q.Choose(1);  // dial pad, not visited: the web link
  ASSERT_EQ(ShownText(q), "web 2");
  // Removes index 0, so the shown index has to move down with "web 2" for the shown tip to stay
  // the same.
  q.RemoveFirstCallTip();
  EXPECT_EQ(ShownText(q), "web 2");
  q.Add(Tip(101, "sync again"));  // replaces "sync", before the shown tip
  EXPECT_EQ(ShownText(q), "web 2");
  q.SetSceneWord(1);
  FloatChoice next;
  ASSERT_TRUE(q.Done(next));
  std::vector<std::string> texts;
  for (const auto& t : q.Tips()) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"sync again"}));

  // The shown call tip itself replaced: finishing removes nothing else.
  FloatTipQueue r;
  r.SetSceneWord(0);
  r.Add(Tip(100, "call 1"));
  r.Add(Tip(102, "web"));
  r.Choose(0);
  r.Add(Tip(100, "call 2"));
  EXPECT_EQ(ShownText(r), "<none>");
  ASSERT_TRUE(r.Done(next));
  EXPECT_EQ(r.Tips().size(), 2u);
  EXPECT_EQ(ShownText(r), "call 2");
}

// After Reset the queue is empty, the scene word is back to 3013, no contacts visit is recorded,
// and the shown index is -1.
TEST(FloatTips, ResetForgetsTheQueueThePageAndTheContactsVisit) {
  FloatTipQueue q;
  q.Add(Tip(101, "sync"));
  q.SetSceneWord(1000);
  q.Choose(1000);
  q.Reset();
  EXPECT_TRUE(q.Tips().empty());
  EXPECT_EQ(q.SceneWord(), 3013);
  EXPECT_FALSE(q.ContactsVisited());
  EXPECT_EQ(q.ShownIndex(), -1);
}

}  // namespace
