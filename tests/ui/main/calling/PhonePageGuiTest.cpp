// The dial pad with a recording phone: number entry and the dial checks, the
// call's way through the phone events (posted from another thread, as the
// phone's event thread does), the history row, the call-state panel's
// texts, tones, links and recording, and the keypad's DTMF during a call.
#include "CallingGuiFixture.h"

#include "platform/Paths.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNRecall.h"

namespace {

using callingtest::CallingGui;

class PhonePage : public CallingGui {
protected:
    void SetUp() override
    {
        CallingGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        phone = std::make_unique<SNPhone>();
        ASSERT_TRUE(phone->Create(kDialogChildTemplate, &host));
    }
    void DestroyPages() override { phone.reset(); }

    // The window's own visible style (the test host itself is not shown).
    static bool Shown(const CWnd& w) { return (w.GetStyle() & WS_VISIBLE) != 0; }
    void Click(UINT id, UINT code = BN_CLICKED) { phone->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
    void Type(const std::string& keys)
    {
        for (char c : keys) {
            static const std::string kOrder = "123456789*0#";
            Click(SNPhone::kIdFirstKey + static_cast<UINT>(kOrder.find(c)));
        }
    }
    // Posts the events from a thread of their own and waits until all arrived.
    void FromEventThread(std::vector<std::pair<int, int>> events)
    {
        std::jthread t([events] {
            for (auto [e, c] : events)
                SNPhone::DeliverPhoneEvent(e, c, "phone");
        });
        t.join();
        Pump();
    }

    std::unique_ptr<SNPhone> phone;
};

TEST_F(PhonePage, DialChecksShowTheirMessageAndDialNothing)
{
    struct Case {
        const char* keys;
        const char* message;
    } cases[] = {
        {"", "请输入号码再呼叫!"},
        {"12345", "无效号码"},
        {"13800138000#", "号码格式不正确"},
    };
    for (const Case& c : cases) {
        phone->ResetCallPanel();
        messages.clear();
        Type(c.keys);
        Click(SNPhone::kIdCall);
        ASSERT_EQ(messages.size(), 1u) << c.keys;
        EXPECT_EQ(messages[0], c.message);
    }
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(phone->IsIdle());
}

// A key runs the typing handler: its tone, and the contacts searched for the
// text so far, shown under the call row while the keys stay in view. Delete
// takes one character back, a double click on it empties the box and the
// idle panel returns.
TEST_F(PhonePage, KeysSearchUnderTheKeypadAndStayInView)
{
    std::vector<std::string> searches;
    Calling().searchList = [&](const std::string& t) { searches.push_back(t); };
    Type("13*");
    EXPECT_EQ(phone->NumberText(), "13*");
    EXPECT_EQ(rec.tones, (std::vector<int> {135, 137, 145}));
    EXPECT_EQ(searches, (std::vector<std::string> {"1", "13", "13*"}));
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelResults);
    EXPECT_EQ(phone->ListShown(), 2);
    EXPECT_TRUE(phone->KeysShown());
    EXPECT_FALSE(Shown(phone->IdlePanel()));
    const RECT keys = gSkin[kSkin_snphone_numbersign].rect;
    const RECT callRow = gSkin[kSkin_snphone_call].rect;
    EXPECT_GE(phone->PanelRect().top, callRow.bottom) << "the results leave the keys and the call row free";
    EXPECT_GT(phone->PanelRect().top, keys.bottom);

    Click(SNPhone::kIdDelete);
    EXPECT_EQ(phone->NumberText(), "13");
    EXPECT_EQ(searches.back(), "13");
    Click(SNPhone::kIdDelete, BN_DOUBLECLICKED);
    EXPECT_EQ(phone->NumberText(), "");
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    EXPECT_TRUE(Shown(phone->IdlePanel()));
    EXPECT_TRUE(phone->KeysShown());
}

// Keys and delete act where the caret stands (a selection is replaced or
// deleted), and the tone is the one of the key typed there. A double-byte
// character (a recent number shown by its name) goes as a whole.
TEST_F(PhonePage, KeysAndDeleteActAtTheCaret)
{
    struct Case {
        const char* text;
        int selStart, selEnd;
        char key;  // 0: the delete button
        const char* result;
        int caret;
        int tone;  // 0: none
    } cases[] = {
        {"138", 1, 1, '5', "1538", 2, 139},
        {"138", 0, 0, '#', "#138", 1, 144},
        {"138", 0, 3, '9', "9", 1, 0},  // the text shrank: no tone
        {"138", 2, 2, 0, "18", 1, 0},
        {"138", 0, 0, 0, "138", 0, 0},
        {"138", 1, 3, 0, "1", 1, 0},
        {"张三13", 2, 2, 0, "张13", 1, 0},
        {"张三13", 1, 1, '7', "张7三13", 2, 141},
    };
    for (const Case& c : cases) {
        phone->SetDialText(c.text);
        phone->NumberBox().SetEditSel(c.selStart, c.selEnd);
        rec.tones.clear();
        if (c.key != 0)
            Type(std::string(1, c.key));
        else
            Click(SNPhone::kIdDelete);
        EXPECT_EQ(phone->NumberText(), c.result) << c.text << " " << c.selStart << "-" << c.selEnd << " " << c.key;
        const DWORD sel = phone->NumberBox().GetEditSel();
        EXPECT_EQ(static_cast<int>(sel & 0xFFFF), c.caret) << c.result;
        EXPECT_EQ(static_cast<int>(sel >> 16), c.caret) << c.result;
        const std::vector<int> tones = c.tone != 0 ? std::vector<int> {c.tone} : std::vector<int> {};
        EXPECT_EQ(rec.tones, tones) << c.result;
    }
}

// The box taking the focus (the page shown again, a call starting) leaves
// its text unselected: the next key goes after the digits, not over them.
TEST_F(PhonePage, TakingTheFocusKeepsTheCaret)
{
    phone->SetDialText("8801");
    phone->NumberBox().SetEditSel(4, 4);
    phone->SetFocus();
    phone->NumberBox().SetFocus();
    const DWORD sel = phone->NumberBox().GetEditSel();
    EXPECT_EQ(static_cast<int>(sel & 0xFFFF), 4);
    EXPECT_EQ(static_cast<int>(sel >> 16), 4);
    Type("1");
    EXPECT_EQ(phone->NumberText(), "88011");
}

TEST_F(PhonePage, OwnMobileIsRefusedAndAContactIsCalledByName)
{
    gValue.mMobile.Set("13800000009");
    phone->CallNumber("13800000009");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(rec.calls.empty());

    TContact con;
    con.nickname = "Zhang";
    con.mobile = "13900000001";
    con.fixphone = "075512345678";
    ASSERT_EQ(zqcontact_insert(con), 0);
    phone->SetDialText("075512345678");
    Click(SNPhone::kIdCall);
    ASSERT_EQ(rec.calls, (std::vector<std::string> {"075512345678"}));
    EXPECT_EQ(phone->CurrentCall().nickname, "Zhang");
    EXPECT_EQ(phone->CurrentCall().numberType, "fixphone");
    EXPECT_EQ(phone->StatePanel().Title(), "Zhang");
    EXPECT_EQ(phone->StatePanel().Status(), "正在呼叫");
    EXPECT_EQ(rec.tones.back(), 130);
    EXPECT_FALSE(phone->IsIdle());
    EXPECT_TRUE(phone->ShowsHangupImage());
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);
    EXPECT_EQ(main->scenes.back(), SCENE_PHONE);
}

TEST_F(PhonePage, PlusEightySixIsDialledWithoutIt)
{
    phone->SetDialText("+8613800138000");
    Click(SNPhone::kIdCall);
    EXPECT_EQ(rec.calls, (std::vector<std::string> {"13800138000"}));
}

TEST_F(PhonePage, AnsweredCallRunsTheClockAndEndsWithAHistoryRow)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 3;
    FromEventThread({{3, 2300}, {3, 2301}});
    EXPECT_EQ(phone->StatePanel().Status(), "正在呼叫....");
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    EXPECT_EQ(phone->StatePanel().Status(), "已接通对方");
    EXPECT_TRUE(phone->StatePanel().RecordShown());
    EXPECT_EQ(phone->StatePanel().RecordText(), "开始录音");

    // The keys lie under the call-state panel until the layout toggle brings
    // them up; their digits go as DTMF with no key tone.
    EXPECT_FALSE(phone->KeysShown());
    Click(SNPhone::kIdLayout);
    EXPECT_TRUE(phone->KeysShown());
    EXPECT_FALSE(Shown(phone->StatePanel()));
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);
    const size_t tones = rec.tones.size();
    Type("5#");
    EXPECT_EQ(rec.dtmf, "5#");
    EXPECT_EQ(rec.tones.size(), tones);

    Advance(3725 * 1000);
    EXPECT_EQ(phone->CallSeconds(), 3725);
    EXPECT_EQ(phone->StatePanel().Status(), "01:02:05");

    zqphone_state = 1;
    FromEventThread({{5, 2601}});
    EXPECT_EQ(phone->StatePanel().Status(), "对方已挂机");
    // The end shows on the panel, not under the keys.
    EXPECT_TRUE(Shown(phone->StatePanel()));
    EXPECT_FALSE(phone->KeysShown());
    EXPECT_EQ(rec.tones.back(), 133);
    EXPECT_EQ(main->balanceQueries, 1);
    EXPECT_TRUE(phone->IsIdle());
    EXPECT_FALSE(phone->ShowsHangupImage());
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, "13800138000");
    EXPECT_EQ(rows[0].duration, "01:02:05");

    // The panel hides itself 5 s later and the recent numbers reload.
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);
    Advance(5000);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    EXPECT_EQ(phone->NumberText(), "");
    ASSERT_EQ(phone->RecentNumbers().size(), 1u);
    EXPECT_EQ(phone->RecentNumbers().begin()->second.number, "13800138000");
}

// The talk time runs from the call's first answer to its end: a later
// "connected" (a re-INVITE's answer) does not restart it, and the end counts
// the time since the last tick of the clock too.
TEST_F(PhonePage, TalkTimeRunsFromTheFirstAnswerToTheEnd)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    Advance(12000);
    FromEventThread({{3, 2302}});
    EXPECT_EQ(phone->StatePanel().Status(), "已接通对方");
    Advance(8000);
    EXPECT_EQ(phone->StatePanel().Status(), "00:00:20");
    m_now += 1500; // no tick yet
    zqphone_state = 1;
    FromEventThread({{5, 2601}});
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].duration, "00:00:21");
}

// Without a sound device the call still runs; the panel and vps.log say so,
// once for each call.
TEST_F(PhonePage, NoSoundDeviceIsToldOncePerCall)
{
    rec.noSoundDevice = true;
    auto vpsLines = [this] {
        std::string log;
        platform::ReadFile(m_dir.File("vps.log"), log);
        size_t n = 0;
        for (size_t at = 0; (at = log.find("未找到声音设备", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    for (int call = 1; call <= 2; ++call) {
        phone->SetDialText("13800138000");
        Click(SNPhone::kIdCall);
        EXPECT_EQ(phone->StatePanel().Notice(), "");
        zqphone_state = 4;
        FromEventThread({{3, 2302}, {3, 2302}});
        EXPECT_EQ(phone->StatePanel().Notice(), "未找到声音设备，本次通话没有声音");
        EXPECT_EQ(vpsLines(), size_t(call));
        zqphone_state = 1;
        FromEventThread({{5, 2600}});
    }
    Advance(5000); // the panel hides and forgets the notice
    EXPECT_EQ(phone->StatePanel().Notice(), "");
}

TEST_F(PhonePage, FailuresWriteAZeroRowAndOfferTheirLink)
{
    struct Case {
        int code;
        const char* status;
        int tone;
        const char* link;
    } cases[] = {
        {2310, "对方正忙", 132, ""},
        {2304, "账户余额不足", 147, "立即充值"},
        {2313, "账号被冻结", 0, "查看详情"},
    };
    for (const Case& c : cases) {
        rec.tones.clear();
        phone->SetDialText("13800138000");
        Click(SNPhone::kIdCall);
        zqphone_state = 1;
        FromEventThread({{3, c.code}});
        EXPECT_EQ(phone->StatePanel().Status(), c.status);
        EXPECT_EQ(rec.tones.back(), c.tone ? c.tone : 130) << c.status;
        EXPECT_EQ(phone->StatePanel().LinkShown(), *c.link != 0) << c.status;
        if (*c.link)
            EXPECT_EQ(phone->StatePanel().LinkText(), c.link);
        EXPECT_TRUE(phone->IsIdle());
        phone->StatePanel().SendMessage(WM_COMMAND, MAKEWPARAM(SNPhoneState::kIdLink, BN_CLICKED), 0);
    }
    // Only the recharge link opens a page.
    ASSERT_EQ(rec.opened.size(), 1u);
    EXPECT_NE(rec.opened[0].find("/paycenter"), std::string::npos);
    auto rows = History();
    ASSERT_EQ(rows.size(), 3u);
    for (const THistory& h : rows)
        EXPECT_EQ(h.duration, "00:00:00");
}

TEST_F(PhonePage, SignedOutCallEndsStillAskForTheBalanceButWriteNothing)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    gValue.mLoginState = "normal";
    zqphone_state = 1;
    FromEventThread({{5, 2600}, {3, 2310}});
    EXPECT_EQ(main->balanceQueries, 2);
    EXPECT_TRUE(History().empty());
}

TEST_F(PhonePage, DialledBeforeRegistrationWaitsFiveSecondsForIt)
{
    zqphone_state = 0;
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(phone->PendingCall(), "13800138000");
    EXPECT_EQ(phone->StatePanel().Status(), "正在连接中..");
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);

    // Registered within the 5 s: the number is dialled.
    Advance(3000);
    zqphone_state = 1;
    FromEventThread({{1, 2100}});
    EXPECT_EQ(rec.calls, (std::vector<std::string> {"13800138000"}));
    EXPECT_TRUE(phone->PendingCall().empty());
    Advance(5000);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);  // timer 129 was stopped

    // Not registered within 5 s: the panel is reset, the user is told, and
    // the dial is forgotten: a later registration (or the next sign-in)
    // makes no call and says nothing.
    phone->ResetCallPanel();
    zqphone_state = 0;
    phone->SetDialText("13800138001");
    Click(SNPhone::kIdCall);
    messages.clear();
    Advance(5000);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    EXPECT_TRUE(phone->PendingCall().empty());
    EXPECT_EQ(messages, (std::vector<std::string> {"正在连接服务，请稍候重拔...."}));
    zqphone_state = 1;
    FromEventThread({{1, 2100}});
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(messages.size(), 1u);

    // A reset of the panel before the 5 s (a sign-out resets it) forgets it too.
    zqphone_state = 0;
    phone->SetDialText("13800138002");
    Click(SNPhone::kIdCall);
    EXPECT_FALSE(phone->PendingCall().empty());
    phone->ResetCallPanel();
    EXPECT_TRUE(phone->PendingCall().empty());
    messages.clear();
    Advance(5000);
    EXPECT_TRUE(messages.empty()) << "the reset stopped the wait";
    zqphone_state = 1;
    FromEventThread({{1, 2100}});
    EXPECT_EQ(rec.calls.size(), 1u);
}

// A call from a contact or the history before the phone has registered is
// made as it was asked for once the registration comes, whatever the number
// box held when it was started.
TEST_F(PhonePage, ListDialBeforeRegistrationCallsItsOwnNumber)
{
    struct Case {
        const char* boxBefore;  // typed earlier, or nothing
    } cases[] = {{""}, {"13900000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxBefore);
        phone->ResetCallPanel();
        rec.calls.clear();
        messages.clear();
        zqphone_state = 0;
        if (*c.boxBefore)
            Type(c.boxBefore);
        THistory his;
        his.contactID = 7;
        his.nickname = "Zhang";
        his.numberType = "mobile";
        his.number = "13800138000";
        phone->Call(his);
        EXPECT_EQ(phone->StatePanel().Status(), "正在连接中..");
        EXPECT_TRUE(rec.calls.empty());
        zqphone_state = 1;
        FromEventThread({{1, 2100}});
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(rec.calls, (std::vector<std::string> {"13800138000"}));
        EXPECT_EQ(phone->StatePanel().Title(), "Zhang");
        EXPECT_EQ(phone->CurrentCall().contactID, 7);
        FromEventThread({{3, 2310}});
    }
}

// An incoming call rings in the phone, which has no way to take it; its end
// is no call of this page: no History row (least of all a blank one with the
// last call's talk time), no call status.
TEST_F(PhonePage, UntakenIncomingCallLeavesNoRow)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    Advance(65000);
    zqphone_state = 1;
    FromEventThread({{5, 2601}});
    ASSERT_EQ(History().size(), 1u);
    EXPECT_EQ(History()[0].duration, "00:01:05");
    Advance(5000);  // the panel goes
    ASSERT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);

    rec.tips.clear();
    zqphone_state = 2;
    FromEventThread({{4, 2400}});
    zqphone_state = 1;
    FromEventThread({{5, 2601}});
    EXPECT_EQ(History().size(), 1u);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    EXPECT_TRUE(phone->IsIdle());
    EXPECT_TRUE(rec.tips.empty());
}

// A call nobody answers ends with the phone's time-out: the panel says so,
// the attempt is kept as a failed call, and the panel goes by itself.
TEST_F(PhonePage, CallTimeOutEndsTheAttempt)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 1;
    FromEventThread({{3, 2308}});
    EXPECT_EQ(phone->StatePanel().Status(), "呼叫超时");
    EXPECT_TRUE(phone->IsIdle());
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, "13800138000");
    EXPECT_EQ(rows[0].duration, "00:00:00");
    Advance(5000);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
}

// A hang-up when the phone holds no call any more (its end never reached the
// page) closes the panel at the first click, and the attempt is kept as a
// failed call; a hang-up of a live call waits for the phone's word.
TEST_F(PhonePage, HangUpWithNoCallLeftClosesThePanelAtOnce)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 3;
    FromEventThread({{3, 2300}});
    rec.callUp = false;
    Click(SNPhone::kIdCall);
    EXPECT_EQ(rec.hangups, 1);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    EXPECT_TRUE(phone->IsIdle());
    EXPECT_FALSE(phone->ShowsHangupImage());
    ASSERT_EQ(History().size(), 1u);
    EXPECT_EQ(History()[0].duration, "00:00:00");
    // Whatever of that call still comes is no call of the page's any more.
    FromEventThread({{3, 2308}, {5, 2600}});
    EXPECT_EQ(History().size(), 1u);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);

    rec.callUp = true;
    phone->SetDialText("13800138001");
    Click(SNPhone::kIdCall);
    zqphone_state = 3;
    Click(SNPhone::kIdCall);
    EXPECT_EQ(rec.hangups, 2);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);  // until the phone says the call ended
    FromEventThread({{5, 2600}});
    EXPECT_EQ(phone->StatePanel().Status(), "我方已挂机");
}

// A hang-up pressed while the call's end is already on its way to the page
// (the phone holds no call any more): an answered call ends as the user's
// hang-up with its talk time, whichever of the two arrives first, and one row.
TEST_F(PhonePage, HangUpRacingTheCallsEndKeepsTheTalkTime)
{
    struct Case {
        const char* what;
        bool endFirst;  // the far end's end reaches the page before the click
        const char* status;
    } cases[] = {
        {"hang-up first, the end queued behind it", false, "我方已挂机"},
        {"the end first, then the hang-up", true, "对方已挂机"},
    };
    int rowsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.callUp = true;
        zqphone_state = 1;
        phone->SetDialText("13800138000");
        Click(SNPhone::kIdCall);
        zqphone_state = 4;
        FromEventThread({{3, 2302}});
        Advance(7000);
        rec.callUp = false;  // the far end hung up; its end is queued
        if (c.endFirst) {
            zqphone_state = 1;
            FromEventThread({{5, 2601}});
        }
        if (!phone->IsIdle())
            Click(SNPhone::kIdCall);
        FromEventThread({{5, 2601}});
        EXPECT_EQ(phone->StatePanel().Status(), c.status);
        EXPECT_TRUE(phone->IsIdle());
        EXPECT_FALSE(phone->ShowsHangupImage());
        auto rows = History();
        ASSERT_EQ(rows.size(), static_cast<size_t>(rowsBefore + 1));
        EXPECT_EQ(rows.back().duration, "00:00:07");
        ++rowsBefore;
        Advance(5000);
        EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    }
}

// The sign-out (or quitting) during a call ends it: the call keeps its row
// with the time talked, the phone hangs up, and the end the phone reports
// afterwards finds no call of the page's.
TEST_F(PhonePage, ACallTheSignOutEndsKeepsItsRowWithTheTimeTalked)
{
    zqphone_state = 1;
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    Advance(14000);
    gValue.mLoginState = "normal";
    phone->EndSession();
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, "13800138000");
    EXPECT_EQ(rows[0].duration, "00:00:14");
    EXPECT_EQ(rec.hangups, 1);
    EXPECT_EQ(zqphone_state.load(), 1);
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelIdle);
    FromEventThread({{5, 2600}});
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(PhonePage, FourRegistrationFailuresStopTheDetectionAtTheNextCallEvent)
{
    FromEventThread({{1, 2102}, {1, 2104}, {1, 2103}, {1, 2102}});
    EXPECT_EQ(rec.detectionRestarts, 3);
    EXPECT_EQ(phone->RegistrationFailures(), 4);
    EXPECT_EQ(rec.detectionStops, 0);
    FromEventThread({{2, 0}});  // a quiet event does not count
    EXPECT_EQ(rec.detectionStops, 0);
    FromEventThread({{3, 2300}});
    EXPECT_EQ(rec.detectionStops, 1);
    EXPECT_EQ(phone->RegistrationFailures(), 0);
}

// The SIP server refusing the password ends a session that is signed in
// (back to the sign-in page) and cancels one that is still signing in.
TEST_F(PhonePage, WrongPasswordSignsOutOrCancelsTheSignIn)
{
    struct Case {
        const char* state;
        int cancels;
        std::vector<bool> logouts;
    } cases[] = {
        {"loginOK", 0, {true}},
        {"logining", 1, {}},
    };
    for (const Case& c : cases) {
        gValue.mLoginState = c.state;
        main->loginCancels = 0;
        main->logouts.clear();
        messages.clear();
        FromEventThread({{1, 2101}});
        EXPECT_EQ(main->loginCancels, c.cancels) << c.state;
        EXPECT_EQ(main->logouts, c.logouts) << c.state;
        ASSERT_EQ(messages.size(), 1u) << c.state;
        EXPECT_EQ(messages[0], "账号或密码错误，请重新登录!");
    }
}

// Many events from the phone's event thread reach the page in the order they
// were sent (the tip bar, fed while the page is hidden, shows the order).
TEST_F(PhonePage, EventsFromTheEventThreadArriveInOrder)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    std::vector<std::pair<int, int>> events;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        events.push_back({3, 2300});
        events.push_back({3, 2301});
        events.push_back({3, 2302});
        expected.push_back("正在呼叫..@3011");
        expected.push_back("正在呼叫....@3011");
        expected.push_back("已接通对方@1000");
    }
    events.push_back({5, 2601});
    expected.push_back("对方已挂机@1000");
    std::jthread t([events] {
        for (auto [e, c] : events)
            SNPhone::DeliverPhoneEvent(e, c, "x");
    });
    // The UI thread works on while the events come in.
    ASSERT_TRUE(PumpUntil([&] { return rec.tips.size() >= expected.size(); }));
    t.join();
    EXPECT_EQ(rec.tips, expected);
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(PhonePage, AutoRecordStartsAfterTheAnswerAndTheButtonStopsIt)
{
    zqperson_write("autorecord", "true");
    zqperson_write("recordpath", "/tmp/rec");
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    EXPECT_EQ(phone->StatePanel().RecordText(), "停止录音");
    EXPECT_TRUE(rec.recordings.empty());
    Advance(500);
    EXPECT_EQ(rec.recordings, (std::vector<std::string> {"/tmp/rec"}));
    auto press = [&] {
        phone->StatePanel().SendMessage(WM_COMMAND, MAKEWPARAM(SNPhoneState::kIdRecord, BN_CLICKED), 0);
    };
    press();
    EXPECT_EQ(rec.recordStops, 1);
    EXPECT_EQ(phone->StatePanel().RecordText(), "查看录音");
    press();
    EXPECT_EQ(rec.opened.back(), "folder:/tmp/rec");
}

TEST_F(PhonePage, TheKeypadOverACallGivesTheRecordButtonBackAndANewCallStartsWithout)
{
    zqperson_write("recordpath", "/tmp/rec");
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    auto press = [&] {
        phone->StatePanel().SendMessage(WM_COMMAND, MAKEWPARAM(SNPhoneState::kIdRecord, BN_CLICKED), 0);
    };
    press();
    ASSERT_EQ(phone->StatePanel().RecordText(), "停止录音");
    // The keys up over the panel and away again: the recording can still be stopped.
    Click(SNPhone::kIdLayout);
    Click(SNPhone::kIdLayout);
    ASSERT_TRUE(Shown(phone->StatePanel()));
    EXPECT_TRUE(phone->StatePanel().RecordShown());
    EXPECT_EQ(phone->StatePanel().RecordText(), "停止录音");
    press();
    EXPECT_EQ(rec.recordStops, 1);

    // The next call, placed while the ended one's panel still shows, has no
    // record button until it is answered.
    zqphone_state = 1;
    FromEventThread({{5, 2601}});
    EXPECT_TRUE(phone->StatePanel().RecordShown());
    phone->SetDialText("13800138001");
    Click(SNPhone::kIdCall);
    EXPECT_FALSE(phone->StatePanel().RecordShown());
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    EXPECT_TRUE(phone->StatePanel().RecordShown());
    EXPECT_EQ(phone->StatePanel().RecordText(), "开始录音");
}

TEST_F(PhonePage, HangUpButtonHangsUpTheCall)
{
    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    zqphone_state = 4;
    FromEventThread({{3, 2302}});
    Click(SNPhone::kIdCall);
    EXPECT_EQ(rec.hangups, 1);
    EXPECT_EQ(zqphone_state.load(), 1);
}

TEST_F(PhonePage, RecentNumbersDropRepeats)
{
    for (const char* n : {"13800000001", "13800000002", "13800000001"}) {
        THistory h;
        h.number = n;
        h.moment = "01/01 10:00:0" + std::to_string(std::string(n).back() - '0');
        WriteHistoryRow(h);
    }
    phone->Loadhistoryinfo();
    EXPECT_EQ(phone->RecentNumbers().size(), 2u);
    EXPECT_EQ(phone->NumberBox().GetCount(), 2);
}

TEST_F(PhonePage, VoiceTestDialsTheTestNumber)
{
    phone->IdlePanel().SendMessage(WM_COMMAND, MAKEWPARAM(SNPhoneNormal::kIdVoiceTest, BN_CLICKED), 0);
    EXPECT_EQ(rec.calls, (std::vector<std::string> {"8801"}));
    phone->ResetCallPanel();
    phone->IdlePanel().SendMessage(WM_COMMAND, MAKEWPARAM(SNPhoneNormal::kIdRates, BN_CLICKED), 0);
    EXPECT_EQ(rec.opened.back(), "http://127.0.0.1:9/flcx.htm");
}

} // namespace

namespace {

// The compact layout shows the three recent calls over the address book
// down to the call row, which moves to the page's foot; during a call the
// toggle brings the keys up over the call-state panel instead.
TEST_F(PhonePage, CompactLayoutShowsTheListsAndTheCallKeepsItsPanel)
{
    std::vector<std::pair<int, RECT>> shown;
    Calling().showList = [&](int list, const RECT& rc) { shown.emplace_back(list, rc); };
    Click(SNPhone::kIdLayout);
    EXPECT_FALSE(phone->KeypadLayout());
    EXPECT_FALSE(phone->KeysShown());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().first, 3);
    RECT call {};
    phone->GetDlgItem(SNPhone::kIdCall)->GetWindowRect(&call);
    POINT callTop {call.left, call.top};
    phone->ScreenToClient(&callTop);
    EXPECT_GE(callTop.y, shown.back().second.bottom) << "the lists end above the call row";
    EXPECT_GT(shown.back().second.bottom, gSkin[kSkin_snphone_call].Y) << "they take the keys' room and more";

    phone->SetDialText("13800138000");
    Click(SNPhone::kIdCall);
    EXPECT_EQ(shown.back().first, -1);  // the call-state panel takes the place
    Click(SNPhone::kIdLayout);
    EXPECT_FALSE(phone->KeypadLayout());
    EXPECT_TRUE(phone->KeysShown());
    EXPECT_EQ(phone->PanelMode(), SNPhone::kPanelCall);
    Click(SNPhone::kIdLayout);
    EXPECT_FALSE(phone->KeysShown());
    EXPECT_TRUE(Shown(phone->StatePanel()));
}

} // namespace
