// The plain rules of dialling and of the recent-number lists, and the history
// rows they write into a real contact store.
#include "store/zqcontact.h"
#include "tests/TempDir.h"
#include "ui/main/calling/CallRules.h"

#include <gtest/gtest.h>

namespace {

TEST(CallRecords, DialCheckRefusesWhatCannotBeDialled)
{
    // Each case gives the typed text, the message CheckDialNumber returns (empty when the number
    // may be dialled) and what it writes to dialled; "+8613800138000" comes back as "13800138000",
    // without the leading +86.
    struct Case {
        const char* number;
        const char* message;
        const char* dialled;
    } cases[] = {
        {"", "请输入号码再呼叫!", ""},
        {"8801", "", "8801"},
        {"12345", "无效号码", ""},
        {"123456", "无效号码", ""},
        {"13800138000#", "号码格式不正确", ""},
        {"*13800138000", "号码格式不正确", ""},
        {"+8613800138000", "", "13800138000"},
        {"075512345678", "", "075512345678"},
        {"0755-1234567", "请输入正确的手机号或座机号", ""},
        {"12345678901234567890123456789012", "无效号码", ""},
    };
    for (const Case& c : cases) {
        std::string dialled;
        // The number is streamed into each failure, so a failing case names itself.
        EXPECT_EQ(CheckDialNumber(c.number, &dialled), c.message) << c.number;
        EXPECT_EQ(dialled, c.dialled) << c.number;
    }
}

TEST(CallRecords, FailureTextsAndCallClock)
{
    // Only the listed codes have a text; their neighbours 2302 and 2316 get an empty string.
    EXPECT_EQ(CallFailureText(2303), "号码错误");
    EXPECT_EQ(CallFailureText(2310), "对方正忙");
    EXPECT_EQ(CallFailureText(2313), "账号被冻结");
    EXPECT_EQ(CallFailureText(2315), "服务不可达");
    EXPECT_EQ(CallFailureText(2302), "");
    EXPECT_EQ(CallFailureText(2316), "");
    // Seconds split into two-digit hours, minutes and seconds: 3725 = 1*3600 + 2*60 + 5 gives
    // "01:02:05".
    EXPECT_EQ(FormatCallClock(3725), "01:02:05");
    EXPECT_EQ(FormatCallClock(0), "00:00:00");
    EXPECT_EQ(FormatCallClock(59), "00:00:59");
    EXPECT_EQ(TrimSpace("  0101234567 \t"), "0101234567");
    EXPECT_EQ(TrimSpace("   "), "");
}

// Builds history rows from number and name pairs, leaving every other THistory field at its
// default.
std::vector<THistory> Rows(std::initializer_list<std::pair<const char*, const char*>> numbersAndNames)
{
    std::vector<THistory> rows;
    for (auto& [number, name] : numbersAndNames) {
        THistory h;
        h.number = number;
        h.nickname = name;
        rows.push_back(h);
    }
    return rows;
}

TEST(CallRecords, RecentEntriesKeepFiveDistinctNumbersInOrder)
{
    // Row 0 holds ...02 and row 1 holds ...01, so keeping first appearances yields ...02 before
    // ...01.
    std::vector<THistory> twenty;
    for (int i = 0; i < 20; ++i) {
        THistory h;
        h.number = i % 2 ? "13800000001" : "13800000002";
        twenty.push_back(h);
    }
    auto two = RecentEntries(twenty);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].number, "13800000002");
    EXPECT_EQ(two[1].number, "13800000001");

    // The empty number is skipped and the second "1" is dropped, so 1 to 5 are kept and "6" and
    // "7" fall past the limit of five; EntryLabel falls back to the number when the nickname is
    // empty.
    auto five = RecentEntries(Rows({{"1", ""}, {"", "empty"}, {"2", "Li"}, {"1", "again"}, {"3", ""}, {"4", ""},
                                    {"5", ""}, {"6", ""}, {"7", ""}}));
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[0].number, "1");
    EXPECT_EQ(five[1].number, "2");
    EXPECT_EQ(EntryLabel(five[1]), "Li");
    EXPECT_EQ(EntryLabel(five[0]), "1");
    EXPECT_EQ(five[4].number, "5");
    EXPECT_EQ(five[4].index, 4);
}

TEST(CallRecords, HistoryRowsKeepQuotesAndFindTheirContact)
{
    tarvo_test::TempDir dir;
    ASSERT_EQ(zqcontact_open(dir.Path() + "/", ZQContactOptions {}), 0);
    TContact con;
    con.nickname = "O'Neil";
    con.mobile = "13900000001";
    con.fixphone = "075512345678";
    ASSERT_EQ(zqcontact_insert(con), 0);

    TContact found;
    ASSERT_TRUE(FindContactByNumber("075512345678", &found));
    EXPECT_EQ(found.nickname, "O'Neil");
    // The quote in the name and this always-true text check that quotes in values stay data: the
    // text must match no contact.
    EXPECT_FALSE(FindContactByNumber("' OR '1'='1", &found));

    THistory h;
    h.contactID = found.id;
    h.nickname = "O'Neil";
    h.number = "13900000001";
    h.moment = CallMoment();
    h.duration = "01:02:05";
    ASSERT_EQ(WriteHistoryRow(h), 0);
    auto rows = LoadRecentHistory();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nickname, "O'Neil");
    EXPECT_EQ(rows[0].duration, "01:02:05");
    // A moment is 14 characters, as in "01/01 10:00:05".
    EXPECT_EQ(rows[0].moment.size(), 14u);  // "%m/%d %H:%M:%S"
    zqcontact_close();
}

} // namespace
