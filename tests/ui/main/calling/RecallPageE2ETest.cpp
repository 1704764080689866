// The callback page against the operator double: a callback request and its
// history row, the service's refusal, and binding a mobile with an SMS code.
#include "CallingGuiFixture.h"

#include "store/request_sign.h"
#include "tests/OperatorDouble.h"
#include "store/zqcontact.h"
#include "ui/main/calling/CallRecords.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNRecall.h"
#include "service/TaskResult.h"

#include <functional>

namespace {

using callingtest::CallingGui;

// Shared by the whole suite: created once in SetUpTestSuite and left null when it cannot start, so
// SetUp then fails each test by assertion instead of using it.
tarvo_test::OperatorDouble* gDouble = nullptr;

class RecallPage : public CallingGui {
protected:
    static void SetUpTestSuite()
    {
        CallingGui::SetUpTestSuite();
        gDouble = new tarvo_test::OperatorDouble;
        if (!gDouble->Start()) {
            delete gDouble;
            gDouble = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete gDouble;
        gDouble = nullptr;
    }
    // When the base fixture skipped or already failed, this returns before it touches the double
    // or creates the page.
    void SetUp() override
    {
        CallingGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(gDouble, nullptr) << "the operator double did not start";
        // Resetting before each test keeps an earlier test's knobs and recorded requests from
        // carrying over, and the Requests("/call") counts checked below depend on that.
        ASSERT_FALSE(gDouble->Control("POST", "/reset").isNull());
        const Json::Value& s = gDouble->State();
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        SetHttpsCaFile(s["ca_file"].asString());
        gValue.mAgwHttp = gDouble->Url("api_http");
        gValue.mAgwHttps = gDouble->Url("api_https");
        gValue.mBrandId = s["brand"].asString();
        gValue.mUid.Set(s["account"]["uid"].asString());
        gValue.mAccountType = "uid";
        gValue.mPasswordMd5 = s["account"]["password_md5"].asString();
        gValue.mPassword = s["account"]["password"].asString();
        gValue.mVersion = "1.0.0";
        gValue.mUserAgent = "UA";
        // An empty sign token, and the account's mobile set, so the page opens on the callback
        // form; BindingAMobileSwitchesToTheCallbackForm clears the mobile to get the binding form.
        gValue.mSign.Set(TSignToken {});
        gValue.mMobile.Set(s["account"]["mobile"].asString());
        recall = std::make_unique<SNRecall>();
        ASSERT_TRUE(recall->Create(kDialogChildTemplate, &host));
        recall->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        SetHttpsCaFile("");
        CallingGui::TearDown();
    }
    void DestroyPages() override { recall.reset(); }

    // Sent synchronously, so checks made right after a Click see what the handler did without
    // pumping.
    void Click(UINT id) { recall->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Setting the text alone sends no edit notice; the CBN_EDITCHANGE marks the typed text as the
    // newest input, which the tests on picked versus typed numbers rely on.
    void TypeNumber(const std::string& text)
    {
        recall->NumberBox().SetWindowText(text);
        recall->SendMessage(WM_COMMAND, MAKEWPARAM(SNRecall::kIdNumberBox, CBN_EDITCHANGE), 0);
    }
    // Pumps until no task runs, for up to 10 s, then once more so the task's answer is handled;
    // the comma expression runs that last Pump only after a successful wait and still yields true.
    bool WaitTask() { return PumpUntil([&] { return !recall->TaskRunning(); }, 10000) && (Pump(), true); }

    std::unique_ptr<SNRecall> recall;
};

// The number is typed with spaces around it; the callee and the row hold it trimmed, the double
// sees one /call, the row's duration is "1" and no box is raised.
TEST_F(RecallPage, AcceptedCallbackShowsTheNoteForFourSecondsAndWritesAOne)
{
    EXPECT_FALSE(recall->BindingFormShown());
    TypeNumber("  075512345678 ");
    Click(SNRecall::kIdCall);
    ASSERT_TRUE(PumpUntil([&] { return recall->SuccessShown(); }, 10000));
    EXPECT_EQ(gValue.mCallee, "075512345678");
    auto recs = gDouble->Requests("/call");
    ASSERT_EQ(recs.size(), 1u);
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].duration, "1");
    EXPECT_EQ(rows[0].number, "075512345678");
    EXPECT_TRUE(messages.empty());
    // The list reloads only when the note goes, 4 s later.
    const int reloads = recall->Reloads();
    // At 3000 ms of fixture time the note is still up; the next 1000 ms reach the 4 s mark, the
    // note goes, and Reloads grows by exactly one.
    Advance(3000);
    EXPECT_TRUE(recall->SuccessShown());
    Advance(1000);
    EXPECT_FALSE(recall->SuccessShown());
    EXPECT_EQ(recall->Reloads(), reloads + 1);
    ASSERT_EQ(recall->Entries().size(), 1u);
    EXPECT_EQ(recall->Entries()[0].number, "075512345678");
}

// The double refuses "12" with its own reason, shown verbatim; the row's duration is "0" and the
// list already holds it with no Advance.
TEST_F(RecallPage, RefusedCallbackWritesAZeroAndShowsTheReason)
{
    TypeNumber("12");
    Click(SNRecall::kIdCall);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(messages[0], "callee too short");
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].duration, "0");
    ASSERT_EQ(recall->Entries().size(), 1u);  // reloaded at once
    EXPECT_FALSE(recall->SuccessShown());
}

// A request whose answer was lost after it went out may have placed the
// call: its row says so ("?"), neither accepted nor refused; a refusal
// that came whole is a refusal.
TEST_F(RecallPage, ACallbackWhoseAnswerIsLostIsWrittenAsUnconfirmed)
{
    // Each case pairs a /call fault with the row it must write: a connection closed before the
    // headers or a cut body give "?", a whole refusal with code 405 gives "0".
    struct Case {
        Json::Value fault;    // the double's fault on /call
        const char* duration; // the row written
    };
    Json::Value closed, cut, refused;
    closed["mode"] = "close_before_head";
    cut["mode"] = "cut_body";
    refused["mode"] = "code";
    refused["code"] = 405;
    refused["reason"] = "callee too short";
    const Case cases[] = {{closed, "?"}, {cut, "?"}, {refused, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault["mode"].asString());
        // History and messages are emptied each round, so the single row and the first message
        // belong to this round's fault.
        ASSERT_TRUE(zqcontact_exec("DELETE FROM History") == 0);
        messages.clear();
        Json::Value knobs;
        knobs["api_faults"]["/call"] = c.fault;
        ASSERT_FALSE(gDouble->Control("POST", "/knobs", knobs).isNull());
        TypeNumber("075512345678");
        Click(SNRecall::kIdCall);
        ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }, 10000));
        auto rows = History();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].duration, c.duration);
        EXPECT_TRUE(IsCallbackRecord(rows[0]));
        EXPECT_FALSE(recall->SuccessShown());
    }
}

// The service's faults with no reason of its own: the box says what
// happened, never nothing.
TEST_F(RecallPage, ACallbackFailingWithoutAReasonSaysWhatHappened)
{
    // A bare 500 status with no reason; the box shows the page's own text rather than an empty
    // one.
    Json::Value faults;
    faults["api_faults"]["/call"]["mode"] = "status";
    faults["api_faults"]["/call"]["status"] = 500;
    ASSERT_FALSE(gDouble->Control("POST", "/knobs", faults).isNull());
    TypeNumber("13800000002");
    Click(SNRecall::kIdCall);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(messages[0], "服务器暂时无法处理请求,\r\n请稍后再试!");
}

// Pressed again before the answer (a double click does the same): the
// callback is asked for once, the second press says it still waits, and
// the first answer is the one shown and written.
TEST_F(RecallPage, ASecondPressWhileTheCallbackIsOutAsksNothing)
{
    // The answer is held back 1000 ms and the receive timeout raised to 20000 ms, so the delay
    // counts as slowness and not as a lost answer.
    Json::Value faults;
    faults["api_faults"]["/call"]["mode"] = "slow";
    faults["api_faults"]["/call"]["delay_ms"] = 1000;
    ASSERT_FALSE(gDouble->Control("POST", "/knobs", faults).isNull());
    ServiceTiming timing = GetServiceTiming();
    timing.receiveTimeoutMs = 20000; // slow, not lost
    SetServiceTiming(timing);
    TypeNumber("13800000002");
    Click(SNRecall::kIdCall);
    // Waiting for the recorded request makes the second press arrive while the first is out.
    ASSERT_TRUE(PumpUntil([&] { return gDouble->Requests("/call").size() == 1; }, 10000));
    TypeNumber("13800000003");
    // The page answers at once with kTaskStillOutText and sends nothing for the new number; the
    // row written later carries the first one.
    recall->SendMessage(WM_COMMAND, MAKEWPARAM(SNRecall::kIdCall, BN_DOUBLECLICKED), 0);
    EXPECT_EQ(messages, std::vector<std::string> {kTaskStillOutText});
    ASSERT_TRUE(PumpUntil([&] { return recall->SuccessShown(); }, 10000));
    auto rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, "13800000002");
    EXPECT_EQ(gDouble->Requests("/call").size(), 1u);
}

// No pump runs between Click and the check, so each refusal is synchronous; blank text and spaces
// give one message, "abc" another.
TEST_F(RecallPage, NumbersAreCheckedBeforeAnyRequest)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {{"", "请输入号码再呼叫!"}, {"   ", "请输入号码再呼叫!"}, {"abc", "请填写正确的手机号!"}};
    for (const Case& c : cases) {
        messages.clear();
        TypeNumber(c.text);
        Click(SNRecall::kIdCall);
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message);
    }
    EXPECT_EQ(gDouble->Requests("/call").size(), 0u);
}

// Typed numbers are called from what the box holds when the button is
// pressed: once the box has been emptied without a keystroke, there is no
// number to call back.
TEST_F(RecallPage, TheCallButtonCallsOnlyWhatTheBoxHoldsNow)
{
    // Each case empties the box without an edit notice; requests counts callbacks the case itself
    // sends, one for the success-note case.
    struct Case {
        const char* what;
        std::function<void()> empties;
        size_t requests; // the callbacks asked for on the way
    } cases[] = {
        {"the success note's end reloads the list",
         [&] {
             Click(SNRecall::kIdCall);
             ASSERT_TRUE(PumpUntil([&] { return recall->SuccessShown(); }, 10000));
             Advance(4000);
             ASSERT_FALSE(recall->SuccessShown());
         },
         1},
        {"a reload of the list", [&] { recall->LoadHistory(); }, 0},
        {"the sign-out", [&] { recall->EndSession(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeNumber("13955556666");
        const size_t calls = gDouble->Requests("/call").size();
        c.empties();
        EXPECT_EQ(recall->NumberBox().GetWindowText(), "");
        messages.clear();
        Click(SNRecall::kIdCall);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "请输入号码再呼叫!");
        // Passes when no task ends in a success note; the count below shows nothing was sent.
        EXPECT_FALSE(WaitTask() && recall->SuccessShown());
        EXPECT_EQ(gDouble->Requests("/call").size(), calls + c.requests);
    }
}

// Two rows whose moments end in their number's last digit, :01 and :02; only the first has a
// nickname.
TEST_F(RecallPage, PickedEntryOrTypedTextWhicheverCameLast)
{
    for (const char* n : {"13800000001", "13800000002"}) {
        THistory h;
        h.number = n;
        h.nickname = std::string(n) == "13800000001" ? "Wang" : "";
        h.moment = std::string("01/01 10:00:0") + n[10];
        WriteHistoryRow(h);
    }
    recall->LoadHistory();
    // Item 1 is the earlier row, listed by its nickname.
    ASSERT_EQ(recall->NumberBox().GetCount(), 2);
    EXPECT_EQ(recall->NumberBox().GetLBText(1), "Wang");

    // Typed, then item 1 picked: the pick wins. WaitTask lets the task end so the next press is
    // not refused as still out.
    TypeNumber("13900000000");
    recall->NumberBox().SetCurSel(1);
    recall->SendMessage(WM_COMMAND, MAKEWPARAM(SNRecall::kIdNumberBox, CBN_SELCHANGE), 0);
    Click(SNRecall::kIdCall);
    EXPECT_EQ(gValue.mCallee, "13800000001");
    ASSERT_TRUE(WaitTask());

    recall->NumberBox().SetCurSel(0);
    recall->SendMessage(WM_COMMAND, MAKEWPARAM(SNRecall::kIdNumberBox, CBN_SELCHANGE), 0);
    TypeNumber("13900000000");
    Click(SNRecall::kIdCall);
    EXPECT_EQ(gValue.mCallee, "13900000000");
    ASSERT_TRUE(WaitTask());
}

TEST_F(RecallPage, KeypadTypesAndTogglesItsLayout)
{
    // The flag is set directly and the layout rebuilt to start hidden; the keypad button shows the
    // keys, clears the flag, and hides them on the second press.
    recall->mKeypadHidden = 1;
    recall->UpdateLayout();
    EXPECT_FALSE(recall->KeysShown());
    Click(SNRecall::kIdKeypad);
    EXPECT_TRUE(recall->KeysShown());
    EXPECT_EQ(recall->mKeypadHidden, 0);
    for (UINT id : {10013u, 10022u, 10023u, 10024u})
        Click(id);
    EXPECT_EQ(recall->NumberBox().GetWindowText(), "1*0#");
    Click(SNRecall::kIdDelete);
    EXPECT_EQ(recall->NumberBox().GetWindowText(), "1*0");
    // Keys and delete act at the caret.
    recall->NumberBox().SetEditSel(1, 1);
    Click(10017);  // "5"
    EXPECT_EQ(recall->NumberBox().GetWindowText(), "15*0");
    // With the caret after "5" in "15*0", two deletes remove "5" then "1"; at the start a third
    // changes nothing.
    Click(SNRecall::kIdDelete);
    Click(SNRecall::kIdDelete);
    EXPECT_EQ(recall->NumberBox().GetWindowText(), "*0");
    Click(SNRecall::kIdDelete);  // nothing before the caret
    EXPECT_EQ(recall->NumberBox().GetWindowText(), "*0");
    Click(SNRecall::kIdKeypad);
    EXPECT_FALSE(recall->KeysShown());
}

TEST_F(RecallPage, BindingAMobileSwitchesToTheCallbackForm)
{
    HWND panel = nullptr;
    Calling().mainPanel = [&] { return panel; };
    gValue.mMobile.Set({});
    recall->UpdateLayout();
    EXPECT_TRUE(recall->BindingFormShown());

    // Five boxes come in order: Bind with no mobile, an invalid "12345" that leaves mBindMobile
    // empty, the code sent, Bind with no code, and success.
    Click(SNRecall::kIdBind);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), "请先填写手机号, 获取验证码!");
    recall->MobileBox().SetWindowText("12345");
    Click(SNRecall::kIdSendCode);
    EXPECT_EQ(messages.back(), "不是合法的手机号码类型,请重新填写!");
    EXPECT_TRUE(gValue.mBindMobile.empty());

    recall->MobileBox().SetWindowText(" 13800000001 ");
    Click(SNRecall::kIdSendCode);
    // Sending the code runs as a task, so its box arrives only after pumping.
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 3; }, 10000));
    EXPECT_EQ(messages.back(), "短信已发送, 请耐心等待...");

    Click(SNRecall::kIdBind);
    EXPECT_EQ(messages.back(), "请填入验证码!");
    recall->CodeBox().SetWindowText("1234");
    Click(SNRecall::kIdBind);
    // Success stores the trimmed mobile, returns to the callback form and empties the mobile box.
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 5; }, 10000));
    EXPECT_EQ(messages.back(), "绑定手机成功!");
    EXPECT_EQ(gValue.mMobile.Get(), "13800000001");
    EXPECT_FALSE(recall->BindingFormShown());
    EXPECT_EQ(recall->MobileBox().GetWindowText(), "");
}

} // namespace

namespace {

// The lists start callbacks without the page's own checks.
TEST_F(RecallPage, CallbackNumberAsksForTheCalleeAtOnce)
{
    // CallbackNumber takes the callee from gValue, puts it in the box and sends at once; the
    // recorded request carries it as data.callee.
    gValue.mCallee = "13800000005";
    recall->CallbackNumber();
    EXPECT_EQ(recall->NumberBox().GetWindowText(), "13800000005");
    ASSERT_TRUE(PumpUntil([&] { return recall->SuccessShown(); }, 10000));
    auto recs = gDouble->Requests("/call");
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["data"]["callee"].asString(), "13800000005");
}

} // namespace
