// The real main window with all its pages on a display (Xvfb in CI), the
// dial pad wired to the screens around it: phone events through the main
// window's callback, the dial pad's own lists, the history page, the contacts
// page and the callback page. A recording phone stands in for the phone
// layer (CallingHooks::call); everything else is the program's own.
#include "tests/ui/main/SpineFixture.h"
#include "tests/ui/main/lists/CallStoreFixture.h"

#include "app/zqsettings.h"
#include "src/sip/zqphone.h"
#include "ui/popups/SNFloat.h"
#include "ui/main/calling/CallingHooks.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/contacts/ListHooks.h"
#include "ui/main/calling/PhoneWiring.h"
#include "ui/main/contacts/SNContact.h"
#include "ui/main/contacts/SNHistory.h"
#include "ui/main/calling/SNPhone.h"
#include "ui/main/calling/SNPhoneLists.h"
#include "ui/main/calling/SNRecall.h"

#include <algorithm>
#include <thread>

namespace {

using spinetest::PumpFor;
using spinetest::PumpUntil;
using spinetest::RecordingMain;

class PhoneWiringGui : public spinetest::SpineTest {
protected:
    void SetUp() override
    {
        SpineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions{}), 0);
        ASSERT_EQ(zqcontact_exec("DELETE FROM Contact"), 0);
        ResetCallingHooks();
        gListHooks() = ListHooks{};
        ContactHooks::CallContact() = nullptr;
        ContactHooks::CallFamily() = nullptr;
        ContactHooks::StartRecall() = nullptr;
        Calling().call = [this](const char* number) {
            calls.push_back(number);
            return 0;
        };
        zqphone_state = 1; // registered, no call up
    }

    void TearDown() override
    {
        if (!s_display)
            return;
        // The callback page's "Recall" goes to a closed port and ends soon.
        if (gSNRecall != nullptr) {
            EXPECT_TRUE(PumpUntil([] { return !gSNRecall->TaskRunning(); }));
        }
        SpineTest::TearDown();
        ResetCallingHooks();
        gListHooks() = ListHooks{};
        ContactHooks::CallContact() = nullptr;
        ContactHooks::CallFamily() = nullptr;
        ContactHooks::StartRecall() = nullptr;
        zqphone_state = 0;
    }

    // The main window made and signed in as far as the dial pad cares.
    RecordingMain& SignedInMain()
    {
        return SignedInPages(MakeMain());
    }

    static void PhoneCommand(UINT id, UINT code = BN_CLICKED)
    {
        gSNPhone->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // Typing into the number box with the keyboard.
    static void TypeKeys(const std::string& keys)
    {
        for (char c : keys) {
            gSNPhone->NumberBox().SetWindowText(gSNPhone->NumberBox().GetWindowText() + c);
            gSNPhone->SendMessage(WM_COMMAND, MAKEWPARAM(SNPhone::kIdNumberBox, CBN_EDITCHANGE), 0);
        }
    }
    // A click the list forwards to its page: row `row` at the row-relative point.
    static void ClickRow(CWnd& page, UIList& list, UINT message, int row, int x, int y)
    {
        list.m_nHoverIndex = row;
        page.SendMessage(message, list.GetDlgCtrlID(), MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
    }
    // The call up ends the way the phone reports it.
    static void EndCall()
    {
        zqphone_callback(5, 2600, "");
        ASSERT_TRUE(PumpUntil([] { return gSNPhone->IsIdle(); }));
    }
    static std::vector<std::string> Names(const std::vector<TContact>& rows)
    {
        std::vector<std::string> names;
        for (const TContact& c : rows)
            names.push_back(c.nickname);
        return names;
    }
    static std::vector<THistory> History()
    {
        std::vector<THistory> rows;
        zqcontact_query("select * from History ORDER BY id ASC", rows);
        return rows;
    }
    static bool Shown(const CWnd* w) { return w != nullptr && (w->GetStyle() & WS_VISIBLE) != 0; }

    std::vector<std::string> calls; // numbers the phone was asked to dial
    std::vector<int> ids;           // contact ids of the call store
};

// Events the phone layer hands the main window's callback on its own thread
// reach the dial pad in order; the call tips they raise reach the tip bar,
// registration reaches the main window (it remembers the server), and
// showing the dial pad takes the call tip off the bar.
TEST_F(PhoneWiringGui, PhoneEventsThroughTheMainWindowReachTheDialPadInOrder)
{
    liststest::FillCallStore(ids);
    RecordingMain& m = SignedInMain();
    gValue.mBest.Set(TBestServer{"127.0.0.1", 5062});
    ASSERT_TRUE(Calling().callTip);
    std::vector<std::string> tips;
    auto toBar = Calling().callTip;
    Calling().callTip = [&](const std::string& tip, int page) {
        tips.push_back(tip + "@" + std::to_string(page));
        toBar(tip, page);
    };

    gSNPhone->SetDialText("13900000002");
    PhoneCommand(SNPhone::kIdCall);
    ASSERT_EQ(calls, (std::vector<std::string>{"13900000002"}));
    EXPECT_TRUE(Visible(gSNPhone)); // the call brought the dial pad up
    m.ShowScene(SCENE_HISTORY);     // and the user went on elsewhere

    constexpr int kRounds = 20;
    std::vector<std::string> expected;
    for (int i = 0; i < kRounds; ++i)
        for (const char* t : {"正在呼叫..@3011", "正在呼叫....@3011", "已接通对方@1000"})
            expected.push_back(t);
    expected.push_back("对方已挂机@1000");  // the one call ends once
    std::jthread phoneThread([] {
        zqphone_callback(1, 2100, "");
        for (int i = 0; i < kRounds; ++i) {
            zqphone_callback(3, 2300, "x");
            zqphone_callback(3, 2301, "x");
            zqphone_callback(3, 2302, "x");
        }
        zqphone_callback(5, 2601, "x");
    });
    ASSERT_TRUE(PumpUntil([&] { return tips.size() >= expected.size(); }));
    phoneThread.join();
    PumpFor(20);
    EXPECT_EQ(tips, expected);
    // The call tips name pages of their own; the tip bar still knows the page
    // the main window shows.
    ASSERT_NE(gSNFloat, nullptr);
    // (This main window wires the dial pad, not the tip bar's page word: the
    // call tips must leave that word as the main window last set it.)
    EXPECT_NE(gSNFloat->Queue().SceneWord(), 1000);
    EXPECT_NE(gSNFloat->Queue().SceneWord(), 3011);
    EXPECT_FALSE(gSNFloat->Queue().ContactsVisited());

    // The end wrote the call's row: the contact found by its number.
    const std::vector<THistory> rows = History();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6].number, "13900000002");
    EXPECT_EQ(rows[6].nickname, "李四");
    EXPECT_EQ(gSNPhone->StatePanel().Status(), "对方已挂机");
    EXPECT_TRUE(gSNPhone->IsIdle());

    std::string port;
    zqsyscfg_read("bestport", port);
    EXPECT_EQ(port, "5062");

    ASSERT_NE(gSNFloat, nullptr);
    ASSERT_EQ(gSNFloat->Queue().Tips().size(), 1u);
    EXPECT_EQ(gSNFloat->Queue().Tips()[0].text, "对方已挂机");
    EXPECT_EQ(gSNFloat->Queue().Tips()[0].kind, kTipCallStatus);
    m.ShowScene(SCENE_PHONE);
    EXPECT_TRUE(gSNFloat->Queue().Tips().empty());
}

// Typing shows the matching contacts under the call row, the keys staying in
// view; the compact layout shows the recent calls over the address book,
// whose rows fill the number box or dial.
TEST_F(PhoneWiringGui, TypingShowsTheMatchesAndTheCompactListsDial)
{
    liststest::FillCallStore(ids);
    RecordingMain& m = SignedInMain();
    m.ShowScene(SCENE_PHONE);
    const PhoneListPages lists = WiredPhoneLists();
    ASSERT_NE(lists.results, nullptr);
    ASSERT_NE(lists.recent, nullptr);
    ASSERT_NE(lists.contacts, nullptr);
    EXPECT_EQ(lists.results->GetParent()->m_hWnd, gSNPhone->m_hWnd);
    EXPECT_FALSE(Shown(lists.results) || Shown(lists.recent) || Shown(lists.contacts));

    TypeKeys("139");
    EXPECT_EQ(gSNPhone->ListShown(), 2);
    EXPECT_TRUE(Visible(lists.results));
    EXPECT_EQ(Names(lists.results->Rows().ReadAll()), (std::vector<std::string>{"李四"}));
    RECT pad, list;
    gSNPhone->GetWindowRect(&pad);
    lists.results->List().GetWindowRect(&list);
    EXPECT_GT(list.bottom - list.top, 0);
    EXPECT_GE(list.top, pad.top + gSkin[kSkin_snphone_call].rect.bottom); // the keys and the call button stay free
    EXPECT_TRUE(gSNPhone->KeysShown());
    TypeKeys("9");
    EXPECT_EQ(lists.results->Rows().Count(), 0);
    PhoneCommand(SNPhone::kIdDelete, BN_DOUBLECLICKED); // a double click empties the box
    EXPECT_EQ(gSNPhone->ListShown(), -1);
    EXPECT_FALSE(Shown(lists.results));

    PhoneCommand(SNPhone::kIdLayout);
    EXPECT_TRUE(Visible(lists.recent));
    EXPECT_TRUE(Visible(lists.contacts));
    RECT recentRect, bookRect;
    lists.recent->GetWindowRect(&recentRect);
    lists.contacts->GetWindowRect(&bookRect);
    EXPECT_LE(recentRect.bottom, bookRect.top); // the recent calls over the address book
    ASSERT_EQ(lists.recent->RowCount(), 3);
    ClickRow(*lists.recent, lists.recent->List(), WM_LBUTTONDOWN, 2, 80, 20); // the text: the number box only
    EXPECT_EQ(gSNPhone->NumberText(), lists.recent->Rows()[2].number);
    EXPECT_TRUE(calls.empty());

    EXPECT_EQ(lists.contacts->RowCount(), 4);
    const std::vector<std::string> book = Names(lists.contacts->Rows());
    const size_t wang = static_cast<size_t>(std::find(book.begin(), book.end(), "王五") - book.begin());
    ASSERT_LT(wang, book.size());
    ClickRow(*lists.contacts, lists.contacts->List(), WM_LBUTTONDBLCLK, static_cast<int>(wang), 80, 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"0201234567"}));
    EXPECT_EQ(gSNPhone->CurrentCall().nickname, "王五");
    EXPECT_FALSE(Shown(lists.contacts)); // the call-state panel took the place
    EndCall();
}

// The history page calls a row again through the dial pad, and a callback
// row through the callback page with its keypad hidden.
TEST_F(PhoneWiringGui, HistoryRowsCallThroughTheDialPadOrTheCallbackPage)
{
    liststest::FillCallStore(ids);
    RecordingMain& m = SignedInMain();
    gValue.mMobile.Set("13512345678");
    m.ShowScene(SCENE_HISTORY);
    auto* history = dynamic_cast<SNHistory*>(m.Scene(SCENE_HISTORY));
    ASSERT_NE(history, nullptr);
    history->Refresh();
    // Rows newest first: 0 赵六 13800000001 direct, 3 李四 13900000002 callback.
    ClickRow(*history, history->List(), WM_LBUTTONDOWN, 0, 260, 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"13800000001"}));
    EXPECT_EQ(gSNPhone->NumberText(), "13800000001");
    EXPECT_EQ(gSNPhone->CurrentCall().nickname, "赵六");
    EXPECT_TRUE(Visible(gSNPhone));
    EndCall();

    m.ShowScene(SCENE_HISTORY);
    history->Refresh();
    ClickRow(*history, history->List(), WM_LBUTTONDOWN, 4, 260, 20);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(Visible(gSNRecall));
    EXPECT_EQ(gSNRecall->mKeypadHidden, 1);
    EXPECT_FALSE(gSNRecall->KeysShown());
    EXPECT_EQ(gSNRecall->NumberBox().GetWindowText(), "13900000002");
    EXPECT_EQ(gValue.mCallee, "13900000002");
}

// The contacts page calls a contact and a family number through the dial
// pad's phone, and a callback through the callback page.
TEST_F(PhoneWiringGui, ContactsCallThroughTheDialPadsPhone)
{
    liststest::FillCallStore(ids);
    RecordingMain& m = SignedInMain();
    gValue.mMobile.Set("13512345678");
    m.ShowScene(SCENE_CONTACT);
    std::vector<TContact> zhang;
    zqcontact_query("SELECT * FROM Contact WHERE nickname = '张三'", zhang);
    ASSERT_EQ(zhang.size(), 1u);
    SNContact::CallContact(zhang[0], nullptr); // one number: no choice to make
    EXPECT_EQ(calls, (std::vector<std::string>{"13800000001"}));
    EXPECT_EQ(gSNPhone->CurrentCall().contactID, zhang[0].id);
    EXPECT_EQ(gSNPhone->CurrentCall().numberType, "mobile");
    EXPECT_TRUE(Visible(gSNPhone));
    EndCall();

    ASSERT_TRUE(ContactHooks::CallFamily());
    ContactHooks::CallFamily()(TFamily{7, "妈妈", "13700000007"});
    EXPECT_EQ(calls.back(), "13700000007");
    // The family row's own kind of id: contact 7 is another person.
    EXPECT_EQ(gSNPhone->CurrentCall().contactID, -7);
    EXPECT_EQ(gSNPhone->CurrentCall().nickname, "妈妈");
    EndCall();

    // The contacts page shows the callback page, then hands it the callee.
    m.ShowScene(SCENE_RECALL);
    ASSERT_TRUE(ContactHooks::StartRecall());
    gValue.mCallee = "13600000006";
    ContactHooks::StartRecall()("13600000006");
    EXPECT_EQ(gSNRecall->mKeypadHidden, 1);
    EXPECT_FALSE(gSNRecall->KeysShown());
    EXPECT_EQ(gSNRecall->NumberBox().GetWindowText(), "13600000006");
    EXPECT_EQ(calls.size(), 2u);
}

// What the sign-in flow asks of the dial pad and the callback page: the
// signed-in user's recent numbers, and the balance after a call goes to the
// main panel.
TEST_F(PhoneWiringGui, SignInRefreshFillsBothNumberBoxes)
{
    liststest::FillCallStore(ids);
    SignedInMain();
    ASSERT_TRUE(MainHooks().refreshDialPad);
    ASSERT_TRUE(MainHooks().loadRecallHistory);
    ASSERT_TRUE(MainHooks().setRecallKeypadHidden);
    MainHooks().refreshDialPad();
    MainHooks().loadRecallHistory();
    EXPECT_EQ(gSNPhone->RecentNumbers().size(), 3u); // 13800000001, 13300000009, 13900000002
    EXPECT_EQ(gSNRecall->Entries().size(), 3u);
    gSNRecall->mKeypadHidden = 0;
    MainHooks().setRecallKeypadHidden();
    EXPECT_EQ(gSNRecall->mKeypadHidden, 1);
    EXPECT_EQ(Calling().mainPanel(), gSNMain->m_hWnd);
}

} // namespace
