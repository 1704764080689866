// The history page, the dial pad's lists and the settings page on a display
// (Xvfb in CI): the history page rendered from the skin over a small store,
// and the row clicks, context menu, search box and option switches driven
// through the windows' own messages.
#include "lists/CallStoreFixture.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/PopupMenu.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/zqskin.h"
#include "ui/main/contacts/ListHooks.h"
#include "ui/main/contacts/SNHistory.h"
#include "ui/main/calling/SNPhoneLists.h"
#include "ui/main/settings/SNSysSetting.h"
#include "ui/main/window/UIMain.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/ui/GtkHost.h"
#include "platform/ui/UiThread.h"
#include "tests/TimeScale.h"

using namespace platform::ui;
using namespace liststest;

namespace {

bool PumpUntil(const std::function<bool()>& pred, int boundMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::milliseconds(boundMs));
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!gtk_main_iteration_do(FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// The main window as the pages see it: records the pages they ask for.
struct RecordingMain : UIMain {
    std::vector<int> scenes;
    void ShowScene(int id) override { scenes.push_back(id); }
};

// A plain window the size of a page that holds the page under test.
class Host : public UIDialog {
public:
    Host() : UIDialog(kDialogPopupTemplate)
    {
        m_nWidth = 320;
        m_nHeight = 462;
    }
};

// What the lists handed on.
struct HookLog {
    std::vector<std::string> dialText;
    std::vector<std::string> historyCalls;          // numbers
    std::string lastDuration;                       // of the last history call
    std::vector<std::pair<std::string, int>> contactCalls; // (nickname, index)
    int keypadHidden = 0;
    std::vector<std::string> recalls;
    std::vector<int> added, edited; // history row ids
};

class ListsGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TARVO_SHARED_DIR", TARVO_SOURCE_ROOT "/res/skin", 1);
        s_ok = GtkInit() == 0;
        if (s_ok)
            zqskin_load_file(TARVO_SOURCE_ROOT "/res/skin/config_tarvo.xml");
    }
    void SetUp() override
    {
        if (!s_ok)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        ASSERT_EQ(UiThreadStart(), 0);
        ASSERT_TRUE(m_store.Open());
        FillCallStore(m_ids);
        ListHooks& h = gListHooks();
        h.setDialText = [this](const std::string& n) { m_log.dialText.push_back(n); };
        h.callHistory = [this](const THistory& r) {
            m_log.historyCalls.push_back(r.number);
            m_log.lastDuration = r.duration;
        };
        h.callContact = [this](const TContact& c, int i) { m_log.contactCalls.emplace_back(c.nickname, i); };
        h.hideRecallKeypad = [this] { ++m_log.keypadHidden; };
        h.recallNumber = [this](const std::string& n) {
            EXPECT_EQ(m_main.scenes.back(), SCENE_RECALL);
            m_log.recalls.push_back(n);
        };
        h.addContactFromHistory = [this](const THistory& r) { m_log.added.push_back(r.id); };
        h.editContactFromHistory = [this](const THistory& r) { m_log.edited.push_back(r.id); };
        ASSERT_TRUE(m_host.Create(kDialogPopupTemplate, nullptr));
        m_host.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (!s_ok)
            return;
        gListHooks() = ListHooks{};
        SetMenuChooserForTesting(nullptr);
        SetBrowseFolderHook(nullptr);
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
        UiThreadStop();
    }

    // A click the list forwards: on row `row` at the row-relative point.
    static void ClickRow(CWnd& page, UIList& list, UINT message, int row, int x, int y)
    {
        list.m_nHoverIndex = row;
        page.SendMessage(message, list.GetDlgCtrlID(), MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
    }

    static int DarkPixels(const platform::Bitmap& b, const RECT& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = b.GetPixel(x, y);
                n += GetRValue(c) < 140 && GetGValue(c) < 140 && GetBValue(c) < 140;
            }
        return n;
    }

    static inline bool s_ok = false;
    RecordingMain m_main;
    CallStoreFolder m_store;
    std::vector<int> m_ids;
    HookLog m_log;
    Host m_host;
};

TEST_F(ListsGui, HistoryPageRendersItsRowsFromTheSkin)
{
    SNHistory page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.MoveWindow(RECT{0, 0, 320, 462});
    page.ShowWindow(SW_SHOW);
    ASSERT_EQ(page.List().m_nCount, 6); // shown: reloaded
    ASSERT_EQ(page.List().m_nSelected, -1);

    PumpFor(50);
    platform::Bitmap shot(320, 462);
    ASSERT_TRUE(RenderWindow(m_host.m_hWnd, shot));
    shot.SavePng(TARVO_BINARY_ROOT "/history-page.png");

    const RECT list = gSkin[kSkin_snhistory_historylist].rect;
    auto row = [&](int i) { return list.top + 46 * i; };
    // Row 0 (赵六, a direct call): its bottom line, its name, its duration and its call icon.
    EXPECT_EQ(shot.GetPixel(120, row(1) - 1), 0xD2CEC2u);
    EXPECT_EQ(shot.GetPixel(120, row(0) + 2), 0xFFFFFFu);
    EXPECT_GT(DarkPixels(shot, RECT{50, row(0) + 6, 168, row(0) + 24}), 5) << "name";
    EXPECT_GT(DarkPixels(shot, RECT{168, row(0) + 26, 236, row(0) + 40}), 5) << "duration";
    // Row 1 is a refused callback request: a number, no duration.
    EXPECT_GT(DarkPixels(shot, RECT{50, row(1) + 26, 168, row(1) + 40}), 5) << "number";
    EXPECT_EQ(DarkPixels(shot, RECT{168, row(1) + 26, 236, row(1) + 40}), 0) << "no duration for a callback";
    int icon = 0;
    for (int y = row(0) + 10; y < row(0) + 42; ++y)
        for (int x = 255; x < 287; ++x)
            icon += shot.GetPixel(x, y) != 0xFFFFFFu;
    EXPECT_GT(icon, 20) << "call icon";

    // Every record deleted: the empty list says so in the middle.
    ASSERT_EQ(HistoryRecords::DeleteAll(), 0);
    page.Refresh();
    PumpFor(50);
    ASSERT_TRUE(RenderWindow(m_host.m_hWnd, shot));
    const int midY = (list.top + list.bottom) / 2;
    EXPECT_GT(DarkPixels(shot, RECT{80, midY - 10, 240, midY + 10}), 10) << "empty-list text";
    EXPECT_EQ(DarkPixels(shot, RECT{50, row(0) + 6, 168, row(0) + 24}), 0);
}

TEST_F(ListsGui, AHistoryRowCutsALongNameBeforeTheDate)
{
    // Two rows of the same moment: a name far too long for its column, and
    // a short one. Right of where the date begins (and a little before it)
    // the long name's row must show the date alone, as the short one's does:
    // the name's "…" is never drawn under the date.
    ASSERT_EQ(HistoryRecords::DeleteAll(), 0);
    std::vector<int> ids;
    for (const char* name : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Li"}) {
        ASSERT_EQ(zqcontact_insert(Contact(name, "13500000001", "")), 0);
        std::vector<TContact> newest;
        zqcontact_query(contact_sql::kNewestContact, newest);
        ASSERT_EQ(newest.size(), 1u);
        ids.push_back(newest.front().id);
    }
    ASSERT_EQ(AddHistory(ids[1], "13500000001", "00:01:00", "12/16 08:20:49"), 0);
    ASSERT_EQ(AddHistory(ids[0], "13500000001", "00:01:00", "12/16 08:20:49"), 0); // newest: row 0

    SNHistory page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.MoveWindow(RECT{0, 0, 320, 462});
    page.ShowWindow(SW_SHOW);
    ASSERT_EQ(page.List().m_nCount, 2);
    PumpFor(50);
    platform::Bitmap shot(320, 462);
    ASSERT_TRUE(RenderWindow(m_host.m_hWnd, shot));
    shot.SavePng(TARVO_BINARY_ROOT "/history-long-name.png");

    const int top = gSkin[kSkin_snhistory_historylist].rect.top;
    const int longRow = top, shortRow = top + 46;
    auto dark = [&](int x, int y) {
        const COLORREF c = shot.GetPixel(x, y);
        return GetRValue(c) < 200 && GetGValue(c) < 200 && GetBValue(c) < 200;
    };
    // Where the date begins: its leftmost column in the short name's row.
    int dateLeft = 240;
    for (int x = 100; x < 240; ++x)
        for (int y = 6; y < 24; ++y)
            if (dark(x, shortRow + y))
                dateLeft = std::min(dateLeft, x);
    ASSERT_LT(dateLeft, 200) << "the date is drawn";
    ASSERT_GT(DarkPixels(shot, RECT{50, longRow + 6, dateLeft - 20, longRow + 24}), 20) << "the long name is drawn";
    int strange = 0;
    for (int x = dateLeft - 3; x < 240; ++x)
        for (int y = 6; y < 24; ++y)
            strange += dark(x, longRow + y) != dark(x, shortRow + y);
    EXPECT_EQ(strange, 0) << "the long name runs into the date (see history-long-name.png)";
}

TEST_F(ListsGui, HistoryRowClicksCallAgainOrOpenTheContactForm)
{
    SNHistory page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.ShowWindow(SW_SHOW);
    UIList& list = page.List();
    // Rows: 0 id 6 赵六 direct, 1 id 5 unknown callback "0", 2 id 4 张三 direct, 3 id 3 李四 callback "1".
    ClickRow(page, list, WM_LBUTTONDOWN, 0, 260, 20); // action area of a direct call
    EXPECT_EQ(m_log.historyCalls, (std::vector<std::string>{"13800000001"}));
    ClickRow(page, list, WM_LBUTTONDOWN, 3, 260, 20); // action area of a callback row
    EXPECT_EQ(m_log.historyCalls.size(), 1u);
    EXPECT_EQ(m_log.recalls, (std::vector<std::string>{"13900000002"}));
    EXPECT_EQ(m_log.keypadHidden, 1);
    ClickRow(page, list, WM_LBUTTONDBLCLK, 3, 100, 20); // a double click on a callback row dials directly
    EXPECT_EQ(m_log.historyCalls.back(), "13900000002");
    EXPECT_EQ(m_log.lastDuration, "00:00:00"); // not stored as another callback
    ClickRow(page, list, WM_LBUTTONDOWN, 2, 120, 20); // the text: nothing
    EXPECT_EQ(m_log.historyCalls.size(), 2u);

    ClickRow(page, list, WM_LBUTTONDOWN, 1, 12, 10); // status mark, no contact: a new contact
    ClickRow(page, list, WM_LBUTTONDOWN, 2, 12, 10); // status mark of a contact's row: edit it
    EXPECT_EQ(m_log.added, (std::vector<int>{5}));
    EXPECT_EQ(m_log.edited, (std::vector<int>{4}));

    ClickRow(page, list, WM_LBUTTONDOWN, 6, 260, 20); // below the last row: nothing
    ClickRow(page, list, WM_LBUTTONDOWN, -1, 260, 20);
    EXPECT_EQ(m_log.historyCalls.size(), 2u);
    EXPECT_EQ(m_log.recalls.size(), 1u);
}

TEST_F(ListsGui, HistoryContextMenuOffersTheRightEntriesAndDeletes)
{
    SNHistory page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.ShowWindow(SW_SHOW);
    UIList& list = page.List();

    std::vector<UINT> offered;
    UINT pick = 0;
    SetMenuChooserForTesting([&](const PopupMenu& menu) {
        offered = menu.Commands();
        return pick;
    });
    ClickRow(page, list, WM_RBUTTONUP, 1, 100, 20); // no contact: "添加联系人"
    EXPECT_EQ(offered, (std::vector<UINT>{1, 2, 4, 5, 6}));
    ClickRow(page, list, WM_RBUTTONUP, 0, 100, 20); // a contact's row: "编辑联系人"
    EXPECT_EQ(offered, (std::vector<UINT>{1, 3, 4, 5, 6}));

    pick = SNHistory::kMenuCall;
    ClickRow(page, list, WM_RBUTTONUP, 1, 100, 20);
    EXPECT_EQ(m_log.historyCalls, (std::vector<std::string>{"13300000009"}));

    pick = SNHistory::kMenuDeleteRecord;
    ClickRow(page, list, WM_RBUTTONUP, 1, 100, 20);
    EXPECT_EQ(Ids(page.Records().Rows()), (std::vector<int>{6, 4, 3, 2, 1}));
    EXPECT_EQ(list.m_nCount, 5);

    pick = SNHistory::kMenuDeleteNumber; // every record of 13800000001, 赵六's and 张三's
    ClickRow(page, list, WM_RBUTTONUP, 0, 100, 20);
    EXPECT_EQ(Ids(page.Records().Rows()), (std::vector<int>{3, 2}));

    pick = SNHistory::kMenuDeleteAll;
    ClickRow(page, list, WM_RBUTTONUP, 0, 100, 20);
    EXPECT_EQ(list.m_nCount, 0);
}

// A family number's call names no contact: its row offers the family
// number's form while a family row holds the number, and nothing once none
// does; its status mark opens no contact's form, new or old.
TEST_F(ListsGui, AFamilyCallsRowOffersItsFamilyNumberAndNoContact)
{
    ASSERT_EQ(zqcontact_insert_family(TFamily {0, "妈妈", "13700000007"}), 0);
    ASSERT_EQ(AddHistory(FamilyCallId(1), "13700000007", "00:00:05"), 0); // newest: row 0
    SNHistory page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.ShowWindow(SW_SHOW);
    UIList& list = page.List();
    std::vector<UINT> offered;
    SetMenuChooserForTesting([&](const PopupMenu& menu) {
        offered = menu.Commands();
        return 0u;
    });
    ClickRow(page, list, WM_RBUTTONUP, 0, 100, 20);
    EXPECT_EQ(offered, (std::vector<UINT>{1, SNHistory::kMenuEditFamily, 4, 5, 6}));
    ASSERT_EQ(zqcontact_clear_family(), 0);
    ClickRow(page, list, WM_RBUTTONUP, 0, 100, 20);
    EXPECT_EQ(offered, (std::vector<UINT>{1, 4, 5, 6}));
    ClickRow(page, list, WM_LBUTTONDOWN, 0, 12, 10); // status mark
    EXPECT_TRUE(m_log.added.empty());
    EXPECT_TRUE(m_log.edited.empty());
}

TEST_F(ListsGui, HistorySearchBoxNarrowsAndTheClearButtonEmptiesIt)
{
    SNHistory page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.ShowWindow(SW_SHOW);
    page.SearchBox().SetWindowText("133");
    ASSERT_TRUE(PumpUntil([&] { return page.List().m_nCount == 2; }));
    EXPECT_EQ(Ids(page.Records().Rows()), (std::vector<int>{5, 2}));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(SNHistory::kIdClear, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return page.List().m_nCount == 6; }));
    EXPECT_EQ(page.SearchBox().GetWindowText(), "");
}

TEST_F(ListsGui, DialResultsFillTheNumberAndTheCallIconDials)
{
    SNPhoneResult results;
    ASSERT_TRUE(results.CreateIn(&m_host));
    results.ShowWindow(SW_SHOW);
    EXPECT_EQ(results.RowCount(), 0); // showing does not search
    results.Search("13");
    ASSERT_EQ(Names(results.Rows().ReadAll()), (std::vector<std::string>{"张三", "李四"}));
    UIList& list = results.List();
    ClickRow(results, list, WM_LBUTTONDOWN, 1, 80, 20); // the name: the number box only
    EXPECT_EQ(m_log.dialText, (std::vector<std::string>{"13900000002"}));
    EXPECT_TRUE(m_log.contactCalls.empty());
    ClickRow(results, list, WM_LBUTTONDOWN, 0, 260, 20); // the call icon
    ClickRow(results, list, WM_LBUTTONDBLCLK, 1, 80, 20);
    EXPECT_EQ(m_log.contactCalls, (std::vector<std::pair<std::string, int>>{{"张三", 1}, {"李四", 1}}));

    results.Search("234"); // only a fixed number: dialled with index 2
    ClickRow(results, list, WM_LBUTTONDOWN, 0, 260, 20);
    EXPECT_EQ(m_log.dialText.back(), "0201234567");
    EXPECT_EQ(m_log.contactCalls.back(), (std::pair<std::string, int>{"王五", 2}));

    // The list sits where the skin puts it after the page is sized.
    results.MoveWindow(gSkin[kSkin_snphoneresult].rect);
    RECT rc;
    list.GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), gSkin[kSkin_snphoneresult_mlstResult].Higth);
}

TEST_F(ListsGui, RecentCallsShowTheThreeNewestAndRecallCallbackRows)
{
    SNPhoneHistory recent;
    ASSERT_TRUE(recent.CreateIn(&m_host));
    recent.ShowWindow(SW_SHOW);
    ASSERT_EQ(Ids(recent.Rows()), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(recent.RowCount(), 3);
    UIList& list = recent.List();
    ClickRow(recent, list, WM_LBUTTONDOWN, 1, 260, 20); // a refused callback: a new callback request
    EXPECT_EQ(m_log.recalls, (std::vector<std::string>{"13300000009"}));
    EXPECT_EQ(m_log.dialText, (std::vector<std::string>{"13300000009"}));
    EXPECT_TRUE(m_log.historyCalls.empty());
    ClickRow(recent, list, WM_LBUTTONDOWN, 0, 260, 20);
    EXPECT_EQ(m_log.historyCalls, (std::vector<std::string>{"13800000001"}));

    SNPhoneContact book;
    ASSERT_TRUE(book.CreateIn(&m_host));
    book.ShowWindow(SW_SHOW);
    EXPECT_EQ(Names(book.Rows()), (std::vector<std::string>{"李四", "王五", "张三", "赵六"}));
    ClickRow(book, book.List(), WM_LBUTTONDBLCLK, 1, 30, 20);
    EXPECT_EQ(m_log.contactCalls.back(), (std::pair<std::string, int>{"王五", 2}));

    ASSERT_EQ(HistoryRecords::DeleteAll(), 0);
    recent.ShowWindow(SW_HIDE);
    recent.ShowWindow(SW_SHOW);
    EXPECT_EQ(recent.RowCount(), 0);
}

TEST_F(ListsGui, SettingsSwitchFlipsOnlyOnItsIconAndTheFolderRowPicks)
{
    tarvo_test::TempDir dir;
    zqperson_init(dir.File("person.ini").c_str());
    SNSysSetting page;
    ASSERT_TRUE(page.Create(kDialogChildTemplate, &m_host));
    page.MoveWindow(RECT{0, 0, 320, 462});
    page.ShowWindow(SW_SHOW);
    EXPECT_FALSE(page.RowShowsOn(kOptionMsgQuit));
    EXPECT_EQ(page.Row(kOptionRecordPath).text, "录音文件路径 ");

    UIList& list = page.List();
    ClickRow(page, list, WM_LBUTTONDOWN, kOptionMsgQuit, 100, 20); // the row text
    std::string value;
    zqperson_read("msgquit", value);
    EXPECT_EQ(value, "");
    ClickRow(page, list, WM_LBUTTONDOWN, kOptionMsgQuit, SNSysSetting::kIconX + 2, SNSysSetting::kIconY + 2);
    zqperson_read("msgquit", value);
    EXPECT_EQ(value, "true");
    EXPECT_TRUE(page.RowShowsOn(kOptionMsgQuit));

    // On screen the switched row's icon differs from its neighbour's, and row texts are drawn.
    PumpFor(50);
    platform::Bitmap shot(320, 462);
    ASSERT_TRUE(RenderWindow(m_host.m_hWnd, shot));
    shot.SavePng(TARVO_BINARY_ROOT "/settings-page.png");
    auto iconAt = [&](int row) {
        std::vector<COLORREF> px;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 30; ++x)
                px.push_back(shot.GetPixel(SNSysSetting::kIconX + 2 + x, 33 + 44 * row + SNSysSetting::kIconY + 2 + y));
        return px;
    };
    EXPECT_NE(iconAt(kOptionMsgQuit), iconAt(kOptionShowInfo));
    EXPECT_EQ(iconAt(kOptionShowInfo), iconAt(kOptionAutoRecord));
    EXPECT_GT(DarkPixels(shot, RECT{17, 33 + 16, 217, 33 + 34}), 5);

    // Values written elsewhere show on the next showing.
    zqperson_write("autologin", "true");
    page.ShowWindow(SW_HIDE);
    page.ShowWindow(SW_SHOW);
    EXPECT_TRUE(page.RowShowsOn(kOptionAutoLogin));

    static std::string s_choice;
    SetBrowseFolderHook([](uintptr_t, const std::string&, const std::string&) { return s_choice; });
    s_choice = "/data/rec";
    ClickRow(page, list, WM_LBUTTONDOWN, kOptionRecordPath, SNSysSetting::kIconX + 2, SNSysSetting::kIconY + 2);
    EXPECT_EQ(page.Row(kOptionRecordPath).text, "录音文件路径 /data/rec");
    s_choice.clear(); // cancelled
    ClickRow(page, list, WM_LBUTTONDOWN, kOptionRecordPath, SNSysSetting::kIconX + 2, SNSysSetting::kIconY + 2);
    zqperson_read("recordpath", value);
    EXPECT_EQ(value, "/data/rec");

    page.SendMessage(WM_COMMAND, MAKEWPARAM(SNSysSetting::kIdBack, BN_CLICKED), 0);
    EXPECT_EQ(m_main.scenes, (std::vector<int>{SCENE_ACCOUNTCENTER}));
    zqperson_init(nullptr);
}

} // namespace
