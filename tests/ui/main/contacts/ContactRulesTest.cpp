// The contacts page's decisions without a window: what a search text lists
// from a small address book, what a saved form must hold, which number a
// contact is called on, where a row click lands, where the letters sit.
#include "ui/main/contacts/ContactRules.h"

#include "platform/ui/Messages.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> Names(const std::vector<TContact>& list)
{
    std::vector<std::string> names;
    for (const TContact& c : list)
        names.push_back(c.nickname);
    std::sort(names.begin(), names.end());
    return names;
}

class ContactSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
        Add("张三", "13800000011", "");
        Add("张思", "", "01087654321");
        Add("李四", "13900000012", "13812340000");
        Add("赵小", "15000000000", "");
        Add("Kate", "18600000000", "");
        TFamily f;
        f.nickname = "妈妈";
        f.phonenumber = "13900000002";
        ASSERT_EQ(zqcontact_insert_family(f), 0);
    }
    void TearDown() override { zqcontact_close(); }
    static void Add(const char* name, const char* mobile, const char* fix)
    {
        TContact c;
        c.nickname = name;
        c.mobile = mobile;
        c.fixphone = fix;
        ASSERT_EQ(zqcontact_insert(c), 0);
    }

    tarvo_test::TempDir m_dir;
    std::vector<TContact> m_contacts;
    std::vector<TFamily> m_family;
};

TEST_F(ContactSearch, EachKindOfTextListsWhatItsKeysStartWith)
{
    struct Case {
        const char* text;
        const char* kind;
        std::vector<std::string> names; // in byte order (the pinyin order is checked apart)
    };
    const Case cases[] = {
        {"zs", "kuaipin", {"张三", "张思"}},      // initials, either case
        {"ZS", "kuaipin", {"张三", "张思"}},
        {"zhang", "kuaipin", {"张三", "张思"}},   // full syllables
        {"zs1", "kuaipin", {"张三", "张思"}},     // the letters before the digit count
        {"k", "kuaipin", {"Kate"}},
        {"138", "number", {"李四", "张三"}},      // mobile or fixed number
        {"138abc", "number", {"李四", "张三"}},
        {"010", "number", {"张思"}},
        {"张", "name", {"张三", "张思"}},
        {"张x", "name", {"张三", "张思"}},
        {"王", "name", {}},
    };
    for (const Case& c : cases) {
        m_family.push_back(TFamily {}); // must be emptied by every search
        EXPECT_EQ(LoadContactLists(c.text, m_contacts, m_family), c.kind) << c.text;
        std::vector<std::string> want = c.names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Names(m_contacts), want) << c.text;
        EXPECT_TRUE(m_family.empty()) << c.text;
    }
}

TEST_F(ContactSearch, AnEmptyOrOtherTextListsEverythingAndTheFamily)
{
    for (const char* text : {"", " zs", "+86"}) {
        EXPECT_EQ(LoadContactLists(text, m_contacts, m_family), "unknown");
        std::vector<TContact> all;
        zqcontact_query("SELECT * FROM Contact", all);
        EXPECT_EQ(m_contacts.size(), all.size()) << text; // the five and the built-in rows
        ASSERT_EQ(m_family.size(), 1u);
        EXPECT_EQ(m_family[0].nickname, "妈妈");
    }
    // Sorted by pinyin.
    std::vector<std::string> pinyin;
    for (const TContact& c : m_contacts)
        pinyin.push_back(c.pinyin);
    EXPECT_TRUE(std::is_sorted(pinyin.begin(), pinyin.end()));
}

TEST_F(ContactSearch, QuotesAndLikeWildcardsInTheTextCannotWidenTheSearch)
{
    // A quote ends the text's run, so it never reaches the statement; a
    // name with a quote is found by its own key.
    Add("O'Neil", "17700000000", "");
    EXPECT_EQ(LoadContactLists("o'", m_contacts, m_family), "kuaipin");
    EXPECT_EQ(Names(m_contacts), std::vector<std::string> {"O'Neil"});
    // The percent sign ends the run too: "1%" searches the numbers starting with 1.
    EXPECT_EQ(LoadContactLists("1%", m_contacts, m_family), "number");
    EXPECT_EQ(m_contacts.size(), 5u);
    for (const TContact& c : m_contacts)
        EXPECT_TRUE(c.mobile.rfind("1", 0) == 0 || c.fixphone.rfind("1", 0) == 0);
}

TEST_F(ContactSearch, ALongTextIsCutWithoutSplittingACharacter)
{
    std::string text(62, 'Z');
    text += "张"; // the 63rd and 64th bytes: the character is dropped whole
    EXPECT_EQ(LoadContactLists(text, m_contacts, m_family), "kuaipin");
    EXPECT_TRUE(m_contacts.empty());
}

TEST(ContactForm, ChecksInOrderAndTrimsWhatItKeeps)
{
    struct Case {
        TContact in;
        const char* message;
    };
    auto contact = [](const char* name, const char* mobile, const char* fix, const char* email = "",
                      const char* group = "normal") {
        TContact c;
        c.nickname = name;
        c.mobile = mobile;
        c.fixphone = fix;
        c.email = email;
        c.usergroup = group;
        return c;
    };
    const Case cases[] = {
        {contact("  ", "13800000011", ""), "\"姓名\"不能为空!"},
        {contact("A", " ", "\t"), "\"手机号\"和\"固定电话\"\r\n不能同时为空!"},
        {contact("A", "138a", ""), "号码格式错误,应该是数字"},
        {contact("A", "", "(010)123"), "号码格式错误,应该是数字"},
        {contact("A", "13800000011", "+"), "号码格式错误,应该是数字"},
        {contact("A", "1+38", ""), "号码格式错误,应该是数字"},
        {contact("A", "++86138", ""), "号码格式错误,应该是数字"},
        {contact("A", "-", "8801"), "号码格式错误,应该是数字"},
        {contact("A", "138\t1", ""), "号码格式错误,应该是数字"},
        {contact("A", "13800000011", "", "a@bcom"), "不合法的邮箱格式,请输入正确的邮箱名"},
        {contact("A", "13800000011", "", "abc.de"), "不合法的邮箱格式,请输入正确的邮箱名"},
        {contact("A", "13800000011", "", "@."), "不合法的邮箱格式,请输入正确的邮箱名"},
        {contact("A", "13800000011", "", ".@b"), ""},  // three characters, any order
        {contact("A", "13800000011", "", "a@b.c"), ""},
        {contact("A", "", "8801", "", "system"), "不能修改特殊联系人!"},
        // Any digits are a mobile number: with a country code, abroad, short.
        {contact("A", "18888888888", ""), ""},
        {contact("A", "8613800138000", ""), ""},
        {contact("A", "008613800138000", ""), ""},
        {contact("A", "51234567", ""), ""},
        {contact("A", "013800000011", "075512345678"), ""},
        // What the store keeps of a downloaded contact, and what it strips.
        {contact("A", "+8613912345678", ""), ""},
        {contact("A", "139 8765 4321", "010-8888 0000"), ""},
        {contact("A", "+86 139-1234-5678", "+86"), ""},
        {contact("A", "", "123"), ""},
        {contact(" 张三 ", " 13800000011 ", ""), ""},
    };
    for (const Case& c : cases) {
        TContact record = c.in;
        EXPECT_EQ(CheckContactForm(record), c.message) << c.in.nickname << "/" << c.in.mobile << "/" << c.in.email;
    }
    TContact kept = contact(" 张三 ", " 13800000011 ", "");
    kept.remark = "\r\n note \r\n";
    ASSERT_EQ(CheckContactForm(kept), "");
    EXPECT_EQ(kept.nickname, "张三");
    EXPECT_EQ(kept.mobile, "13800000011");
    EXPECT_EQ(kept.remark, "note");

    // A number is saved as the store keeps it: its '+' stays, its spaces
    // and dashes go, so a change stores what a new contact would.
    TContact downloaded = contact("A", " +86 139-1234 5678 ", "010-8888 0000");
    ASSERT_EQ(CheckContactForm(downloaded), "");
    EXPECT_EQ(downloaded.mobile, "+8613912345678");
    EXPECT_EQ(downloaded.fixphone, "01088880000");
}

TEST(FamilyForm, NameThenNumberThenDigits)
{
    struct Case {
        const char* name;
        const char* number;
        const char* message;
    };
    const Case cases[] = {
        {"", "139", "\"姓名\"不能为空!"},
        {"妈妈", "  ", "\"亲情号码\"不能为空!"},
        {"妈妈", "139-0000", "号码格式错误,应该是数字"},
        {"妈妈", "139 0000", "号码格式错误,应该是数字"},
        {"妈妈", " 13900000002 ", ""},
    };
    for (const Case& c : cases) {
        TFamily f;
        f.nickname = c.name;
        f.phonenumber = c.number;
        EXPECT_EQ(CheckFamilyForm(f), c.message) << c.number;
    }
    TFamily f;
    f.nickname = "妈妈";
    f.phonenumber = " 13900000002 ";
    ASSERT_EQ(CheckFamilyForm(f), "");
    EXPECT_EQ(f.phonenumber, "13900000002");
}

// The family form's explanation names the service's count in place of the
// skin's figure; without one from the service the skin's text stands.
TEST(FamilyForm, TheExplanationNamesTheServicesLimit)
{
    const std::string skin = "亲情号码之间通话享受优惠资费,每个账号最多可设置 3 个亲情号码。";
    const struct {
        int max;
        const char* shown;
    } cases[] = {
        {2, "亲情号码之间通话享受优惠资费,每个账号最多可设置 2 个亲情号码。"},
        {12, "亲情号码之间通话享受优惠资费,每个账号最多可设置 12 个亲情号码。"},
        {0, "亲情号码之间通话享受优惠资费,每个账号最多可设置 3 个亲情号码。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FamilyLimitText(skin, c.max), c.shown) << c.max;
    EXPECT_EQ(FamilyLimitText("亲情号码", 2), "亲情号码");
}

TEST(ContactNumber, TheUserChoosesOnlyBetweenTwoNumbers)
{
    int asked = 0;
    int answer = IDCANCEL;
    const NumberChooser choose = [&](const std::string& first, const std::string& second) {
        ++asked;
        EXPECT_EQ(first, "138");
        EXPECT_EQ(second, "010");
        return answer;
    };
    TContact c;
    EXPECT_EQ(ChooseContactNumber(c, choose), 0);
    EXPECT_EQ(NumberOfIndex(c, 0), "");
    c.fixphone = "010";
    EXPECT_EQ(ChooseContactNumber(c, choose), 2);
    c.mobile = "138";
    c.fixphone.clear();
    EXPECT_EQ(ChooseContactNumber(c, choose), 1);
    EXPECT_EQ(asked, 0);

    c.fixphone = "010";
    const std::pair<int, int> answers[] = {{IDFIRSTCHOICE, 1}, {IDSECONDCHOICE, 2}, {IDCANCEL, -1}, {0, -1}};
    for (auto [given, index] : answers) {
        answer = given;
        EXPECT_EQ(ChooseContactNumber(c, choose), index) << given;
    }
    EXPECT_EQ(ChooseContactNumber(c, NumberChooser {}), -1) << "no chooser: nothing is called unasked";
    EXPECT_EQ(NumberOfIndex(c, 1), "138");
    EXPECT_EQ(NumberOfIndex(c, 2), "010");
}

TEST(ContactRow, ClicksLandOnTheHeadTheCallAndTheCallbackIcons)
{
    const RowImageSizes sizes; // head 36 x 36, icons strips of 32 x 128
    struct Case {
        POINT pt;
        RowArea area;
    };
    const Case cases[] = {
        {{10, 7}, RowArea::kHead},      {{45, 42}, RowArea::kHead},      {{46, 20}, RowArea::kNone},
        {{9, 20}, RowArea::kNone},      {{230, 10}, RowArea::kCall},     {{261, 40}, RowArea::kCall},
        {{262, 20}, RowArea::kNone},    {{195, 10}, RowArea::kCallback}, {{226, 30}, RowArea::kCallback},
        {{228, 30}, RowArea::kNone},    {{100, 20}, RowArea::kNone},     {{230, 9}, RowArea::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitRowArea(c.pt, sizes), c.area) << c.pt.x << "," << c.pt.y;
}

TEST(ContactLetters, TwentySixButtonsDownTheRightEdge)
{
    const RECT a = LetterButtonRect(1);
    EXPECT_EQ(a.left, 290);
    EXPECT_EQ(a.right, 318);
    EXPECT_EQ(a.top, 40);
    EXPECT_EQ(a.bottom, 56);
    const RECT c = LetterButtonRect(3);
    EXPECT_EQ(c.top, 72);   // 40 + 32.4
    EXPECT_EQ(c.bottom, 88); // 40 + 48.6
    const RECT z = LetterButtonRect(26);
    EXPECT_EQ(z.top, 445);
    EXPECT_EQ(z.bottom, 461);
    for (int i = 1; i < 26; ++i)
        EXPECT_EQ(LetterButtonRect(i).bottom, LetterButtonRect(i + 1).top);
}

} // namespace

// After a sign-in the customer-service row takes the number of the operator's
// configuration, and only that: its seeded keys stay upper case, and nothing
// is rewritten when the number is the same, missing, or the row is absent.
TEST(ServiceContact, RewrittenOnlyWhenTheNumberChanged)
{
    struct Case {
        bool seeded;          // the brand seeds the service row
        const char* newPhone; // from the operator's configuration
        bool rewritten;
        const char* fixphone; // row 1 afterwards
    };
    const Case cases[] = {
        {true, "4008001234", true, "4008001234"},
        {true, "4001110000", false, "4001110000"}, // the number it already holds
        {true, "", false, "4001110000"},           // no number arrived
        {false, "4008001234", false, nullptr},     // no service row
    };
    for (const Case& c : cases) {
        tarvo_test::TempDir dir;
        ZQContactOptions options;
        options.callService = c.seeded;
        options.servicePhone = "4001110000";
        ASSERT_EQ(zqcontact_open(dir.Path() + "/", options), 0);
        TContact other;
        other.nickname = "客服";
        other.fixphone = "4001110000";
        ASSERT_EQ(zqcontact_insert(other), 0);

        EXPECT_EQ(RefreshServiceContact(c.newPhone), c.rewritten) << c.newPhone;
        std::vector<TContact> rows;
        zqcontact_query("SELECT * FROM Contact ORDER BY id", rows);
        if (c.fixphone) {
            ASSERT_GE(rows.size(), 3u);
            EXPECT_EQ(rows[0].id, 1);
            EXPECT_EQ(rows[0].fixphone, c.fixphone);
            EXPECT_EQ(rows[0].kuaipin, "KFZX");
            EXPECT_EQ(rows[0].pinyin, "kefuzhongxin");
            EXPECT_EQ(rows[0].usergroup, "system");
            EXPECT_EQ(rows[0].remark, "客服中心");
        }
        EXPECT_EQ(rows.back().fixphone, "4001110000") << "only row 1 changes";
        std::vector<TContact> found;
        zqcontact_query(SqlFormat(contact_sql::kSearchContactLetters, "kf", "kf"), found);
        EXPECT_EQ(found.size(), c.seeded ? 2u : 1u) << "lower-case letters still find the seeded row";
        zqcontact_close();
    }
}
