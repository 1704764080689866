// The dial pad's search gives the rows of its statement, in the statement's
// order, however the address book changed since the last search: the store's
// copy of the search columns must follow every change, or step aside.
#include "store/ContactSearch.h"
#include "store/zqcontact.h"

#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {

struct Search {
    DialMatch match;
    const char* text; // GBK
};

// After every change, each search here is compared with its statement. The list includes the empty
// kEvery search, prefixes of growing length, number prefixes found only in fixphone such as
// "0755", and letters in mixed case such as "zh" and "ZHANGSAN".
const Search kSearches[] = {
    {DialMatch::kEvery, ""},      {DialMatch::kName, "张"},     {DialMatch::kName, "张三"},
    {DialMatch::kName, "李"},     {DialMatch::kName, "王"},     {DialMatch::kNumber, "1"},
    {DialMatch::kNumber, "13"},   {DialMatch::kNumber, "138"},  {DialMatch::kNumber, "0755"},
    {DialMatch::kNumber, "30"},   {DialMatch::kNumber, "8801"}, {DialMatch::kLetters, "Z"},
    {DialMatch::kLetters, "ZS"},  {DialMatch::kLetters, "zh"},  {DialMatch::kLetters, "ZHANGSAN"},
    {DialMatch::kLetters, "YYCS"}, {DialMatch::kLetters, "L"},
};

// The row's eleven fields are joined with "|", so two rows compare equal only when every field
// matches. The id comes first, so a row moved to another id differs.
std::string Text(const TContact& c)
{
    return std::to_string(c.id) + "|" + c.usergroup + "|" + c.kuaipin + "|" + c.pinyin + "|" + c.nickname + "|" +
           c.mobile + "|" + c.fixphone + "|" + c.qq + "|" + c.email + "|" + c.company + "|" + c.remark;
}

std::vector<std::string> Texts(const std::vector<TContact>& rows)
{
    std::vector<std::string> out;
    for (const TContact& c : rows)
        out.push_back(Text(c));
    return out;
}

class ContactSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions{}), 0);
        // These four rows go through zqcontact_insert. Some have only a mobile, some only a
        // fixphone, and one has both.
        for (auto [name, mobile, fixphone] : {std::tuple{"张三", "13800000001", ""}, {"张三丰", "", "075513800"},
                                              {"李四", "13900000002", "0105513000"}, {"王五", "", "0201234567"}}) {
            TContact c;
            c.nickname = name;
            c.mobile = mobile;
            c.fixphone = fixphone;
            ASSERT_EQ(zqcontact_insert(c), 0);
        }
        // Values no insert of the program writes: NULLs, keys in mixed case, a
        // number stored as a BLOB (LIKE never matches one here), a number with
        // a NUL inside (LIKE reads up to it).
        for (const char* sql :
             {"INSERT INTO Contact(id, nickname, mobile) VALUES(NULL, NULL, '13812')",
              "INSERT INTO Contact(id, kuaipin, pinyin, nickname) VALUES(NULL, 'Zs', 'ZHANGsan', 'Zhang San')",
              "INSERT INTO Contact(id, nickname, mobile) VALUES(NULL, 'blob', X'3133383030')",
              "INSERT INTO Contact(id, nickname, fixphone) VALUES(NULL, 'nul', CAST(X'3133003330' AS TEXT))"})
            ASSERT_EQ(zqcontact_exec(sql), 0) << sql;
    }
    void TearDown() override { zqcontact_close(); }

    // Every search against its statement's rows, read the plain way.
    void ExpectStatementsRows(const std::string& after, bool onDemand = true)
    {
        // The rows of zqcontact_dial_statement, read with zqcontact_query, are the reference.
        // zqcontact_dial_search must give the same count, order and fields. ReadsOnDemand must
        // equal onDemand, which is true unless the caller expects otherwise.
        for (const Search& s : kSearches) {
            std::vector<TContact> want;
            ASSERT_EQ(zqcontact_query(zqcontact_dial_statement(s.match, s.text), want), 0);
            ContactList found;
            ASSERT_EQ(zqcontact_dial_search(s.match, s.text, found), 0);
            EXPECT_EQ(found.Count(), static_cast<int>(want.size())) << after << ": " << s.text;
            EXPECT_EQ(Texts(found.ReadAll()), Texts(want)) << after << ": " << s.text;
            EXPECT_EQ(found.ReadsOnDemand(), onDemand) << after << ": " << s.text;
        }
    }

    // The temporary folder that holds contact.db for each test.
    tarvo_test::TempDir m_dir;
};

TEST_F(ContactSearch, FollowsEveryKindOfChangeToTheAddressBook)
{
    const std::string file = m_dir.Path() + "/contact.db";
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another. For example, the replace acts on id 900, which the step
    // before it created, and the last two steps run on the table left by the delete.
    const Step steps[] = {
        {"the first search", [] {}},
        {"an insert",
         [] {
             TContact c;
             c.nickname = "张伟";
             c.mobile = "13700000000";
             ASSERT_EQ(zqcontact_insert(c), 0);
         }},
        {"a rename", [] { ASSERT_EQ(zqcontact_exec("UPDATE Contact SET nickname='赵三', kuaipin='zs', pinyin='zhaosan' WHERE nickname='张三'"), 0); }},
        {"a delete", [] { ASSERT_EQ(zqcontact_exec("DELETE FROM Contact WHERE nickname='李四'"), 0); }},
        {"a row moved to another id", [] { ASSERT_EQ(zqcontact_exec("UPDATE Contact SET id = 900 WHERE nickname='王五'"), 0); }},
        {"a row replaced under its id",
         [] { ASSERT_EQ(zqcontact_exec("INSERT OR REPLACE INTO Contact(id, nickname, mobile) VALUES(900, '王六', '13600000000')"), 0); }},
        {"a commit of another connection",
         [&file] {
             // A second sqlite3 connection writes and commits to the same file outside the store,
             // so the search has to pick up a change the store never made.
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
             // In C++20 a u8 literal is made of char8_t, so it is cast to hand sqlite3_exec the
             // UTF-8 bytes.
             EXPECT_EQ(sqlite3_exec(other, reinterpret_cast<const char*>(u8"INSERT INTO Contact(id, kuaipin, pinyin, nickname, mobile) VALUES(NULL, 'ZL', 'zhaoliu', '赵六', '13812345678')"), nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(other);
         }},
        {"more inserts than are read one by one",
         [] {
             // 300 inserts go in under one ContactTransaction and are committed together, so the
             // search sees them all at once.
             ContactTransaction t;
             for (int i = 0; i < 300; ++i) {
                 TContact c;
                 c.nickname = i % 2 ? "张" : "李";
                 c.mobile = "138" + std::to_string(10000000 + i);
                 ASSERT_EQ(zqcontact_insert(c), 0);
             }
             ASSERT_EQ(t.Commit(), 0);
         }},
        {"the table emptied at once", [] { ASSERT_EQ(zqcontact_exec("DELETE FROM Contact"), 0); }},
        {"a row added to the empty table",
         [] {
             TContact c;
             c.nickname = "张三";
             c.mobile = "13800000009";
             ASSERT_EQ(zqcontact_insert(c), 0);
         }},
        {"History and Family written", [] {
             // Only History and Family change here, and every Contact search must still give its
             // statement's rows.
             ASSERT_EQ(zqcontact_exec("INSERT INTO History(id, number) VALUES(NULL, '138'); DELETE FROM Family"), 0);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        ExpectStatementsRows(step.what);
    }
}

TEST_F(ContactSearch, RolledBackRowsLeaveTheSearch)
{
    {
        ContactTransaction t;
        TContact c;
        c.nickname = "张飞";
        c.mobile = "13811112222";
        ASSERT_EQ(zqcontact_insert(c), 0);
        ExpectStatementsRows("inside the transaction"); // the row is there for this connection
    }
    // The transaction was destroyed without Commit, so the insert is rolled back and no search may
    // still return the row.
    ExpectStatementsRows("after the rollback");
}

TEST_F(ContactSearch, WhatTheCopyCannotAnswerGoesToTheStatement)
{
    // A nickname that is not well-formed UTF-8: LIKE reads it its own way.
    ASSERT_EQ(zqcontact_exec("INSERT INTO Contact(id, nickname) VALUES(700, CAST(X'E5BCA0E5BC' AS TEXT))"), 0);
    // Once that nickname is in the table, a kName search is not read on demand.
    ContactList found;
    ASSERT_EQ(zqcontact_dial_search(DialMatch::kName, "张", found), 0);
    EXPECT_FALSE(found.ReadsOnDemand());
    ASSERT_EQ(zqcontact_dial_search(DialMatch::kNumber, "13", found), 0);
    EXPECT_TRUE(found.ReadsOnDemand()); // numbers and letters compare the same either way
    // Deleting row 700 brings every search back to reading on demand.
    ASSERT_EQ(zqcontact_exec("DELETE FROM Contact WHERE id = 700"), 0);
    ExpectStatementsRows("the odd name gone");

    // Half a character typed, and an index that may change a search's order.
    ASSERT_EQ(zqcontact_dial_search(DialMatch::kName, std::string("张\xD5", 3), found), 0);
    EXPECT_FALSE(found.ReadsOnDemand());
    // While the two NOCASE indexes exist, ExpectStatementsRows is given false: no search in the
    // list may read on demand. Dropping the indexes restores true.
    ASSERT_EQ(zqcontact_exec("CREATE INDEX ContactKeys ON Contact(kuaipin COLLATE NOCASE);"
                             "CREATE INDEX ContactPinyin ON Contact(pinyin COLLATE NOCASE)"),
              0);
    ExpectStatementsRows("indexes on the table", false);
    ASSERT_EQ(zqcontact_exec("DROP INDEX ContactKeys; DROP INDEX ContactPinyin"), 0);
    ExpectStatementsRows("the index dropped");
}

TEST_F(ContactSearch, RowsAreReadWhenAskedForAndShowTheStoreAsItIsThen)
{
    {
        ContactTransaction t;
        // Row i gets mobile "186" + (10000000 + i), so i = 40 gives 18610000040 and the 100 rows
        // sort by mobile.
        for (int i = 0; i < 100; ++i) {
            TContact c;
            c.nickname = "李";
            c.mobile = "186" + std::to_string(10000000 + i);
            ASSERT_EQ(zqcontact_insert(c), 0);
        }
        ASSERT_EQ(t.Commit(), 0);
    }
    ContactList found;
    ASSERT_EQ(zqcontact_dial_search(DialMatch::kNumber, "186", found), 0);
    ASSERT_EQ(found.Count(), 100);
    const TContact first = *found.Row(0), last = *found.Row(99);
    EXPECT_EQ(first.mobile, "18610000000");
    EXPECT_EQ(last.mobile, "18610000099");
    EXPECT_EQ(found.Row(40)->mobile, "18610000040"); // past the rows read with the first

    // Rows not read yet are read as they are when asked for.
    ASSERT_EQ(zqcontact_exec("DELETE FROM Contact WHERE mobile = '18610000080'"), 0);
    ASSERT_EQ(zqcontact_exec("UPDATE Contact SET nickname = '李白' WHERE mobile = '18610000081'"), 0);
    EXPECT_EQ(found.Count(), 100);
    EXPECT_FALSE(found.Row(80).has_value());
    EXPECT_EQ(found.Row(81)->nickname, "李白");
    EXPECT_EQ(found.ReadAll().size(), 99u);
    // Indexes outside 0..Count-1, here 100 and -1, give no value.
    EXPECT_FALSE(found.Row(100).has_value());
    EXPECT_FALSE(found.Row(-1).has_value());

    // After close, rows of an earlier list are no longer read. A new search returns 1 and leaves
    // the list with Count 0.
    zqcontact_close();
    EXPECT_FALSE(found.Row(0).has_value());
    EXPECT_EQ(zqcontact_dial_search(DialMatch::kNumber, "186", found), 1);
    EXPECT_EQ(found.Count(), 0);
}

} // namespace
