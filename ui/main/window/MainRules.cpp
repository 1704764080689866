/*
 * Decides, with no window involved, which main-panel tab a page id selects, what a page action
 * should do, which greeting fits the hour and what the user status becomes at start-up. Each
 * function is a pure mapping of its arguments (plus constants), so UIMain can apply the result and
 * tests can check it directly.
 */
#include "ui/main/window/MainRules.h"

#include "ui/host/SceneId.h"

// Several pages share a tab: the insert pages (SCENE_INSERT, SCENE_INSERTFN) return 2 like
// contacts, and every account or settings page returns 4.
int SceneTab(int sceneId)
{
    switch (sceneId) {
    case SCENE_PHONE:
        return 0;
    case SCENE_HISTORY:
        return 1;
    case SCENE_CONTACT:
    case SCENE_INSERT:
    case SCENE_INSERTFN:
        return 2;
    case SCENE_WEB:
        return 3;
    case SCENE_MOREDETAIL:
    case SCENE_SIGNON:
    case SCENE_ACCOUNT:
    case SCENE_MESSAGECENTER:
    case SCENE_SYSSETTING:
    case SCENE_BINDMOBILE:
    case SCENE_PASSWORD:
    case SCENE_BINDEMAIL:
    case SCENE_BINDQQ:
    case SCENE_QQVIP:
    case SCENE_BINDSINA:
    case SCENE_BINDRENREN:
    case SCENE_IDEABACK:
    case SCENE_ACCOUNTCENTER:
        return 4;
    case SCENE_RECALL:
        return 5;
    case SCENE_LOGIN:
        return kTabNone;
    default:
        return kNoSuchScene;
    }
}

// Pass-through codes put the action itself in arg as the scene id to show, while kWeb paths are
// relative to the site.
PageActionPlan PlanPageAction(int action)
{
    using P = PageActionPlan;
    switch (action) {
    case 0:
    case 1:
    case 1000:
    case 3006:
    case 3010:
    case 3011:
    case 3013:
    case 3014:
    case 3022:
    case 3026: // no page answers 3026: every page is hidden, only the panel's frame stays
        return {P::kShowScene, action, {}};
    case 3009:
        return {P::kShowScene, SCENE_ACCOUNTCENTER, {}};
    case 3001:
        return {P::kPressRecharge, 0, {}};
    case 3002:
        return {P::kWeb, 0, "/free/index.htm"};
    case 3004:
        return {P::kWeb, 0, "/download.htm"};
    case 3016:
        return {P::kWeb, 0, "/myaccount.act"};
    case 3017:
        return {P::kWeb, 0, "/index.htm"};
    case 3018:
        return {P::kQQService, 0, {}};
    case 3019:
        return {P::kWeb, 0, "/about/khbz.htm"};
    case 3021:
        return {P::kWeb, 0, "/findpassword"};
    case 3024:
        return {P::kWeb, 0, "/callrecords.act"};
    case 3027:
        return {P::kWeb, 0, "/orderinfo.act"};
    case 3030:
        return {P::kLogout, 0, {}};
    case 3033:
        return {P::kDialog, 0, "UIAboutMe"};
    case 3037:
        return {P::kInfoPopup, 0, {}};
    case 3038:
        return {P::kDialog, 0, "UIUpdate"};
    case 3039:
        return {P::kQuit, 0, {}};
    default: // 3005 and everything unknown: the pay centre
        return {P::kWeb, 0, "/paycenter"};
    }
}

std::string GreetingText(bool firstLogin, int hhmm)
{
    if (firstLogin)
        return "主人,我是ZQ糯米,谢谢您收养我,以后糯米就认您这个主人了。";
    // Each range excludes its lower bound and includes its upper one: 930 (9:30) is still morning,
    // 931 is late morning, and 500 or less, like anything after 1800, falls through to evening.
    if (hhmm > 500 && hhmm <= 930)
        return "主人,早上好,您来看糯米,糯米真高兴。";
    if (hhmm > 930 && hhmm <= 1130)
        return "主人,上午好,您来看糯米,糯米真高兴。";
    if (hhmm > 1130 && hhmm <= 1400)
        return "主人,中午好,您来看糯米,糯米真高兴。";
    if (hhmm > 1400 && hhmm <= 1800)
        return "主人,下午好,您来看糯米,糯米真高兴。";
    return "主人,晚上好,您来看糯米,糯米真高兴。";
}

int StartupUserStatus(int userStatus, int64_t nowMs, int64_t installMs)
{
    // Only a status of 0 or less changes. For example, with installMs 1,000 and nowMs 172,801,000
    // the gap is exactly 48 hours, so it becomes 1; a millisecond earlier it is kept.
    if (userStatus <= 0 && nowMs - installMs >= kNewUserPeriodMs)
        return 1;
    return userStatus;
}
