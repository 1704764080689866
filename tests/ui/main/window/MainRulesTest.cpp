// The main window's decisions without a window: tabs, page actions,
// greetings and the user status after start-up.
#include "ui/main/window/MainRules.h"
#include "ui/host/SceneId.h"

#include <gtest/gtest.h>

// Each pair is a scene id and the tab it selects. Several scenes share a tab: SCENE_CONTACT,
// SCENE_INSERT and SCENE_INSERTFN all give 2. SCENE_LOGIN gives kTabNone, and ids that no page
// answers (3026, 42) give kNoSuchScene.
TEST(MainRules, EveryPageSelectsItsTab)
{
    const std::pair<int, int> cases[] = {
        {SCENE_PHONE, 0},         {SCENE_HISTORY, 1},      {SCENE_CONTACT, 2},     {SCENE_INSERT, 2},
        {SCENE_INSERTFN, 2},      {SCENE_WEB, 3},          {SCENE_ACCOUNT, 4},     {SCENE_SYSSETTING, 4},
        {SCENE_BINDEMAIL, 4},     {SCENE_ACCOUNTCENTER, 4}, {SCENE_IDEABACK, 4},   {SCENE_RECALL, 5},
        {SCENE_LOGIN, kTabNone},  {3026, kNoSuchScene},    {42, kNoSuchScene},
    };
    for (auto [scene, tab] : cases)
        EXPECT_EQ(SceneTab(scene), tab) << scene;
}

TEST(MainRules, PageActionsFollowTheirTable)
{
    using P = PageActionPlan;
    // Each row holds an action id, the expected plan kind, the scene argument (3009 becomes scene
    // 10019), and the page path or dialog name expected in plan.page, with "" where none applies.
    // Unknown actions, negative or large, fall back to the /paycenter web page.
    struct Case {
        int action;
        P::Kind kind;
        int arg;
        const char* page;
    } cases[] = {
        {0, P::kShowScene, 0, ""},          {1000, P::kShowScene, 1000, ""},
        {3009, P::kShowScene, 10019, ""},   {3013, P::kShowScene, 3013, ""},
        {3026, P::kShowScene, 3026, ""},    {3001, P::kPressRecharge, 0, ""},
        {3002, P::kWeb, 0, "/free/index.htm"}, {3005, P::kWeb, 0, "/paycenter"},
        {3019, P::kWeb, 0, "/about/khbz.htm"}, {3021, P::kWeb, 0, "/findpassword"},
        {3027, P::kWeb, 0, "/orderinfo.act"}, {3018, P::kQQService, 0, ""},
        {3030, P::kLogout, 0, ""},          {3033, P::kDialog, 0, "UIAboutMe"},
        {3037, P::kInfoPopup, 0, ""},       {3038, P::kDialog, 0, "UIUpdate"},
        {3039, P::kQuit, 0, ""},            {-7, P::kWeb, 0, "/paycenter"},
        {123456, P::kWeb, 0, "/paycenter"},
    };
    for (const Case& c : cases) {
        const P plan = PlanPageAction(c.action);
        EXPECT_EQ(plan.kind, c.kind) << c.action;
        // The table gives arg 0 for every kind but kShowScene, so arg is compared only where it
        // names a scene.
        if (c.kind == P::kShowScene)
            EXPECT_EQ(plan.arg, c.arg) << c.action;
        EXPECT_EQ(plan.page, c.page) << c.action;
    }
}

TEST(MainRules, GreetingsChangeAtTheirBoundaries)
{
    // hhmm is the time written as hours and minutes, for example 1131 for 11:31. Each word's upper
    // bound is inclusive: 500 still gives the evening word and 501 gives the next one.
    const std::string evening = GreetingText(false, 0);
    EXPECT_NE(evening.find("晚上好"), std::string::npos);
    const std::pair<int, const char*> cases[] = {
        {500, "晚上好"}, {501, "早上好"}, {930, "早上好"}, {931, "上午好"}, {1130, "上午好"},
        {1131, "中午好"}, {1400, "中午好"}, {1401, "下午好"}, {1800, "下午好"}, {1801, "晚上好"}, {2359, "晚上好"},
    };
    for (auto [hhmm, word] : cases)
        EXPECT_NE(GreetingText(false, hhmm).find(word), std::string::npos) << hhmm;
    // With the first argument true, the text at 800 holds a different word than the time-of-day
    // greetings.
    EXPECT_NE(GreetingText(true, 800).find("收养"), std::string::npos);
}

TEST(MainRules, ANewUserBecomesStatusOneAfterTwoDays)
{
    // One millisecond short of kNewUserPeriodMs keeps status 0, and reaching it exactly gives 1,
    // so the bound is inclusive.
    EXPECT_EQ(StartupUserStatus(0, kNewUserPeriodMs - 1, 0), 0);
    EXPECT_EQ(StartupUserStatus(0, kNewUserPeriodMs, 0), 1);
    // Only the gap between the second and third arguments counts: 5 + kNewUserPeriodMs - 5 is
    // exactly the period. A negative status (-3) is also moved to 1.
    EXPECT_EQ(StartupUserStatus(-3, 5 + kNewUserPeriodMs, 5), 1);
    // A status of 4 is kept however much time has passed.
    EXPECT_EQ(StartupUserStatus(4, 10 * kNewUserPeriodMs, 0), 4);
}
