// The contacts page, the contact editor and the family-number form as a
// user drives them, on a real display (Xvfb) inside a main window that
// records which page it is asked to show: the lists and the search, the row
// icons and menus, saving and refusing forms, and the family-number tasks
// answered by the operator double.
#include "app/ZQValue.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Screen.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "service/TaskSession.h"
#include "tests/OperatorDouble.h"
#include "tests/service/ServiceTestEnv.h"
#include "tests/ui/framework/gui/GuiFixture.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/framework/zqskin.h"
#include "ui/host/DesktopOpen.h"
#include "ui/main/contacts/ContactHooks.h"
#include "ui/main/contacts/ContactRules.h"
#include "ui/main/contacts/SNContact.h"
#include "ui/main/contacts/SNInsert.h"
#include "ui/main/contacts/SNInsertFn.h"
#include "ui/main/window/UIMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>

using namespace platform::ui;

namespace {

// A main window that holds only the three pages and records what it is asked to show.
class RecordingMain : public UIMain {
public:
    RecordingMain()
    {
        m_nWidth = 320;
        m_nHeight = 676;
    }
    // Every scene id asked for, in order, including ids with no page here; ShownLast reads its end
    // and tests compare its size to tell whether a form stayed.
    std::vector<int> shown;
    // Raw pointers to the pages the scene table owns after AddScene; they stay valid while the
    // window lives.
    SNContact* contact = nullptr;
    SNInsert* insert = nullptr;
    SNInsertFn* insertFn = nullptr;

    // Records the id, hides every page but the asked one and shows that one when it has a page; an
    // id with no page here, such as SCENE_RECALL or SCENE_HISTORY, is recorded and leaves all
    // three pages hidden.
    void ShowScene(int id) override
    {
        shown.push_back(id);
        for (auto [sid, page] : m_scenes)
            if (sid != id)
                page->ShowWindow(SW_HIDE);
        if (CWnd* page = Scene(id))
            page->ShowWindow(SW_SHOW);
    }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();  // the window only, not the real start-up
        // Each pointer is taken before its unique_ptr is moved into the scene table, and each page
        // is created as a child of this window before AddScene.
        auto c = std::make_unique<SNContact>();
        auto i = std::make_unique<SNInsert>();
        auto f = std::make_unique<SNInsertFn>();
        contact = c.get();
        insert = i.get();
        insertFn = f.get();
        c->Create(kDialogChildTemplate, this);
        i->Create(kDialogChildTemplate, this);
        f->Create(kDialogChildTemplate, this);
        AddScene(SCENE_CONTACT, std::move(c));
        AddScene(SCENE_INSERT, std::move(i));
        AddScene(SCENE_INSERTFN, std::move(f));
        return 1;
    }
};

// One message box as a page raised it; SetUp's answer function declines a mode-4 box with IDNO
// when no answer is queued and gives any other mode IDOK.
struct Box {
    int mode;
    std::string text;
};

// Started on first use by StartDouble, kept for the rest of the suite and deleted in
// TearDownTestSuite; tests that never call StartDouble run without it.
tarvo_test::OperatorDouble* gDouble = nullptr;

class ContactPagesGui : public servicetest::ServiceTest {
protected:
    static void SetUpTestSuite()
    {
        // GtkInit returning 0 marks a usable display; the skin is loaded once, only then, and
        // SetUp skips each test without it.
        s_display = GtkInit() == 0;
        if (s_display)
            zqskin_load_file(TARVO_SOURCE_ROOT "/res/skin/config_tarvo.xml");
    }
    static void TearDownTestSuite()
    {
        delete gDouble;
        gDouble = nullptr;
    }
    void SetUp() override
    {
        if (!s_display)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        ServiceTest::SetUp();
        ASSERT_EQ(UiThreadStart(), 0);
        // A fresh store in the fixture's directory with four contacts: one with only a mobile, one
        // with only a fixed number, one with both, and a Latin name for the letter search.
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
        Add("张三", "13800000011", "");
        Add("张思", "", "01087654321");
        Add("李四", "13900000012", "13812340000");
        Add("Kate", "18600000000", "");
        // Defaults: no bound mobile, 10 credits, a local web address with nothing listening, and
        // the "normal" login state that StartDouble raises to "loginOK".
        gValue.mMobile.Set({});
        gValue.mCredits.Set(10);
        gValue.mOfficialWeb = "http://127.0.0.1:9";
        gValue.mLoginState = "normal";
        // Queued answers are used first, in order; with none left a mode-4 box gets IDNO and any
        // other box IDOK.
        UIMsgbox::TestAnswer() = [this](int mode, const std::string& text) {
            boxes.push_back({mode, text});
            if (answers.empty())
                return mode == 4 ? IDNO : IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        // The hooks record what they are given instead of calling; ChooseNumber answers with
        // choice, so a test picks a row's number by setting it before the click.
        ContactHooks::CallContact() = [this](const TContact& c, int index) { calls.emplace_back(c.nickname, index); };
        ContactHooks::CallFamily() = [this](const TFamily& f) { familyCalls.push_back(f.phonenumber); };
        ContactHooks::StartRecall() = [this](const std::string& callee) { recalls.push_back(callee); };
        ContactHooks::ChooseNumber() = [this](const std::string&, const std::string&) { return choice; };
        // Opening a URL records it and reports 0, so tests check the address instead of a browser.
        SetDesktopOpenForTesting([this](const std::string& url) {
            opened.push_back(url);
            return 0;
        });
        // The contacts scene is asked for here, so shown starts with SCENE_CONTACT.
        m_main = std::make_unique<RecordingMain>();
        ASSERT_TRUE(m_main->Create(kDialogPopupTemplate, nullptr));
        page = m_main->contact;
        m_main->ShowScene(SCENE_CONTACT);
    }
    void TearDown() override
    {
        // Without a display SetUp skipped before ServiceTest::SetUp, so nothing is torn down.
        if (!s_display)
            return;
        // The window and its pages go first, before the hooks, the store and the UI thread they
        // use are reset or closed.
        m_main.reset();
        ContactHooks::CallContact() = nullptr;
        ContactHooks::CallFamily() = nullptr;
        ContactHooks::StartRecall() = nullptr;
        ContactHooks::ChooseNumber() = nullptr;
        SetDesktopOpenForTesting(nullptr);
        UIMsgbox::TestAnswer() = nullptr;
        SetMenuChooserForTesting(nullptr);
        zqcontact_close();
        UiThreadStop();
        ServiceTest::TearDown();
    }
    static void Add(const char* name, const char* mobile, const char* fix)
    {
        TContact c;
        c.nickname = name;
        c.mobile = mobile;
        c.fixphone = fix;
        ASSERT_EQ(zqcontact_insert(c), 0);
    }
    // Reads the store directly, all contacts by default or the rows of the given SQL, to check
    // what a form wrote apart from what the page lists.
    static std::vector<TContact> Stored(const std::string& sql = contact_sql::kAllContacts)
    {
        std::vector<TContact> list;
        zqcontact_query(sql, list);
        return list;
    }
    static std::vector<TFamily> StoredFamily()
    {
        std::vector<TFamily> list;
        zqcontact_query(contact_sql::kAllFamily, list);
        return list;
    }
    // The named contact's index in the page's loaded list, or -1 when absent; tests also pass -1
    // on purpose as a row the list lacks.
    int RowOf(const std::string& name) const
    {
        for (size_t i = 0; i < page->Contacts().size(); ++i)
            if (page->Contacts()[i].nickname == name)
                return static_cast<int>(i);
        return -1;
    }
    // A click the contact list forwards: the row under the mouse and the row-relative point.
    void ClickRow(UINT message, UINT listId, int row, int x, int y)
    {
        // The hover index is set as a mouse move over that row would leave it; the point is cut to
        // 16 bits per coordinate to fit MAKELPARAM.
        UIListCtrl& list = listId == SNContact::kIdList ? page->ContactList() : page->FamilyList();
        list.m_nHoverIndex = row;
        page->SendMessage(message, listId, MAKELPARAM(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)));
    }
    void Press(CWnd* wnd, UINT id) { wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Reset on each call, even when the double already ran, and gValue pointed at its servers and
    // account.
    bool StartDouble()
    {
        if (!gDouble) {
            gDouble = new tarvo_test::OperatorDouble;
            if (!gDouble->Start()) {
                delete gDouble;
                gDouble = nullptr;
                return false;
            }
        }
        gDouble->Control("POST", "/reset");
        const Json::Value& s = gDouble->State();
        gValue.mAgwHttp = gDouble->Url("api_http");
        gValue.mAgwHttps = gDouble->Url("api_https");
        gValue.mBrandId = s["brand"].asString();
        gValue.mUid.Set(s["account"]["uid"].asString());
        gValue.mPasswordMd5 = s["account"]["password_md5"].asString();
        // The family form hears the answers of a signed-in session only.
        gValue.mLoginState = "loginOK";
        return true;
    }
    // False before any scene was asked for.
    bool ShownLast(int id) const { return !m_main->shown.empty() && m_main->shown.back() == id; }

    static inline bool s_display = false;
    std::unique_ptr<RecordingMain> m_main;
    SNContact* page = nullptr;
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::vector<std::pair<std::string, int>> calls;
    std::vector<std::string> familyCalls, recalls, opened;
    // IDCANCEL by default: the number chooser is closed and nothing is called.
    int choice = IDCANCEL;
};

TEST_F(ContactPagesGui, ThePageOnTheScreenShowsTheRowsAndTheLetterColumn)
{
    // The window sits at (40, 40), so the page's screen rectangle is that offset plus the skin
    // group's position and size, which GrabScreen captures.
    const int x = 40, y = 40;
    m_main->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_main->ShowWindow(SW_SHOW);
    const TSkinElement& group = gSkin[kSkin_sncontact];
    RECT list;
    page->ContactList().GetWindowRect(&list);
    const RECT pageRc{x + group.X, y + group.Y, x + group.X + group.Width, y + group.Y + group.Higth};
    platform::Bitmap shot(group.Width, group.Higth);
    // The first row's name is dark ink on the white row, left of the icons.
    auto inked = [&] {
        if (!GrabScreen(pageRc, shot))
            return false;
        int ink = 0;
        const int top = list.top - pageRc.top;
        // Pixels with red under 120 count as ink, in a band 52 to 119 px across and 8 to 21 px
        // below the list's top; more than 10 means the row is drawn.
        for (int px = 52; px < 120; ++px)
            for (int py = top + 8; py < top + 22; ++py)
                ink += GetRValue(shot.GetPixel(px, py)) < 120;
        return ink > 10;
    };
    // Waits for the first drawn frame, then 200 ms more so the saved grab shows the settled page.
    ASSERT_TRUE(guitest::PumpUntil(inked));
    guitest::PumpFor(200);
    ASSERT_TRUE(GrabScreen(pageRc, shot));
    shot.SavePng(TARVO_BINARY_ROOT "/contacts-page.png");
    // A second copy goes to the path in TARVO_CONTACTS_PAGE_PNG when that variable is set.
    if (const char* out = std::getenv("TARVO_CONTACTS_PAGE_PNG"))
        shot.SavePng(out);

    // One row per stored contact.
    EXPECT_EQ(page->ContactList().m_nCount, static_cast<int>(Stored().size()));
    // Letter buttons: their grey fill at the column's edge, a letter's ink inside.
    const RECT a = LetterButtonRect(1);
    EXPECT_EQ(shot.GetPixel(a.left + 1, a.top + 1), static_cast<COLORREF>(0xE8E8E8));
    const RECT m = LetterButtonRect(13);
    EXPECT_EQ(shot.GetPixel(m.left + 1, m.bottom - 2), static_cast<COLORREF>(0xE8E8E8));
    // Rows are white with the bottom line between them.
    const int top = list.top - pageRc.top;
    EXPECT_EQ(shot.GetPixel(150, top + 3), static_cast<COLORREF>(0xFFFFFF));
    EXPECT_EQ(shot.GetPixel(150, top + 45), static_cast<COLORREF>(0xD2CEC2));
    // Below the last row the list stays white: no "not found" text shows through.
    int inkBelow = 0;
    const int rows = page->ContactList().m_nCount;
    // Rows are 46 px high, as the line at top + 45 shows; the scan starts 4 px under the last row,
    // stops 4 px above the list's bottom and spans x 20 to 269.
    for (int py = top + rows * 46 + 4; py < list.bottom - pageRc.top - 4; ++py)
        for (int px = 20; px < 270; ++px)
            inkBelow += shot.GetPixel(px, py) != 0xFFFFFF;
    EXPECT_EQ(inkBelow, 0);

    // The family tab without family numbers: the tariff texts in the family area.
    Press(page, SNContact::kIdTabFamily);
    RECT family;
    page->FamilyList().GetWindowRect(&family);
    const int ftop = family.top - pageRc.top;
    // Done when the second contact row's head is gone from under the family
    // area and the first text line has ink.
    const COLORREF head = shot.GetPixel(28, top + 46 + 25);
    auto tariffs = [&] {
        if (!GrabScreen(pageRc, shot) || shot.GetPixel(28, top + 46 + 25) == head)
            return false;
        int ink = 0;
        for (int px = 10; px < 276; ++px)
            for (int py = ftop + 10; py < ftop + 28; ++py)
                ink += GetRValue(shot.GetPixel(px, py)) < 160;
        return ink > 20;
    };
    EXPECT_TRUE(guitest::PumpUntil(tariffs));
    EXPECT_TRUE(page->AddFamilyButton().GetStyle() & WS_VISIBLE);
    shot.SavePng(TARVO_BINARY_ROOT "/contacts-family-tab.png");
}

TEST_F(ContactPagesGui, SearchingByInitialsNumbersAndLettersNarrowsTheList)
{
    // A family number is stored first so the clear button can be seen bringing the family list
    // back.
    const int all = static_cast<int>(Stored().size());
    ASSERT_EQ(page->ContactList().m_nCount, all);
    TFamily f;
    f.nickname = "妈妈";
    f.phonenumber = "13900000002";
    zqcontact_insert_family(f);
    page->Refresh();
    EXPECT_EQ(page->FamilyList().m_nCount2, 1);

    page->SearchBox().SetWindowText("zs");
    EXPECT_EQ(page->ContactList().m_nCount, 2);
    EXPECT_EQ(page->FamilyList().m_nCount2, 0) << "a search empties the family list";
    EXPECT_EQ(page->ContactList().m_nSelected, -1);
    page->SearchBox().SetWindowText("138abc");
    EXPECT_EQ(page->ContactList().m_nCount, 2); // 张三's mobile, 李四's fixed number

    Press(page, SNContact::kIdClear);
    EXPECT_EQ(page->SearchBox().GetWindowText(), "");
    EXPECT_EQ(page->ContactList().m_nCount, all);
    EXPECT_EQ(page->FamilyList().m_nCount2, 1);

    // Letter button ids run from kIdLetterFirst for 'A'; K goes into the search box and narrows
    // the list to Kate.
    Press(page, SNContact::kIdLetterFirst + ('K' - 'A'));
    EXPECT_EQ(page->SearchBox().GetWindowText(), "K");
    ASSERT_EQ(page->Contacts().size(), 1u);
    EXPECT_EQ(page->Contacts()[0].nickname, "Kate");
    // LetterButton takes 1 to 26, so K is button 'K' - 'A' + 1 and is the single one checked.
    for (int i = 1; i <= 26; ++i)
        EXPECT_EQ(page->LetterButton(i).GetCheck(), i == 'K' - 'A' + 1 ? 1 : 0) << i;
    // Another letter unchecks K and lists the two contacts its search matches.
    Press(page, SNContact::kIdLetterFirst + ('Z' - 'A'));
    EXPECT_EQ(page->Contacts().size(), 2u);
    EXPECT_EQ(page->LetterButton('K' - 'A' + 1).GetCheck(), 0);
    // The trash button lists every contact again: no letter stays chosen.
    Press(page, SNContact::kIdClear);
    EXPECT_EQ(page->ContactList().m_nCount, all);
    for (int i = 1; i <= 26; ++i)
        EXPECT_EQ(page->LetterButton(i).GetCheck(), 0) << i;
}

TEST_F(ContactPagesGui, TabsSwapTheListsAndTheAddButtons)
{
    EXPECT_TRUE(page->ContactsTab());
    Press(page, SNContact::kIdTabFamily);
    EXPECT_FALSE(page->ContactsTab());
    EXPECT_FALSE(page->ContactList().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(page->FamilyList().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(page->AddFamilyButton().GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(page->AddButton().GetStyle() & WS_VISIBLE);
    EXPECT_EQ(page->TabFamily().GetCheck(), 1);
    EXPECT_EQ(page->TabAll().GetCheck(), 0);
    // The unchecked all-tab shows the skin's second callall image.
    EXPECT_EQ(page->TabAll().m_imgNormal, gSkin[kSkin_sncontact_UICfgsncontactcallall2].bgImage);
    Press(page, SNContact::kIdTabAll);
    EXPECT_TRUE(page->ContactsTab());
    EXPECT_TRUE(page->ContactList().GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(page->FamilyList().GetStyle() & WS_VISIBLE);
    EXPECT_EQ(page->TabAll().GetCheck(), 1);
}

TEST_F(ContactPagesGui, RowIconsCallCallBackAndEdit)
{
    // Call icon: one number is called at once; both numbers ask, a closed choice calls nothing.
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("张三"), 240, 20);
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("张思"), 240, 20);
    // With two numbers, choice decides: IDCANCEL calls nothing, IDSECONDCHOICE calls the second
    // number.
    choice = IDCANCEL;
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("李四"), 240, 20);
    choice = IDSECONDCHOICE;
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("李四"), 240, 20);
    // Index 1 is the mobile, index 2 the fixed number: 张三 has only a mobile, 张思 only a fixed
    // number, and 李四 is called once, by the second choice.
    const std::vector<std::pair<std::string, int>> want = {{"张三", 1}, {"张思", 2}, {"李四", 2}};
    EXPECT_EQ(calls, want);

    // A click beside the icons, or on a row the list does not have, does nothing.
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("张三"), 120, 20);
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, 99, 240, 20);
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, -1, 240, 20);
    EXPECT_EQ(calls.size(), 3u);

    // Callback icon: refused without a bound mobile, else the callback page calls back.
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("张三"), 200, 20);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "请先绑定手机号再回拨");
    EXPECT_TRUE(recalls.empty());
    gValue.mMobile.Set("13800000001");
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("张三"), 200, 20);
    // SCENE_RECALL has no page here, so the step shows only in shown and leaves the contact page
    // hidden.
    EXPECT_TRUE(ShownLast(SCENE_RECALL));
    // For a contact with two numbers the callback also goes through the chooser; closed, it adds
    // nothing, so recalls holds 张三's mobile alone.
    choice = IDCANCEL;
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("李四"), 200, 20);
    EXPECT_EQ(recalls, std::vector<std::string> {"13800000011"});

    // A double click calls back without looking at the bound mobile.
    m_main->ShowScene(SCENE_CONTACT);
    gValue.mMobile.Set({});
    // The double click starts a callback with the mobile cleared and raises no box.
    ClickRow(WM_LBUTTONDBLCLK, SNContact::kIdList, RowOf("张三"), 200, 20);
    EXPECT_EQ(recalls.size(), 2u);
    EXPECT_EQ(boxes.size(), 1u);

    // Head: the editor opens on the row.
    m_main->ShowScene(SCENE_CONTACT);
    // x 20 is the row's head; the editor opens in edit and fill mode with the row's fields, the
    // fixed-number field holding 李四's second number.
    ClickRow(WM_LBUTTONDOWN, SNContact::kIdList, RowOf("李四"), 20, 20);
    EXPECT_TRUE(ShownLast(SCENE_INSERT));
    EXPECT_EQ(m_main->insert->Mode(), SNInsert::kEdit | SNInsert::kFill);
    EXPECT_EQ(m_main->insert->Title(), "修改联系人");
    EXPECT_EQ(m_main->insert->Edit(SNInsert::kName).GetWindowText(), "李四");
    EXPECT_EQ(m_main->insert->Edit(SNInsert::kFixphone).GetWindowText(), "13812340000");
}

TEST_F(ContactPagesGui, TheMenuDeletesOnlyOrdinaryContactsAfterAYes)
{
    // Needs a built-in contact, user group "system", among the page's rows; the chooser records
    // the offered items and picks delete, which that contact's menu does not offer.
    const TContact* system = nullptr;
    for (const TContact& c : page->Contacts())
        if (c.usergroup == "system")
            system = &c;
    ASSERT_NE(system, nullptr);
    std::vector<std::string> offered;
    SetMenuChooserForTesting([&](const PopupMenu& menu) {
        offered.clear();
        for (const auto& item : menu.Items())
            offered.push_back(item.text);
        return menu.FindCommand("删除联系人");
    });
    // The row is the built-in contact's index, found from its place in Contacts().
    ClickRow(WM_RBUTTONUP, SNContact::kIdList, static_cast<int>(system - page->Contacts().data()), 100, 20);
    EXPECT_EQ(offered, (std::vector<std::string> {"呼叫联系人", "", "编辑联系人"}));
    const size_t before = Stored().size();

    // The queued IDNO declines the mode-4 confirmation that names the contact, and the store keeps
    // its rows.
    answers = {IDNO};
    ClickRow(WM_RBUTTONUP, SNContact::kIdList, RowOf("张三"), 100, 20);
    EXPECT_EQ(offered.back(), "删除联系人");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 4);
    EXPECT_EQ(boxes[0].text, "确定要删除联系人\"张三\"吗?");
    EXPECT_EQ(Stored().size(), before);

    // A yes deletes the row and the page reads the store again, so 张三 is gone from the store and
    // the list.
    answers = {IDYES};
    ClickRow(WM_RBUTTONUP, SNContact::kIdList, RowOf("张三"), 100, 20);
    EXPECT_EQ(Stored().size(), before - 1);
    EXPECT_EQ(RowOf("张三"), -1) << "the list is read again";
    EXPECT_EQ(page->ContactList().m_nCount, static_cast<int>(before - 1));

    // The first entry calls.
    SetMenuChooserForTesting([](const PopupMenu& menu) { return menu.FindCommand("呼叫联系人"); });
    ClickRow(WM_RBUTTONUP, SNContact::kIdList, RowOf("Kate"), 100, 20);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>> {{"Kate", 1}}));
}

TEST_F(ContactPagesGui, TheEditorRefusesBadFormsAndStoresGoodOnes)
{
    SNInsert& form = *m_main->insert;
    // The add button opens the editor in add and fill mode with an empty form.
    Press(page, SNContact::kIdAdd);
    ASSERT_TRUE(ShownLast(SCENE_INSERT));
    EXPECT_EQ(form.Mode(), SNInsert::kAdd | SNInsert::kFill);
    EXPECT_EQ(form.Title(), "添加联系人");
    EXPECT_EQ(form.Edit(SNInsert::kName).GetWindowText(), "");

    const size_t before = Stored().size();
    const size_t shownBefore = m_main->shown.size();
    // A name of spaces is refused first; then, with a name, the email wang@example is refused. The
    // form stays and nothing is stored.
    form.Edit(SNInsert::kName).SetWindowText("  ");
    form.Edit(SNInsert::kMobile).SetWindowText("13700000000");
    Press(&form, SNInsert::kIdSave);
    form.Edit(SNInsert::kName).SetWindowText("王五");
    form.Edit(SNInsert::kEmail).SetWindowText("wang@example");
    Press(&form, SNInsert::kIdSave);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "\"姓名\"不能为空!");
    EXPECT_EQ(boxes[1].text, "不合法的邮箱格式,请输入正确的邮箱名");
    EXPECT_EQ(m_main->shown.size(), shownBefore) << "a refused form stays";
    EXPECT_EQ(Stored().size(), before);

    // The email given with spaces around it is stored trimmed; saving returns to the contacts
    // page, which then lists the new contact.
    form.Edit(SNInsert::kEmail).SetWindowText(" wang@example.com ");
    form.Edit(SNInsert::kRemark).SetWindowText("同事");
    Press(&form, SNInsert::kIdSave);
    EXPECT_TRUE(ShownLast(SCENE_CONTACT));
    const auto added = Stored(SqlFormat("SELECT * FROM Contact WHERE nickname = '%q'", std::string("王五")));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].mobile, "13700000000");
    EXPECT_EQ(added[0].email, "wang@example.com");
    EXPECT_EQ(added[0].remark, "同事");
    EXPECT_EQ(added[0].kuaipin.size(), 2u);
    EXPECT_NE(RowOf("王五"), -1) << "the page lists the new contact when shown again";

    // Editing keeps the row and changes it.
    form.EditContact(added[0]);
    EXPECT_EQ(form.Edit(SNInsert::kEmail).GetWindowText(), "wang@example.com");
    form.Edit(SNInsert::kName).SetWindowText("王小五");
    Press(&form, SNInsert::kIdSave);
    const auto changed = Stored(SqlFormat(contact_sql::kContactById, added[0].id));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].nickname, "王小五");
    EXPECT_EQ(Stored().size(), before + 1);

    // A built-in contact is refused; back stores nothing.
    TContact system;
    for (const TContact& c : Stored())
        if (c.usergroup == "system")
            system = c;
    form.EditContact(system);
    form.Edit(SNInsert::kName).SetWindowText("改名");
    Press(&form, SNInsert::kIdSave);
    EXPECT_EQ(boxes.back().text, "不能修改特殊联系人!");
    Press(&form, SNInsert::kIdBack);
    EXPECT_TRUE(ShownLast(SCENE_CONTACT));
    EXPECT_EQ(Stored(SqlFormat(contact_sql::kContactById, system.id))[0].nickname, system.nickname);
}

TEST_F(ContactPagesGui, TheEditorShowsStoredNumbersAsTheyAreAndANameChangeKeepsThem)
{
    // Each stored number form must show in the editor as stored and survive a name-only save;
    // refusal holds an expected box text, and each case here expects none.
    struct Case {
        const char* name;
        const char* mobile;
        const char* fix;
        const char* qq;
        const char* refusal; // "" when the name change is stored
    } cases[] = {
        {"PlusMobile", "+8613912345678", "01088880000", "", ""},
        {"PlusFix", "", "+861088880000", "10011", ""},
        {"Lucky", "18888888888", "", "", ""},
        {"CountryCode", "8613800138000", "", "", ""},
        {"Abroad", "008613800138000", "", "", ""},
        {"Short", "51234567", "", "", ""},
    };
    SNInsert& form = *m_main->insert;
    for (const Case& c : cases) {
        TContact row;
        row.nickname = c.name;
        row.mobile = c.mobile;
        row.fixphone = c.fix;
        row.qq = c.qq;
        ASSERT_EQ(zqcontact_insert(row), 0);
        // Read back from the store for its id.
        row = Stored(contact_sql::kNewestContact).at(0);

        form.EditContact(row);
        EXPECT_EQ(form.Edit(SNInsert::kMobile).GetWindowText(), c.mobile) << c.name;
        EXPECT_EQ(form.Edit(SNInsert::kFixphone).GetWindowText(), c.fix) << c.name;
        EXPECT_EQ(form.Edit(SNInsert::kQQ).GetWindowText(), c.qq) << c.name;
        // Only the name changes; the stored numbers are then compared with the originals.
        form.Edit(SNInsert::kName).SetWindowText(std::string(c.name) + "X");
        const size_t boxesBefore = boxes.size();
        Press(&form, SNInsert::kIdSave);

        const TContact stored = Stored(SqlFormat(contact_sql::kContactById, row.id)).at(0);
        EXPECT_EQ(stored.mobile, c.mobile) << c.name;
        EXPECT_EQ(stored.fixphone, c.fix) << c.name;
        EXPECT_EQ(stored.qq, c.qq) << c.name;
        if (*c.refusal) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1) << c.name;
            EXPECT_EQ(boxes.back().text, c.refusal) << c.name;
            EXPECT_EQ(stored.nickname, c.name);
        } else {
            // On an unexpected box its text is printed with the failure.
            EXPECT_EQ(boxes.size(), boxesBefore) << c.name << ": " << (boxes.empty() ? "" : boxes.back().text);
            EXPECT_EQ(stored.nickname, std::string(c.name) + "X");
        }
    }
}

TEST_F(ContactPagesGui, AnEditedContactStaysInViewAndChosenWhenTheListComesBack)
{
    // Thirty contacts, Row00 to Row29, each with its own mobile, give the list enough rows to
    // scroll.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "Row" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        Add(name.c_str(), ("1390000" + std::to_string(1000 + i)).c_str(), "");
    }
    page->Refresh();
    UIListCtrl& list = page->ContactList();
    RECT client;
    list.GetClientRect(&client);
    // Scrolled down to row 20, its row's editor opened and the contact renamed.
    const int row = RowOf("Row20");
    ASSERT_GE(row, 0);
    // The scroll position that brings row 20 into view, computed as the list would; it must be
    // above zero for the later check to mean anything.
    list.m_nScrollPos = ListScrollToShow(0, row, list.Metrics(), list.m_nCount, client.Height());
    const int scrolled = list.m_nScrollPos;
    ASSERT_GT(scrolled, 0);
    SNInsert& form = *m_main->insert;
    form.EditContact(page->Contacts()[static_cast<size_t>(row)]);
    form.Edit(SNInsert::kName).SetWindowText("Row20 renamed");
    Press(&form, SNInsert::kIdSave);
    ASSERT_TRUE(ShownLast(SCENE_CONTACT));

    // The renamed row may move; the list selects it at its new index and keeps the scroll position
    // it had.
    const int now = RowOf("Row20 renamed");
    ASSERT_GE(now, 0);
    EXPECT_EQ(list.m_nSelected, now);
    EXPECT_EQ(list.m_nScrollPos, scrolled);
    // Shown again by other means, the list starts at its top as before.
    page->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(list.m_nScrollPos, 0);
    EXPECT_EQ(list.m_nSelected, -1);
}

TEST_F(ContactPagesGui, AContactAddedFromHistoryTakesOverTheEarlierCallsOfItsNumber)
{
    // Four call rows with contactID 0 and number type fixphone, three of them with the same
    // number.
    for (const char* number : {"13812345678", "13812345678", "13812345678", "0105551234"}) {
        ASSERT_EQ(zqcontact_exec(SqlFormat(contact_sql::kInsertHistory, 0, std::string("fixphone"), std::string(""),
                                           std::string(""), std::string(""), std::string(number),
                                           std::string("12/01 10:00:00"), std::string("00:00:10"))),
                  0);
    }
    std::vector<THistory> history;
    zqcontact_query("SELECT * FROM History", history);
    ASSERT_EQ(history.size(), 4u);

    SNInsert& form = *m_main->insert;
    // The history row's number goes to the mobile field, name and fixed number empty; saving
    // returns to SCENE_HISTORY.
    form.AddFromHistory(history[0]);
    ASSERT_TRUE(ShownLast(SCENE_INSERT));
    EXPECT_EQ(form.Edit(SNInsert::kMobile).GetWindowText(), "13812345678");
    EXPECT_EQ(form.Edit(SNInsert::kFixphone).GetWindowText(), "");
    EXPECT_EQ(form.Edit(SNInsert::kName).GetWindowText(), "");
    form.Edit(SNInsert::kName).SetWindowText("钱七");
    Press(&form, SNInsert::kIdSave);
    EXPECT_TRUE(ShownLast(SCENE_HISTORY));

    const auto added = Stored(contact_sql::kNewestContact);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].nickname, "钱七");
    history.clear();
    zqcontact_query("SELECT * FROM History", history);
    int attached = 0;
    // Each row of the saved number gets the new contact's id, the mobile type and the name; the
    // other number's row keeps contactID 0.
    for (const THistory& h : history) {
        if (h.number == "13812345678") {
            EXPECT_EQ(h.contactID, added[0].id);
            EXPECT_EQ(h.numberType, "mobile");
            EXPECT_EQ(h.nickname, "钱七");
            ++attached;
        } else {
            EXPECT_EQ(h.contactID, 0) << "another number's calls stay";
        }
    }
    EXPECT_EQ(attached, 3);

    // Editing from a history row whose contact is gone adds a contact instead.
    THistory orphan = history[0];
    // contactID 9999 names no stored contact, so the editor opens an add form marked as from
    // history, with the row's number.
    orphan.contactID = 9999;
    form.EditFromHistory(orphan);
    EXPECT_EQ(form.Mode(), SNInsert::kAdd | SNInsert::kFromHistory);
    EXPECT_EQ(form.Title(), "添加联系人");
    EXPECT_EQ(form.Edit(SNInsert::kMobile).GetWindowText(), "13812345678");
}

TEST_F(ContactPagesGui, AddingAFamilyNumberNeedsCredits)
{
    // With 0 credits the add button asks in a mode-4 box; the queued yes opens a /paycenter
    // address and the form is not shown.
    Press(page, SNContact::kIdTabFamily);
    gValue.mCredits.Set(0);
    answers = {IDYES};
    Press(page, SNContact::kIdAddFamily);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 4);
    EXPECT_EQ(boxes[0].text, "您的积分不够兑换亲情号,请先充值获得积分");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/paycenter"), std::string::npos);
    EXPECT_FALSE(ShownLast(SCENE_INSERTFN));

    // One credit is enough to open the add form.
    gValue.mCredits.Set(1);
    Press(page, SNContact::kIdAddFamily);
    EXPECT_TRUE(ShownLast(SCENE_INSERTFN));
    EXPECT_EQ(m_main->insertFn->Title(), "添加亲情号");
}

TEST_F(ContactPagesGui, FamilyNumbersGoToTheOperatorFirst)
{
    ASSERT_TRUE(StartDouble()) << "the operator double did not start";
    SNInsertFn& form = *m_main->insertFn;
    // Waits up to 20 s for a new scene or any box; boxes is cleared after each step so a new box
    // ends the wait.
    auto waitShown = [&](size_t before) {
        return guitest::PumpUntil([&] { return m_main->shown.size() > before || boxes.size() > 0; }, 20000);
    };

    // Refused checks send nothing (the number box takes digits only).
    form.AddFamily(TFamily {});
    form.NameEdit().SetWindowText(" ");
    form.NumberEdit().SetWindowText("13900000004");
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "\"姓名\"不能为空!");
    EXPECT_TRUE(gValue.mFamilyNumber.empty());
    boxes.clear();

    // The operator refuses (the account holds all the family numbers it may).
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/fn/add": {"mode": "code", "code": 3, "reason": "full"}}})"));
    form.NameEdit().SetWindowText(" 妈妈 ");
    size_t before = m_main->shown.size();
    Press(&form, SNInsertFn::kIdSave);
    EXPECT_EQ(gValue.mFamilyNumber, "13900000004");
    ASSERT_TRUE(waitShown(before));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 0);
    EXPECT_EQ(boxes[0].text, "full");
    EXPECT_TRUE(StoredFamily().empty());
    EXPECT_EQ(m_main->shown.size(), before) << "the form stays";
    boxes.clear();

    // Accepted: stored once, even when the table already holds the number.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/fn/add": {"mode": "body", "body": "{\"result\":0,\"number\":\"13900000004\"}"}}})"));
    for (int round = 0; round < 2; ++round) {
        before = m_main->shown.size();
        Press(&form, SNInsertFn::kIdSave);
        ASSERT_TRUE(waitShown(before));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "亲情号添加成功");
        EXPECT_TRUE(ShownLast(SCENE_CONTACT));
        boxes.clear();
    }
    auto family = StoredFamily();
    ASSERT_EQ(family.size(), 1u);
    EXPECT_EQ(family[0].phonenumber, "13900000004");
    EXPECT_EQ(family[0].nickname, "妈妈");

    // Result 2 offers the credits exchange page.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/fn/add": {"mode": "code", "code": 2, "reason": "credits"}}})"));
    answers = {IDYES};
    before = m_main->shown.size();
    form.AddFamily(TFamily {});
    form.NameEdit().SetWindowText("爸爸");
    form.NumberEdit().SetWindowText("13900000005");
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_TRUE(waitShown(before + 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 4);
    EXPECT_EQ(boxes[0].text, "credits");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/ucenter/creditsexchgpage.act"), std::string::npos);
    boxes.clear();
    // Faults cleared for the rest of the test.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {}})"));

    // Only the name changed: nothing goes to the operator.
    TFamily second;
    second.nickname = "妈";
    second.phonenumber = "13900000002";
    ASSERT_EQ(zqcontact_insert_family(second), 0);
    family = StoredFamily();
    ASSERT_EQ(family.size(), 2u);
    // The second row is stored directly and mFamilyNumberList set to its number.
    gValue.mFamilyNumberList.Set("13900000002");
    const size_t modifies = gDouble->Requests("/fn/modify").size();
    // A name-only change is stored at once with a success box and no /fn/modify request.
    form.EditFamily(family[1]);
    EXPECT_EQ(form.Title(), "修改亲情号");
    EXPECT_EQ(form.NumberEdit().GetWindowText(), "13900000002");
    form.NameEdit().SetWindowText("母亲");
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "亲情号修改成功");
    EXPECT_TRUE(ShownLast(SCENE_CONTACT));
    EXPECT_EQ(StoredFamily()[1].nickname, "母亲");
    EXPECT_EQ(gDouble->Requests("/fn/modify").size(), modifies);
    boxes.clear();

    // A new number: the operator changes that row's number, and only that
    // row follows; the account's other family number stays as it was.
    form.EditFamily(StoredFamily()[1]);
    // A new number sends /fn/modify with the row's number as old_number; mFamilyNumberList takes
    // the new number and the other row keeps its number and name.
    form.NumberEdit().SetWindowText("13900000009");
    before = m_main->shown.size();
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_TRUE(waitShown(before + 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "亲情号修改成功");
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000009");
    const Json::Value modified = gDouble->Requests("/fn/modify");
    ASSERT_EQ(modified.size(), modifies + 1);
    EXPECT_EQ(modified[static_cast<Json::ArrayIndex>(modifies)]["data"]["old_number"].asString(), "13900000002");
    family = StoredFamily();
    ASSERT_EQ(family.size(), 2u);
    EXPECT_EQ(family[0].phonenumber, "13900000004");
    EXPECT_EQ(family[0].nickname, "妈妈");
    EXPECT_EQ(family[1].phonenumber, "13900000009");
    EXPECT_EQ(family[1].nickname, "母亲");
}

// The service adds the number and its answer breaks off on the way: the form
// says it may have been added, stores nothing on a guess, and reads the
// service's list before it sends anything again.
TEST_F(ContactPagesGui, AFamilyFormWhoseAnswerIsLostReadsTheServiceBeforeItSendsAgain)
{
    ASSERT_TRUE(StartDouble()) << "the operator double did not start";
    SNInsertFn& form = *m_main->insertFn;
    // The first /fn/add has its body cut once; /fn/query answers 1500 ms late, so the refresh is
    // still out when the form is saved again.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/fn/add": {"mode": "cut_body", "count": 1},
                                                  "/fn/query": {"mode": "slow", "delay_ms": 1500}}})"));
    const size_t queries = gDouble->Requests("/fn/query").size();
    form.AddFamily(TFamily {});
    form.NameEdit().SetWindowText("妈妈");
    form.NumberEdit().SetWindowText("13900000004");
    Press(&form, SNInsertFn::kIdSave);
    // The box says the add may have happened; nothing is stored and the form stays.
    ASSERT_TRUE(guitest::PumpUntil([&] { return !boxes.empty(); }, 20000));
    EXPECT_EQ(boxes[0].text, "未收到服务器的确认,\r\n亲情号可能已经添加,\r\n请在亲情号列表中查看");
    EXPECT_TRUE(StoredFamily().empty());
    EXPECT_FALSE(ShownLast(SCENE_CONTACT)) << "the form stays";

    // While the list is on its way, saving sends nothing.
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "正在从服务器刷新亲情号列表,\r\n请稍候再保存");
    // The second save is refused while Refreshing is true, and the double still holds one /fn/add.
    EXPECT_EQ(gDouble->Requests("/fn/add").size(), 1u);
    EXPECT_TRUE(form.Refreshing());
    // After the refresh one more /fn/query was made and the store holds the service's number
    // 13900000002.
    ASSERT_TRUE(guitest::PumpUntil([&] { return !form.Refreshing(); }, 20000));
    EXPECT_EQ(gDouble->Requests("/fn/query").size(), queries + 1);
    ASSERT_FALSE(StoredFamily().empty());
    EXPECT_EQ(StoredFamily()[0].phonenumber, "13900000002");
    boxes.clear();

    // Then the form sends again; the service holds the number already.
    const size_t before = m_main->shown.size();
    // The resend succeeds, the double holds two /fn/add requests, and the table holds both
    // numbers.
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_TRUE(guitest::PumpUntil([&] { return m_main->shown.size() > before; }, 20000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "亲情号添加成功");
    EXPECT_EQ(gDouble->Requests("/fn/add").size(), 2u);
    auto family = StoredFamily();
    ASSERT_EQ(family.size(), 2u);
    EXPECT_EQ(family[1].phonenumber, "13900000004");
}

// The success box of a family number answered after a sign-out made under
// it: the number was stored in the account's own store before the box (the
// sign-out closes it), and the contacts page of the ended session does not
// come up.
TEST_F(ContactPagesGui, AFamilySuccessBoxAnsweredAfterTheSignOutShowsNoPage)
{
    ASSERT_TRUE(StartDouble()) << "the operator double did not start";
    SNInsertFn& form = *m_main->insertFn;
    std::vector<std::string> storedAtTheBox;
    // The box records which family numbers are stored at that moment and ends the task session
    // before returning IDOK.
    UIMsgbox::TestAnswer() = [&](int mode, const std::string& text) {
        boxes.push_back({mode, text});
        for (const TFamily& f : StoredFamily())
            storedAtTheBox.push_back(f.phonenumber);
        EndTaskSession(); // the sign-out came while the box was up
        return IDOK;
    };
    // A session is begun so the form's answer belongs to it and the sign-out inside the box ends
    // it.
    BeginTaskSession();
    form.AddFamily(TFamily {});
    form.NameEdit().SetWindowText("妈妈");
    form.NumberEdit().SetWindowText("13900000004");
    const size_t before = m_main->shown.size();
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_TRUE(guitest::PumpUntil([&] { return !boxes.empty(); }, 20000));
    ASSERT_EQ(boxes[0].text, "亲情号添加成功");
    EXPECT_EQ(storedAtTheBox, std::vector<std::string>{"13900000004"});
    // After 100 ms more of pumping no scene has been asked for.
    guitest::PumpFor(100);
    EXPECT_EQ(m_main->shown.size(), before) << "no page of the ended session";
}

TEST_F(ContactPagesGui, AFamilyAnswerStoresWhatItsRequestSent)
{
    ASSERT_TRUE(StartDouble()) << "the operator double did not start";
    SNInsertFn& form = *m_main->insertFn;
    auto waitBox = [&] { return guitest::PumpUntil([&] { return boxes.size() > 0; }, 20000); };

    // A slow add: the user goes back and opens + again before the answer.
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {"/fn/add": {"mode": "slow", "delay_ms": 1500}}})"));
    form.AddFamily(TFamily {});
    form.NameEdit().SetWindowText("妈妈");
    form.NumberEdit().SetWindowText("13900000004");
    Press(&form, SNInsertFn::kIdSave);
    // Back and a fresh AddFamily come before the slow answer; the stored row takes the name and
    // number that were sent, not the emptied form.
    Press(&form, SNInsertFn::kIdBack);
    form.AddFamily(TFamily {});
    ASSERT_TRUE(waitBox());
    ASSERT_EQ(boxes[0].text, "亲情号添加成功");
    boxes.clear();
    auto family = StoredFamily();
    ASSERT_EQ(family.size(), 1u);
    EXPECT_EQ(family[0].phonenumber, "13900000004");
    EXPECT_EQ(family[0].nickname, "妈妈");
    ASSERT_TRUE(gDouble->Knobs(R"({"api_faults": {}})"));

    // Two family numbers; the service last named the other one. The change
    // of the first sends its own number as the old one, and only it changes.
    TFamily second {0, "爸爸", "13900000002"};
    ASSERT_EQ(zqcontact_insert_family(second), 0);
    // mFamilyNumberList names the other number.
    gValue.mFamilyNumberList.Set("13900000002");
    family = StoredFamily();
    ASSERT_EQ(family.size(), 2u);
    const size_t modifies = gDouble->Requests("/fn/modify").size();
    // Editing the first row sends its own number, 13900000004, as old_number, and only that row
    // takes 13900000008.
    form.EditFamily(family[0]);
    form.NumberEdit().SetWindowText("13900000008");
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_TRUE(waitBox());
    EXPECT_EQ(boxes[0].text, "亲情号修改成功");
    boxes.clear();
    const Json::Value modified = gDouble->Requests("/fn/modify");
    ASSERT_EQ(modified.size(), modifies + 1);
    EXPECT_EQ(modified[static_cast<Json::ArrayIndex>(modifies)]["data"]["old_number"].asString(), "13900000004");
    family = StoredFamily();
    ASSERT_EQ(family.size(), 2u);
    EXPECT_EQ(family[0].phonenumber, "13900000008");
    EXPECT_EQ(family[0].nickname, "妈妈");
    EXPECT_EQ(family[1].phonenumber, "13900000002");
    EXPECT_EQ(family[1].nickname, "爸爸");

    // A new name only, on a number the service did not name last: stored
    // at once, nothing sent.
    form.EditFamily(family[0]);
    // A name-only change: stored at once, and the /fn/modify count stays the same.
    form.NameEdit().SetWindowText("母亲");
    Press(&form, SNInsertFn::kIdSave);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "亲情号修改成功");
    EXPECT_EQ(gDouble->Requests("/fn/modify").size(), modifies + 1);
    EXPECT_EQ(StoredFamily()[0].nickname, "母亲");
}

} // namespace
