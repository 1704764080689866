// The history page's records (search, grouping by kind, deletion) and the
// dial pad's lists as digits and letters are typed, over a real contact.db.
#include "lists/CallStoreFixture.h"
#include "ui/main/calling/CallRecords.h"

#include <algorithm>

using namespace liststest;

namespace {

using History = CallStore;
using DialLists = CallStore;

TEST_F(History, SearchListsNewestFirstAndNarrowsByNumberLettersOrName)
{
    Fill();
    struct Case {
        const char* typed;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"", {6, 5, 4, 3, 2, 1}},         // empty box: every record, highest id first
        {"*#", {6, 5, 4, 3, 2, 1}},       // nothing to classify: every record
        {"138", {6, 4, 1}},               // number prefix
        {"1380000000", {6, 4, 1}},
        {"133", {5, 2}},                  // numbers without a contact are found by number
        {"0000", {}},                     // a prefix, not a part
        {"138abc", {6, 4, 1}},            // cut to the leading digits
        {"zs", {4, 1}},                   // initials, any case
        {"zhang", {4, 1}},                // full syllables
        {"ZHAOL", {6}},
        {"xyz", {}},                      // records without a contact have no keys
        {"张", {4, 1}},                   // name prefix
        {"李四", {3}},
    };
    HistoryRecords records;
    for (const Case& c : cases) {
        records.Load(c.typed);
        EXPECT_EQ(Ids(records.Rows()), c.ids) << "typed \"" << c.typed << "\"";
    }
}

TEST_F(History, LongSearchTextIsCutWithoutSplittingACharacter)
{
    Fill();
    // 31 double-byte characters and a digit: the cut keeps 62 bytes, never half a character.
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += "张";
    const std::string sql = HistorySearchStatement(text);
    const size_t open = sql.find("LIKE '") + 6;
    const size_t close = sql.find("%'", open);
    EXPECT_EQ(close - open, 62u);
}

TEST_F(History, RecordKindsDecideMarksIconsAndNames)
{
    Fill();
    HistoryRecords records;
    records.Load("");
    ASSERT_EQ(records.Count(), 6);
    // id 6..1 at index 0..5
    struct Expect {
        bool callback, failed;
        const char* name;
    };
    const Expect expect[] = {
        {false, false, "赵六"}, {true, true, "未知联系人"}, {false, false, "张三"},
        {true, false, "李四"},  {false, true, "未知联系人"}, {false, false, "张三"},
    };
    for (int i = 0; i < 6; ++i) {
        const THistory& row = *records.Row(i);
        EXPECT_EQ(IsCallbackRecord(row), expect[i].callback) << "row " << i;
        EXPECT_EQ(IsFailedRecord(row), expect[i].failed) << "row " << i;
        EXPECT_EQ(HistoryDisplayName(row), expect[i].name) << "row " << i;
    }
    EXPECT_EQ(records.Row(6), nullptr);
    EXPECT_EQ(records.Row(-1), nullptr);
}

// The family number a family call's row opens: its own family row while
// that holds the number, else the row that holds it now; none when no row
// does, and never for a contact's call.
TEST_F(History, AFamilyCallFindsTheFamilyRowHoldingItsNumber)
{
    for (const TFamily& f : {TFamily {0, "妈妈", "13700000007"}, TFamily {0, "爸爸", "13700000008"}})
        ASSERT_EQ(zqcontact_insert_family(f), 0);
    struct Case {
        int contactID;
        const char* number;
        const char* found; // the family row's name, or nullptr
    } cases[] = {
        {FamilyCallId(1), "13700000007", "妈妈"},
        {FamilyCallId(2), "13700000007", "妈妈"}, // row 2 holds another number now
        {FamilyCallId(1), "13700000009", nullptr},
        {1, "13700000007", nullptr},              // contact 1's call
        {0, "13700000007", nullptr},
    };
    for (const Case& c : cases) {
        THistory row;
        row.contactID = c.contactID;
        row.number = c.number;
        TFamily family;
        EXPECT_EQ(FamilyOfCall(row, &family), c.found != nullptr) << c.contactID << " " << c.number;
        if (c.found)
            EXPECT_EQ(family.nickname, c.found) << c.contactID << " " << c.number;
    }
}

// A callback's row tells its outcome by its duration text: accepted, refused
// (the failure mark) or unanswered (neither mark: it may have been placed).
TEST(HistoryKinds, CallbackOutcomesAreToldApartFromEachOtherAndFromCalls)
{
    const struct {
        const char* duration;
        bool callback, failed, unconfirmed;
    } kinds[] = {
        {"1", true, false, false},        {"0", true, true, false},         {"?", true, false, true},
        {"00:00:00", false, true, false}, {"00:00:07", false, false, false},
    };
    for (const auto& k : kinds) {
        THistory row;
        row.duration = k.duration;
        EXPECT_EQ(IsCallbackRecord(row), k.callback) << k.duration;
        EXPECT_EQ(IsFailedRecord(row), k.failed) << k.duration;
        EXPECT_EQ(IsUnconfirmedCallback(row), k.unconfirmed) << k.duration;
    }
}

TEST_F(History, DeletesOneRecordEveryRecordOfANumberOrAll)
{
    Fill();
    HistoryRecords records;
    records.Load("");
    // Index 2 is record 4 (张三, 13800000001).
    ASSERT_EQ(records.Row(2)->id, 4);
    EXPECT_EQ(records.DeleteRecord(2), 0);
    records.Load("");
    EXPECT_EQ(Ids(records.Rows()), (std::vector<int>{6, 5, 3, 2, 1}));

    // Every record of 13800000001 goes, 赵六's included.
    EXPECT_EQ(records.DeleteNumber(0), 0);
    records.Load("");
    EXPECT_EQ(Ids(records.Rows()), (std::vector<int>{5, 3, 2}));

    // An index that is not a record deletes nothing.
    EXPECT_NE(records.DeleteRecord(7), 0);
    EXPECT_NE(records.DeleteNumber(-1), 0);
    records.Load("");
    EXPECT_EQ(records.Count(), 3);

    EXPECT_EQ(HistoryRecords::DeleteAll(), 0);
    records.Load("");
    EXPECT_EQ(records.Count(), 0);
}

TEST_F(History, DeletingANumberWithAQuoteTouchesOnlyThatNumber)
{
    Fill();
    ASSERT_EQ(AddHistory(0, "13' OR '1'='1", "00:00:01"), 0);
    HistoryRecords records;
    records.Load("");
    ASSERT_EQ(records.Row(0)->number, "13' OR '1'='1");
    EXPECT_EQ(records.DeleteNumber(0), 0);
    records.Load("");
    EXPECT_EQ(Ids(records.Rows()), (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST_F(History, ClosedStoreGivesAnEmptyListAndDeletesFail)
{
    Fill();
    HistoryRecords records;
    records.Load("");
    ASSERT_EQ(records.Count(), 6);
    zqcontact_close();
    EXPECT_NE(records.DeleteRecord(0), 0);
    records.Load("");
    EXPECT_EQ(records.Count(), 0);
}

TEST_F(DialLists, SearchMatchesAsDigitsAndLettersAreTyped)
{
    Fill();
    struct Case {
        const char* typed;
        std::vector<std::string> names; // table order: insertion order
    };
    const Case cases[] = {
        {"1", {"张三", "李四", "王五", "赵六"}},   // every mobile starts with 1; 王五's fixed number holds a 1
        {"13", {"张三", "李四"}},                // mobile prefix, and 李四's fixed number holds 13 too
        {"138", {"张三"}},
        {"5513", {"李四"}},                      // a fixed number holding the digits anywhere
        {"234", {"王五"}},                       // inside a fixed number only
        {"15", {"赵六"}},
        {"1599", {}},
        {"*", {"张三", "李四", "王五", "赵六"}},   // a star alone: every contact
        {"#", {"张三", "李四", "王五", "赵六"}},
        {"", {"张三", "李四", "王五", "赵六"}},
        {"zs", {"张三"}},
        {"W", {"王五"}},
        {"li", {"李四"}},
        {"王", {"王五"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(SearchDialContacts(c.typed).ReadAll()), c.names) << "typed \"" << c.typed << "\"";
}

TEST_F(DialLists, AddressBookInPinyinOrderAndTheThreeNewestCalls)
{
    EXPECT_TRUE(LoadRecentCalls().empty());
    Fill();
    EXPECT_EQ(Names(LoadDialContacts()), (std::vector<std::string>{"李四", "王五", "张三", "赵六"}));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(AddHistory(0, "1860000000" + std::to_string(i), "00:00:01"), 0);
    EXPECT_EQ(Ids(LoadRecentCalls()), (std::vector<int>{10, 9, 8}));
}

TEST_F(History, CallingARowAgainKeepsItsContactButNotItsOutcome)
{
    Fill();
    HistoryRecords records;
    records.Load("");
    const THistory& callback = *records.Row(3); // 李四, accepted callback "1"
    ASSERT_EQ(callback.duration, "1");
    const THistory copy = RedialCopyOf(callback);
    EXPECT_EQ(copy.contactID, m_ids[1]);
    EXPECT_EQ(copy.nickname, "李四");
    EXPECT_EQ(copy.number, "13900000002");
    EXPECT_EQ(copy.numberType, "mobile");
    EXPECT_EQ(copy.kuaipin, callback.kuaipin);
    EXPECT_EQ(copy.pinyin, callback.pinyin);
    EXPECT_FALSE(IsCallbackRecord(copy));
    EXPECT_EQ(copy.moment, "");
    EXPECT_EQ(copy.id, -1);
}

TEST(DialNumber, MobileFirstThenFixedNumber)
{
    EXPECT_EQ(ContactDialNumber(Contact("a", "138", "010")), "138");
    EXPECT_EQ(ContactDialIndex(Contact("a", "138", "010")), 1);
    EXPECT_EQ(ContactDialNumber(Contact("b", "", "010")), "010");
    EXPECT_EQ(ContactDialIndex(Contact("b", "", "010")), 2);
}

} // namespace
