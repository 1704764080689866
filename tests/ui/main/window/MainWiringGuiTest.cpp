// The real main window with all its pages and pop-ups on a display (Xvfb),
// its screens wired to each other at start: a page shown reaches the tip
// bar, the menu button the main menu, a system notice a bubble, the
// contacts' number choice the picker, the pages' web pop-ups the bubble
// template; and nothing stays wired once the window is gone.
#include "tests/ui/main/SpineFixture.h"

#include "platform/ui/PopupMenu.h"

#include <algorithm>
#include "ui/popups/FloatTips.h"
#include "ui/popups/SNFloat.h"
#include "ui/popups/UIBubble.h"
#include "ui/popups/UIBubbleTemplate.h"
#include "ui/popups/UIGetBalanceOne.h"
#include "platform/ui/MessagePayload.h"
#include "ui/popups/UISelect.h"
#include "ui/account/WebPopupHook.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/window/MainMenus.h"
#include "ui/main/contacts/SNInsert.h"
#include "ui/main/window/UIMainWiring.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/window/MainTimers.h"
#include "ui/main/calling/SNPhone.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "src/sip/zqphone.h"

using namespace platform::ui;

namespace {

using spinetest::PumpFor;
using spinetest::PumpUntil;

class MainWiringGui : public spinetest::SpineTest {
protected:
    void SetUp() override
    {
        spinetest::SpineTest::SetUp();
        if (IsSkipped())
            return;
        UIMain::WireScreensAtStart() = true;
    }
    void TearDown() override
    {
        SetMenuChooserForTesting(nullptr);
        WiredSelectOpening() = nullptr;
        spinetest::SpineTest::TearDown();
    }
};

TEST_F(MainWiringGui, ThePageShownChoosesTheTipBarsTip)
{
    auto& m = SignedInPages(MakeMain());
    ASSERT_NE(gSNFloat, nullptr);
    // What the contact check says is queued on the bar.
    const std::string sync = "新增3个手机联系人,点击立即同步";
    ASSERT_TRUE(MainHooks().tipBarSay);
    MainHooks().tipBarSay(kTipContactSync, sync);

    // The sync offer waits until the contacts page was shown once.
    m.ShowScene(SCENE_HISTORY);
    PumpFor(20);
    EXPECT_FALSE(Visible(gSNFloat));
    m.ShowScene(SCENE_CONTACT);
    PumpFor(20);
    EXPECT_TRUE(Visible(gSNFloat));
    ASSERT_NE(gSNFloat->Queue().Shown(), nullptr);
    EXPECT_EQ(gSNFloat->Queue().Shown()->text, sync);

    // Signing out empties and hides the bar.
    m.Logout(true);
    PumpFor(20);
    EXPECT_FALSE(Visible(gSNFloat));
    EXPECT_TRUE(gSNFloat->Queue().Tips().empty());
}

TEST_F(MainWiringGui, TheMenuButtonShowsTheMainMenuAndItsCommandOpensTheContactForm)
{
    auto& m = SignedInPages(MakeMain());
    m.ShowScene(SCENE_PHONE);
    std::vector<UINT> ids;
    SetMenuChooserForTesting([&](const PopupMenu& menu) {
        for (const auto& item : menu.Items())
            ids.push_back(item.id);
        return static_cast<UINT>(kMenuAddContact);
    });
    Click(m.m_menu);
    PumpFor(20);
    EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(kMenuQuit)), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<UINT>(kMenuAddContact)), ids.end());
    EXPECT_TRUE(Visible(gSNInsert));
    EXPECT_TRUE(gSNInsert->Mode() & SNInsert::kAdd);
}

TEST_F(MainWiringGui, ASystemNoticeStartsItsTimerAndRisesInTheBubble)
{
    auto& m = MakeMain();
    gValue.pc_sys_notice = "1";
    gValue.mLoginState = "loginOK"; // the notice answers a signed-in session's task
    TPushMsg notice;
    notice.kind = 0;
    notice.width = 300;
    notice.height = 200;
    notice.title = "系统公告";
    notice.content = "今晚系统维护";
    gValue.mSysNotice.Set(notice);
    ::SendMessage(m.m_hWnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("GetSysNotice"));

    auto* bubble = dynamic_cast<UIBubble*>(m.Popup("UIBubble"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Visible(bubble); }, 3000));
    EXPECT_EQ(bubble->PushMsg().content, notice.content);
}

TEST_F(MainWiringGui, ACornerBubbleStepsOffTheMainWindowForTheCallAndTheWaitsFollowTheCall)
{
    // The main window at the work area's bottom-right corner, where the
    // corner pop-ups rise: the notice bubble lies over its call-state panel.
    auto& m = MakeMain();
    const RECT work = WorkArea();
    RECT main;
    m.GetWindowRect(&main);
    m.SetWindowPos(nullptr, work.right - main.Width(), work.bottom - main.Height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m.GetWindowRect(&main);
    SignedInPages(m);
    TPushMsg notice;
    notice.kind = 0;
    notice.title = "系统公告";
    notice.content = "今晚系统维护";
    notice.showSeconds = 600;
    m.OpenUIBubble(notice);
    auto* bubble = dynamic_cast<UIBubble*>(m.Popup("UIBubble"));
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Visible(bubble); }, 3000));
    auto bubbleRect = [&] {
        RECT rc;
        bubble->GetWindowRect(&rc);
        return rc;
    };
    auto covers = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const RECT home = bubbleRect();
    ASSERT_TRUE(covers(home, main)) << "the bubble starts over the main window";

    // A call from the dial pad: the bubble steps aside at once, still shown.
    ASSERT_NE(gSNPhone, nullptr);
    Calling().call = [](const char*) { return 0; };
    zqphone_state = 1;
    THistory his;
    his.number = "8801";
    gSNPhone->Call(his);
    zqphone_state = 3;
    PumpFor(20);
    EXPECT_TRUE(Visible(bubble));
    EXPECT_FALSE(covers(bubbleRect(), main)) << "the hang-up button is free";
    EXPECT_TRUE(m.Timers().GetLinks().callUp());

    // The window dragged elsewhere and back during the call: the bubble
    // keeps off it wherever it goes.
    m.SetWindowPos(nullptr, work.right - main.Width() - 200, main.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpFor(20);
    RECT moved;
    m.GetWindowRect(&moved);
    EXPECT_FALSE(covers(bubbleRect(), moved));
    m.SetWindowPos(nullptr, main.left, main.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpFor(20);
    EXPECT_FALSE(covers(bubbleRect(), main));

    // The call ends while the phone reads unregistered: the panel stays in
    // call mode with the call's end on it, but the call is over. The bubble
    // goes back to its place, and what waited for the call waits no more.
    zqphone_state = 0;
    gSNPhone->OnPhoneEvent(5, 2601, "");
    PumpFor(20);
    EXPECT_EQ(gSNPhone->PanelMode(), SNPhone::kPanelCall);
    EXPECT_EQ(bubbleRect(), home);
    EXPECT_FALSE(m.Timers().GetLinks().callUp()) << "the wait follows the call, not the panel";
    ResetCallingHooks();
}

TEST_F(MainWiringGui, ASignOutDuringACallEndsTheCornerStepAsideAndTheDialPadWithIt)
{
    std::vector<bool> stepAside; // what the dial pad told the corner pop-ups
    Calling().callUnderWay = [&](bool up) { stepAside.push_back(up); };
    Calling().call = [](const char*) { return 0; };
    auto& m = SignedInPages(MakeMain());
    m.ShowScene(SCENE_PHONE);
    zqphone_state = 1;
    THistory his;
    his.number = "8801";
    gSNPhone->Call(his);
    zqphone_state = 3;
    PumpFor(20);
    ASSERT_EQ(stepAside, std::vector<bool>{true});
    zqphone_state = 0; // the sign-out asks nothing
    m.Logout(true);
    EXPECT_EQ(stepAside, (std::vector<bool>{true, false})) << "the step-aside ends with the call";
    EXPECT_EQ(gSNPhone, nullptr);
    ResetCallingHooks();
}

TEST_F(MainWiringGui, TheContactsNumberChoiceRunsThePicker)
{
    MakeMain();
    UISelect* shown = nullptr;
    std::string firstCaption;
    // Answer the picker with its second button once it is on screen; end it
    // after 3 s whatever happens.
    WiredSelectOpening() = [&](UISelect& s) { shown = &s; };
    struct Driver {
        UISelect** shown;
        gint64 start;
        bool done;
    } driver{&shown, g_get_monotonic_time(), false};
    const guint source = g_timeout_add(
        10,
        [](gpointer p) -> gboolean {
            auto* d = static_cast<Driver*>(p);
            UISelect* s = *d->shown;
            if (d->done || s == nullptr || s->m_hWnd == nullptr)
                return G_SOURCE_CONTINUE;
            if (g_get_monotonic_time() - d->start > 3'000'000) {
                d->done = true;
                s->EndDialog(-99);
            } else if (s->IsWindowVisible()) {
                d->done = true;
                s->SendMessage(WM_COMMAND,
                               MAKEWPARAM(static_cast<uint16_t>(s->m_btnSecond.GetDlgCtrlID()), BN_CLICKED),
                               reinterpret_cast<LPARAM>(s->m_btnSecond.m_hWnd));
            }
            return G_SOURCE_CONTINUE;
        },
        &driver);
    ASSERT_TRUE(ContactHooks::ChooseNumber());
    const int answer = ContactHooks::ChooseNumber()("13800000000", "075512345678");
    g_source_remove(source);
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(answer, IDSECONDCHOICE);
}

TEST_F(MainWiringGui, APagesWebPopupIsTheBubbleTemplateAndASignOutClosesIt)
{
    auto& m = SignedInPages(MakeMain());
    WebPopupSpec spec;
    spec.address = "http://127.0.0.1:9/share.html";
    spec.width = 250;
    spec.height = 158;
    spec.templateId = kDialogPopupTemplate;
    spec.newsLayout = false;
    spec.secondOption = false;
    std::unique_ptr<CWnd> popup = MakeWebPopup(m.Scene(SCENE_SIGNON), spec);
    auto* web = dynamic_cast<UIBubbleTemplate*>(popup.get());
    ASSERT_NE(web, nullptr);
    ASSERT_NE(web->m_hWnd, nullptr);
    EXPECT_FALSE(Visible(web)); // the page restores it when it has set its text
    // The share pop-up keeps its frame: it turns off the news layout and
    // showing the page before it completes.
    EXPECT_EQ(web->m_bFramed, 1);
    EXPECT_EQ(web->m_bNews, 0);
    EXPECT_EQ(web->m_bShowAtOnce, 0);

    // A binding page's pop-up (its address carries the account's uid and
    // session key) is the session's as well.
    WebPopupSpec bind;
    bind.address = "http://127.0.0.1:9/sinawblogin.html?uid=1001&sessionkey=k";
    bind.width = 600;
    bind.height = 400;
    bind.templateId = kDialogPopupTemplate;
    std::unique_ptr<CWnd> bindPopup = MakeWebPopup(m.Scene(SCENE_BINDSINA), bind);
    ASSERT_NE(bindPopup, nullptr);
    bindPopup->ShowWindow(SW_RESTORE);

    m.Logout(true);
    EXPECT_TRUE(PumpUntil([&] { return web->m_hWnd == nullptr && bindPopup->m_hWnd == nullptr; }, 3000));
}

// While the new-user gift pop-up is open, the activity answer of a new
// account marks the reward as shown in person.ini; otherwise nothing is written.
TEST_F(MainWiringGui, TheActivityAnswerMarksTheRewardShownWhileTheGiftPopupIsOpen)
{
    auto& m = MakeMain();
    zqperson_init(m_dir.File("person.ini").c_str());
    auto marked = [] {
        std::string v;
        zqperson_read("GetAtvMnyStatus", v);
        return v;
    };
    auto answer = [&m](const char* firstLogin, const char* rebind) {
        gValue.mActFirstLoginTime = firstLogin;
        gValue.mActIsRebind = rebind;
        ::SendMessage(m.m_hWnd, WM_TASK_RESULT, 0, 0, MakeTextPayload("GetAtvMnyStatus"));
    };
    answer("2026-12-14 08:00:00", "n");
    EXPECT_EQ(marked(), "") << "no pop-up open";

    UIGetBalanceOne gift;
    gift.SetPageSize(300, 312);
    ASSERT_TRUE(gift.Create(kDialogPopupTemplate, nullptr));
    answer("None", "n");
    answer("", "n");
    answer("2026-12-14 08:00:00", "y");
    EXPECT_EQ(marked(), "") << "no first sign-in time, or a rebound account";
    answer("2026-12-14 08:00:00", "n");
    EXPECT_EQ(marked(), "1");
}

TEST_F(MainWiringGui, EnterGoesToThePageShownAndNoHookOutlivesTheWindow)
{
    auto& m = MakeMain();
    // The sign-in page checks its empty form on Enter.
    m.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_FALSE(boxes.empty());
    EXPECT_TRUE(MainHooks().tipBarScene);
    EXPECT_TRUE(ContactHooks::ChooseNumber());

    main.reset();
    EXPECT_FALSE(MainHooks().tipBarScene);
    EXPECT_FALSE(MainHooks().openBubble);
    EXPECT_FALSE(ContactHooks::ChooseNumber());
    EXPECT_FALSE(GetMainMenuLinks().newContact);
    EXPECT_EQ(MakeWebPopup(nullptr, WebPopupSpec{}), nullptr);
}

} // namespace
