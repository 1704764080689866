// The main window's timers on fake time: the advertisement rotation through
// temp.html, the pages it follows, the pushed-message bubble, the one-shot
// timers and what sign-out stops and resets.
#include "tests/ui/main/window/AroundFixture.h"

#include "app/zqsettings.h"
#include "platform/NamedMutex.h"
#include "service/TaskSession.h"
#include "ui/framework/UIWeb.h"
#include "ui/main/window/MainTimers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using aroundtest::AroundTest;

namespace {

TAdvert Advert(const std::string& name)
{
    TAdvert a;
    a.url = "http://127.0.0.1:9/" + name;
    a.img = "http://127.0.0.1:9/" + name + ".png";
    return a;
}

// The fixture wires MainTimers to the fake owner window. Link callbacks record into m_main.calls,
// and every WM_TIMER reaching the owner is logged in m_fired before OnTimer handles it, so a test
// can count ticks even when the handler does nothing with them.
class MainTimersTest : public AroundTest {
protected:
    void SetUp() override
    {
        AroundTest::SetUp();
        MainTimers::Links links;
        links.owner = m_owner.m_hWnd;
        links.countdownEnded = [this] { m_main.calls.push_back("countdownEnded"); };
        links.restoreIconLayout = [this] { m_main.calls.push_back("restoreIconLayout"); };
        links.takeQueuedBubble = [this](TPushMsg& out) {
            // An empty queue returns false, so the queue timer finds nothing to show. Otherwise
            // the front item is removed as it is handed out.
            if (m_queue.empty())
                return false;
            out = m_queue.front();
            m_queue.erase(m_queue.begin());
            return true;
        };
        m_timers.SetLinks(links);
        m_owner.onMessage = [this](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_TIMER) {
                m_fired.push_back(static_cast<int>(wParam));
                m_timers.OnTimer(wParam);
            }
        };
    }
    // Moves the fake time on and delivers what fell due.
    void Advance(int64_t ms)
    {
        m_clock.Advance(ms);
        for (int i = 0; i < 10; ++i)
            platform::ui::PumpMessages();
    }
    std::string TempHtml() const
    {
        // If temp.html is missing or empty, the copy yields "", which is what a step that wrote
        // nothing is expected to leave.
        std::ifstream in(gValue.mTempHtml, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Which advertisement temp.html shows ("" when none).
    std::string Shown() const
    {
        const std::string html = TempHtml();
        for (const char* name : {"a1", "a2", "a3", "c1", "c2"}) {
            // The trailing quote matches the end of the href='...' value that AdvertPageHtml
            // writes. The first name found, in list order, wins.
            if (html.find(std::string("/") + name + "'") != std::string::npos)
                return name;
        }
        return "";
    }
    static size_t Position(const char* position)
    {
        for (size_t i = 0; i < kAdvertPositions.size(); ++i) {
            if (std::string(kAdvertPositions[i]) == position)
                return i;
        }
        // An unknown position code throws, so a mistyped code fails the test rather than indexing
        // a wrong list.
        throw std::out_of_range(position);
    }
    // The list of a position as the rotation sees it.
    static TAdvertList List(const char* position) { return gValue.mAdverts.Get()[Position(position)]; }
    // What "GetAdvertConf" left in a position's list.
    static void SetList(const char* position, std::vector<TAdvert> items, int index = -1)
    {
        gValue.mAdverts.Update([&](TAdvertLists& lists) {
            lists[Position(position)].items = std::move(items);
            // The default index -1 is the state before any step has run on that list.
            lists[Position(position)].index = index;
        });
    }

    uitest::FakeClock m_clock;
    MainTimers m_timers;
    std::vector<int> m_fired;
    std::vector<TPushMsg> m_queue;
};

TEST_F(MainTimersTest, ThreeAdvertisementsRotateLastFirstEveryTenSeconds)
{
    SetList("000101", {Advert("a1"), Advert("a2"), Advert("a3")});
    m_timers.SetAdvertPage(SCENE_PHONE);
    std::vector<std::string> shown;
    for (int step = 0; step < 6; ++step) {
        Advance(kAdvertStepMs - 1);
        // Exactly one tick per completed step: one millisecond before the nth step is due, only n
        // ticks have fired.
        EXPECT_EQ(m_fired.size(), static_cast<size_t>(step)) << "not before ten seconds";
        Advance(1);
        shown.push_back(Shown());
    }
    // Starting from index -1, PreviousAdvertIndex(-1, 3) gives 2, so a3 shows first. The rotation
    // then walks backwards, a2, a1, and wraps to a3.
    EXPECT_EQ(shown, (std::vector<std::string>{"a3", "a2", "a1", "a3", "a2", "a1"}));
}

TEST_F(MainTimersTest, APageWithoutAListKeepsTheLastAdvertisementPageRotating)
{
    SetList("000101", {Advert("a1"), Advert("a2"), Advert("a3")});
    SetList("000102", {Advert("c1"), Advert("c2")});
    m_timers.SetAdvertPage(SCENE_RECALL);
    Advance(kAdvertStepMs);
    // The two-item list also starts at -1: the previous index in a list of 2 is 1, so c2 shows
    // first.
    EXPECT_EQ(Shown(), "c2");
    m_timers.SetAdvertPage(SCENE_SYSSETTING);
    // SCENE_SYSSETTING has no list here, so the advert page stays SCENE_RECALL and the next step
    // continues its list, giving c1.
    EXPECT_EQ(m_timers.AdvertPage(), SCENE_RECALL);
    Advance(kAdvertStepMs);
    EXPECT_EQ(Shown(), "c1");
    // Back to the dial pad: its own list, from its own index.
    m_timers.SetAdvertPage(SCENE_PHONE);
    Advance(kAdvertStepMs);
    // The dial pad's list kept its own index of -1 while the other list rotated, so it starts
    // again with a3.
    EXPECT_EQ(Shown(), "a3");
}

TEST_F(MainTimersTest, ARotationIndexBeyondAShorterListStartsAgainAtTheEnd)
{
    SetList("000001", {Advert("a1"), Advert("a2")}, 7); // an index left over from a longer list
    m_timers.SetAdvertPage(SCENE_HISTORY);
    // Index 7 lies past a two-item list. The step treats it like the start and goes to the last
    // item, index 1, showing a2.
    m_timers.AdvertStep();
    EXPECT_EQ(List("000001").index, 1);
    EXPECT_EQ(Shown(), "a2");
    // -1 and 0 both wrap to n-1 (2 for n=3), and 1 steps back to 0.
    EXPECT_EQ(PreviousAdvertIndex(-1, 3), 2);
    EXPECT_EQ(PreviousAdvertIndex(0, 3), 2);
    EXPECT_EQ(PreviousAdvertIndex(1, 3), 0);
}

TEST_F(MainTimersTest, TheAdvertisementPageEscapesWhatTheServerSent)
{
    TAdvert hostile;
    hostile.url = "http://x/'><script>alert(1)</script>";
    hostile.img = "";
    const std::string html = AdvertPageHtml(hostile);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // The quote, > and < of the url come out as &#39;, &gt; and &lt;, so the url cannot close the
    // href attribute or open a tag.
    EXPECT_NE(html.find("&#39;&gt;&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(html.rfind("<html><p><a href='", 0), 0u);
    EXPECT_NE(html.find("<img src='' style='position:absolute;top:0;left:0;border:none;'"), std::string::npos)
        << "no picture still makes the page";
}

TEST_F(MainTimersTest, AStepWhileAnotherCopyHoldsTheLockWritesNothing)
{
    SetList("000101", {Advert("a1")});
    platform::NamedMutex other("doravud");
    // Lock(0) takes the named mutex without waiting. While this handle holds it, a step neither
    // writes temp.html nor moves the index off -1.
    ASSERT_TRUE(other.Lock(0));
    m_timers.AdvertStep();
    EXPECT_EQ(TempHtml(), "");
    EXPECT_EQ(List("000101").index, -1);
    other.Unlock();
    m_timers.AdvertStep();
    // Once the mutex is released, the next step runs normally and shows the single advert.
    EXPECT_EQ(Shown(), "a1");
}

TEST_F(MainTimersTest, APushedMessageBubblesAfter25SecondsOnceWhenSignedIn)
{
    gValue.mLoginState = "loginOK";
    TPushMsg msg;
    msg.content = "pushed";
    gValue.mPushMsg.Set(msg);
    m_timers.StartPushMessageTimer();
    Advance(kPushBubbleMs - 1);
    EXPECT_TRUE(m_main.calls.empty());
    Advance(1);
    // After exactly kPushBubbleMs the bubble opens with the message content, and a balance query
    // follows it.
    EXPECT_EQ(m_main.calls, (std::vector<std::string>{"OpenUIBubble pushed", "QueryBalance"}));
    Advance(5 * kPushBubbleMs);
    // Five more periods add no calls, so the push timer is one-shot.
    EXPECT_EQ(m_main.calls.size(), 2u) << "once";

    // Signed out by then: nothing; push switched off: no timer at all.
    m_main.calls.clear();
    m_timers.StartPushMessageTimer();
    // The sign-in state changes after the timer starts. The test expects nothing, so the state is
    // read when the timer fires, not when it is started.
    gValue.mLoginState = "normal";
    Advance(kPushBubbleMs);
    EXPECT_TRUE(m_main.calls.empty());
    gValue.pc_push = "0";
    const size_t fired = m_fired.size();
    m_timers.StartPushMessageTimer();
    Advance(kPushBubbleMs);
    // With pc_push "0", StartPushMessageTimer sets no timer, so the owner sees no extra WM_TIMER.
    EXPECT_EQ(m_fired.size(), fired);
}

TEST_F(MainTimersTest, TheNoticeAndQueuedBubbleTimersFireOnce)
{
    m_timers.StartSysNoticeTimer();
    // Advance(0) delivers the notice timer, which is due at once. The later 1000 ms adds nothing,
    // so it fires once.
    Advance(0);
    EXPECT_EQ(m_main.calls, std::vector<std::string>{"OpenDialog UIBubble"});
    Advance(1000);
    EXPECT_EQ(m_main.calls.size(), 1u);

    m_main.calls.clear();
    gValue.pc_sys_notice = "0";
    m_timers.StartSysNoticeTimer();
    Advance(0);
    EXPECT_TRUE(m_main.calls.empty()) << "notices switched off";

    TPushMsg greeting;
    greeting.content = "hello";
    m_queue = {greeting};
    ::SetTimer(m_owner.m_hWnd, kTimerBubbleQueue, 100);
    Advance(100);
    Advance(100);
    EXPECT_EQ(m_main.calls, std::vector<std::string>{"OpenUIBubble hello"});
}

TEST_F(MainTimersTest, AQueuedBubbleWaitsUntilTheBubbleOnScreenHasGone)
{
    // A pushed message came up a moment before the greeting was due: the
    // greeting must not take its place.
    bool showing = true;
    // While bubbleShowing returns true, each tick of the queue timer leaves the greeting in
    // m_queue and tries again after kQueuedBubbleRetryMs.
    m_timers.GetLinks().bubbleShowing = [&showing] { return showing; };
    TPushMsg greeting;
    greeting.content = "hello";
    m_queue = {greeting};
    ::SetTimer(m_owner.m_hWnd, kTimerBubbleQueue, 100);
    Advance(100);
    Advance(3 * kQueuedBubbleRetryMs);
    EXPECT_TRUE(m_main.calls.empty()) << "the bubble on screen stays";
    EXPECT_EQ(m_queue.size(), 1u) << "the greeting still waits";

    showing = false;
    Advance(kQueuedBubbleRetryMs);
    EXPECT_EQ(m_main.calls, std::vector<std::string>{"OpenUIBubble hello"});
    const size_t fired = m_fired.size();
    Advance(10 * kQueuedBubbleRetryMs);
    // With the queue empty, the retry timer is not set again, so m_fired stops growing.
    EXPECT_EQ(m_fired.size(), fired) << "nothing left to wait for: the timer sleeps";
}

TEST_F(MainTimersTest, CornerPopUpsDueDuringACallWaitUntilItEnds)
{
    // With the main window near the desktop's corner a pop-up there would lie
    // over the call-state panel's hang-up button.
    bool call = true;
    // While callUp returns true, the notice, push, queue and info pop-up timers all hold their
    // work and keep waiting in steps of kCornerWaitsForCallMs.
    m_timers.GetLinks().callUp = [&call] { return call; };
    gValue.mLoginState = "loginOK";
    TPushMsg pushed;
    pushed.content = "pushed";
    gValue.mPushMsg.Set(pushed);
    TPushMsg greeting;
    greeting.content = "hello";
    m_queue = {greeting};
    m_timers.StartSysNoticeTimer();
    m_timers.StartPushMessageTimer();
    ::SetTimer(m_owner.m_hWnd, kTimerBubbleQueue, 100);
    ::SetTimer(m_owner.m_hWnd, kTimerInfoPopup, 100);
    Advance(kPushBubbleMs + 4 * kCornerWaitsForCallMs);
    EXPECT_TRUE(m_main.calls.empty()) << "nothing rises while the call is up";
    EXPECT_EQ(m_queue.size(), 1u);

    call = false;
    const size_t fired = m_fired.size();
    Advance(kCornerWaitsForCallMs);
    // Within one wait after the call ends, each of the four waiting timers fires exactly once more
    // and does its work.
    EXPECT_EQ(m_fired.size(), fired + 4) << "each due one fires once more";
    EXPECT_NE(std::find(m_main.calls.begin(), m_main.calls.end(), "OpenDialog UIBubble"), m_main.calls.end());
    EXPECT_NE(std::find(m_main.calls.begin(), m_main.calls.end(), "OpenUIBubble pushed"), m_main.calls.end());
    EXPECT_TRUE(m_queue.empty()) << "the queued greeting was taken";
    Advance(10 * kCornerWaitsForCallMs);
    EXPECT_EQ(m_fired.size(), fired + 4) << "the call over, the timers sleep";
}

TEST_F(MainTimersTest, BubblesThatWaitedForTheSameCallComeOneAfterTheOther)
{
    // The notice and a pushed message fell due during one call; the call
    // over, both fire within one wait of each other. The second must not
    // take the first one's place: it waits until the first has gone. The
    // fake bubble is on screen from the moment one is opened until it closes.
    auto opened = [this] {
        std::vector<std::string> bubbles;
        for (const std::string& c : m_main.calls)
            if (c == "OpenDialog UIBubble" || c == "OpenUIBubble pushed")
                bubbles.push_back(c);
        return bubbles;
    };
    bool call = true;
    size_t closed = 0; // bubbles closed so far
    m_timers.GetLinks().callUp = [&call] { return call; };
    m_timers.GetLinks().bubbleShowing = [&] { return opened().size() > closed; };
    gValue.mLoginState = "loginOK";
    gValue.pc_sys_notice = "1";
    gValue.pc_push = "1";
    TPushMsg pushed;
    pushed.content = "pushed";
    gValue.mPushMsg.Set(pushed);
    m_timers.StartSysNoticeTimer();
    // The notice starts half a wait before the push timer, so both fall due during the call but at
    // different points in the wait cycle.
    Advance(kCornerWaitsForCallMs / 2);
    m_timers.StartPushMessageTimer();
    Advance(kPushBubbleMs + 2 * kCornerWaitsForCallMs);
    ASSERT_TRUE(opened().empty()) << "both wait for the call";

    call = false;
    Advance(kCornerWaitsForCallMs);
    ASSERT_EQ(opened().size(), 1u) << "the first comes; the second, due moments later, waits";
    const std::string first = opened()[0];
    Advance(4 * kQueuedBubbleRetryMs);
    EXPECT_EQ(opened().size(), 1u) << "the first bubble stays as long as it is on screen";

    // Setting closed to 1 makes bubbleShowing false, so the waiting bubble's next retry opens it.
    closed = 1; // its timer or the user closed it
    Advance(kQueuedBubbleRetryMs);
    ASSERT_EQ(opened().size(), 2u) << "then the second comes";
    EXPECT_NE(opened()[1], first) << "one notice and one pushed message";
    const size_t fired = m_fired.size();
    Advance(10 * kQueuedBubbleRetryMs);
    EXPECT_EQ(m_fired.size(), fired) << "nothing left to wait for: the timers sleep";
}

TEST_F(MainTimersTest, TheInformationTimerTakesTheConfiguredSecondsUnlessTheUserTurnedItOff)
{
    tarvo_test::TempDir person;
    zqperson_init((person.Path() + "/person.ini").c_str());
    m_timers.StartInfoTimer();
    // No stored seconds in the fresh person.ini: StartInfoTimer writes the default 20 into
    // mInfoShowTime, and the timer fires at 20 × 1000 ms, so it is silent at 19999 ms.
    EXPECT_EQ(gValue.mInfoShowTime, 20) << "the default is stored back";
    Advance(19999);
    EXPECT_TRUE(m_fired.empty());
    Advance(1);
    EXPECT_EQ(m_fired, std::vector<int>{kTimerInfoPopup});
    Advance(40000);
    EXPECT_EQ(m_fired.size(), 1u) << "once";

    // With "showinfo" written as "true", StartInfoTimer sets no timer, so no further tick arrives
    // within 60 s.
    zqperson_write("showinfo", "true");
    m_timers.StartInfoTimer();
    Advance(60000);
    EXPECT_EQ(m_fired.size(), 1u);
    // The person settings are re-initialised with an empty path before the temporary directory
    // goes out of scope.
    zqperson_init("");
}

TEST_F(MainTimersTest, SignOutStopsTheTimersAndResetsTheRotation)
{
    SetList("000101", {Advert("a1")}, 0);
    SetList("300901", {Advert("a2")});
    gValue.pc_push = "1";
    m_timers.StartSignedInTimers();
    m_timers.StartSysNoticeTimer();
    m_timers.StartPushMessageTimer();
    m_timers.StartInfoTimer();
    m_timers.StartSessionTimer(kTimerBubbleQueue, 5000);
    ::SetTimer(m_owner.m_hWnd, kTimerTrayBlink, 800);
    // StopForLogout kills every timer started above, including the tray blink timer set straight
    // on the owner, and empties SessionTimers. Sixty seconds later none has fired.
    m_timers.StopForLogout();
    EXPECT_TRUE(m_timers.SessionTimers().empty());
    gValue.mAdShowing = 1;
    m_timers.ResetAdverts();
    Advance(60000);
    EXPECT_TRUE(m_fired.empty());
    for (const TAdvertList& list : gValue.mAdverts.Get()) {
        EXPECT_TRUE(list.items.empty());
        EXPECT_EQ(list.index, 0);
    }
    // After StopForLogout and ResetAdverts, every position's list is empty with index 0, and the
    // two links have been called in this order.
    EXPECT_EQ(m_main.calls, (std::vector<std::string>{"countdownEnded", "restoreIconLayout"}));
}

// A tick of a session that has ended (already queued when the sign-out
// came) shows nothing in the next user's session.
TEST_F(MainTimersTest, ATimerOfAnEndedSessionDoesNothingInTheNextOne)
{
    gValue.mLoginState = "loginOK";
    gValue.pc_push = "1";
    TPushMsg msg;
    msg.content = "for the first user";
    gValue.mPushMsg.Set(msg);
    BeginTaskSession();
    m_timers.StartPushMessageTimer();
    EndTaskSession();
    BeginTaskSession(); // the next user
    // The timer was started in the ended session. Delivered by hand in the new one, it opens
    // nothing and leaves SessionTimers empty.
    m_timers.OnTimer(kTimerPushMessage);
    EXPECT_TRUE(m_main.calls.empty());
    EXPECT_TRUE(m_timers.SessionTimers().empty());
    // The next user's own timer does its work.
    m_timers.StartPushMessageTimer();
    Advance(kPushBubbleMs);
    // mPushMsg still holds the earlier message, so the content shown is the same; what the test
    // checks is that only the new session's timer shows it.
    EXPECT_EQ(m_main.calls, (std::vector<std::string>{"OpenUIBubble for the first user", "QueryBalance"}));
    EndTaskSession();
}

TEST_F(MainTimersTest, AfterSignInTheStripTargetTimerFiresOnceAndTheStepTimerKeepsGoing)
{
    UIWeb strip; // the rules only: no browser behind it
    m_timers.GetLinks().strip = &strip;
    m_timers.StripOpensFreeCallPage();
    // StripOpensFreeCallPage makes the strip open the free-call page in a new window: link use is
    // off and the url starts with the official address plus /free/index.htm?.
    EXPECT_EQ(strip.m_bUseLink, 0);
    EXPECT_EQ(strip.m_strNewWindowUrl.rfind("http://127.0.0.1:9/free/index.htm?", 0), 0u);
    m_timers.StartSignedInTimers();
    Advance(10000);
    EXPECT_EQ(strip.m_bUseLink, 1) << "clicked links open themselves after ten seconds";
    EXPECT_EQ(strip.m_strNewWindowUrl, "");
    Advance(10000);
    Advance(10000);
    Advance(10000);
    // Over 40 s the strip target timer fired once and the other timer four times, once every 10 s.
    std::vector<int> stripTimer, steps;
    for (int id : m_fired)
        (id == kTimerStripTarget ? stripTimer : steps).push_back(id);
    EXPECT_EQ(stripTimer.size(), 1u);
    EXPECT_EQ(steps.size(), 4u);
    // strip is a local that is destroyed at the end of the test, so the link is cleared rather
    // than left pointing at it.
    m_timers.GetLinks().strip = nullptr;
}

} // namespace
