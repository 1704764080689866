#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/rc4.h"
#include "store/zqcontact.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TempDir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

const char* kRecordKey = "Moss grows under oaks.";

ZQContactOptions Options(bool callService)
{
    ZQContactOptions o;
    o.callService = callService;
    o.servicePhone = "4006001234";
    o.serviceQQ = "12345";
    o.companyName = "Tarvo公司";
    o.recordKey = kRecordKey;
    return o;
}

// Reads contact.db through a connection of its own, bypassing the store.
std::vector<std::vector<std::string>> Raw(const std::string& folder, const char* sql)
{
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    if (sqlite3_open((folder + "contact.db").c_str(), &db) == SQLITE_OK) {
        sqlite3_exec(
            db, sql,
            [](void* ctx, int n, char** v, char**) {
                std::vector<std::string> row;
                for (int i = 0; i < n; ++i)
                    row.push_back(v[i] ? v[i] : "<null>");
                static_cast<std::vector<std::vector<std::string>>*>(ctx)->push_back(row);
                return 0;
            },
            &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

class ContactStore : public ::testing::Test {
protected:
    void SetUp() override { m_folder = m_dir.Path() + "/"; }
    void TearDown() override { zqcontact_close(); }

    std::vector<TContact> Contacts(const std::string& sql = "SELECT * FROM Contact ORDER BY id")
    {
        std::vector<TContact> list;
        EXPECT_EQ(zqcontact_query(sql, list), 0) << sql;
        return list;
    }
    std::vector<THistory> History(const std::string& sql = "SELECT * FROM History ORDER BY id")
    {
        std::vector<THistory> list;
        EXPECT_EQ(zqcontact_query(sql, list), 0) << sql;
        return list;
    }

    tarvo_test::TempDir m_dir;
    std::string m_folder;
};

TEST_F(ContactStore, CreatesTheThreeTablesWithTheirExactStatements)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    auto rows = Raw(m_folder, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "CREATE TABLE History(id INTEGER PRIMARY KEY, contactID INTEGER, numberType TEXT, kuaipin "
                          "TEXT, pinyin TEXT, nickname TEXT, number TEXT, moment TEXT, duration TEXT)");
    EXPECT_EQ(rows[1][1], "CREATE TABLE Family(id INTEGER PRIMARY KEY, nickname TEXT, phonenumber TEXT)");
    EXPECT_EQ(rows[2][1], "CREATE TABLE Contact(id INTEGER PRIMARY KEY, usergroup TEXT, kuaipin TEXT, pinyin TEXT, "
                          "nickname TEXT, mobile TEXT, fixphone TEXT, qq TEXT, email TEXT, company TEXT, remark TEXT)");
}

TEST_F(ContactStore, OnlyTheOwnerReadsTheStoreItsJournalAndADamagedCopy)
{
    auto mode = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
    };
    const mode_t oldMask = umask(022);
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_EQ(mode(m_folder + "contact.db"), 0600u);
    zqcontact_close();

    // A file an earlier version made readable to all is narrowed when opened.
    chmod((m_folder + "contact.db").c_str(), 0644);
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_EQ(mode(m_folder + "contact.db"), 0600u);
    zqcontact_close();

    // A damaged one is set aside as it was narrowed, and the new file is too.
    {
        std::ofstream out(m_folder + "contact.db", std::ios::binary | std::ios::trunc);
        out << std::string(4096, 'x');
    }
    chmod((m_folder + "contact.db").c_str(), 0644);
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_EQ(mode(m_folder + "contact.db"), 0600u);
    EXPECT_EQ(mode(m_folder + "contact.db.damaged"), 0600u);
    umask(oldMask);
}

TEST_F(ContactStore, SeedRowsFollowTheSwitchOnlyWhenContactIsNew)
{
    struct Case {
        bool firstSwitch, secondSwitch;
        std::vector<int> ids;
    };
    for (const Case& c : {Case{false, true, {2}}, Case{true, false, {1, 2}}}) {
        tarvo_test::TempDir dir;
        std::string folder = dir.Path() + "/";
        ASSERT_EQ(zqcontact_open(folder, Options(c.firstSwitch)), 0);
        zqcontact_close();
        // A later sign-in with the switch changed adds nothing.
        ASSERT_EQ(zqcontact_open(folder, Options(c.secondSwitch)), 0);
        std::vector<TContact> list;
        ASSERT_EQ(zqcontact_query("SELECT * FROM Contact ORDER BY id", list), 0);
        std::vector<int> ids;
        for (auto& row : list)
            ids.push_back(row.id);
        EXPECT_EQ(ids, c.ids) << "switch " << c.firstSwitch;
        zqcontact_close();
    }
}

TEST_F(ContactStore, SeedRowsCarryTheBrandValues)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    auto rows = Contacts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].usergroup, "system");
    EXPECT_EQ(rows[0].nickname, "客服中心");
    EXPECT_EQ(rows[0].fixphone, "4006001234");
    EXPECT_EQ(rows[0].kuaipin, "KFZX");
    EXPECT_EQ(rows[1].fixphone, "8801");
    EXPECT_EQ(rows[1].qq, "12345");
    EXPECT_EQ(rows[1].company, "Tarvo公司");
    EXPECT_EQ(rows[1].remark, "请呼叫我，以便测试您的通话声音!");
    // Stored as UTF-8; LIKE matches the upper-case seed key from lower-case input.
    EXPECT_EQ(Raw(m_folder, "SELECT nickname FROM Contact WHERE id = 2")[0][0], reinterpret_cast<const char*>(u8"语音测试"));
    EXPECT_EQ(Contacts(SqlFormat(contact_sql::kSearchContactLetters, "kf", "kf")).size(), 1u);
}

TEST_F(ContactStore, ExistingDatabaseGetsNoSeedsAndNoImport)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    ASSERT_EQ(zqcontact_exec("DELETE FROM Contact"), 0);
    zqcontact_close();
    std::ofstream(m_folder + "contact.dat", std::ios::binary) << std::string(1252, 'x');
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_TRUE(Contacts().empty());
    EXPECT_TRUE(platform::FileExists(m_folder + "contact.dat"));
}

// A contact.db written before the readings changed holds 广州 keyed anzhou:
// opening it rebuilds the keys of the user's contacts and of their calls, so
// "gz" finds 广州 after the update; the built-in rows keep their fixed keys.
TEST_F(ContactStore, KeysOfOlderReadingsAreRebuiltOnceWhenOpened)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    zqcontact_close();
    const std::string u8 = platform::GbkToUtf8("广州办事处");
    const std::string old = "INSERT INTO Contact VALUES(7, 'normal', 'azbsc', 'anzhoubanshichu', '" + u8 +
                            "', '13800000000', '', '', '', '', '');"
                            "INSERT INTO History VALUES(NULL, 7, 'mobile', 'azbsc', 'anzhoubanshichu', '" +
                            u8 + "', '13800000000', '01/02 03:04:05', '00:00:10');"
                            "PRAGMA user_version = 0;";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder + "contact.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_EQ(Raw(m_folder, "SELECT kuaipin, pinyin FROM Contact WHERE id = 7"),
              (std::vector<std::vector<std::string>>{{"gzbsc", "guangzhoubanshichu"}}));
    EXPECT_EQ(Raw(m_folder, "SELECT kuaipin, pinyin FROM History WHERE contactID = 7"),
              (std::vector<std::vector<std::string>>{{"gzbsc", "guangzhoubanshichu"}}));
    EXPECT_EQ(Raw(m_folder, "SELECT kuaipin FROM Contact WHERE id IN (1, 2) ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"KFZX"}, {"YYCS"}}));
    EXPECT_EQ(Contacts("SELECT * FROM Contact WHERE kuaipin LIKE 'gz%' OR pinyin LIKE 'gz%'").size(), 1u);

    // Rebuilt once: a key written afterwards by other means stays.
    zqcontact_close();
    ASSERT_EQ(sqlite3_open((m_folder + "contact.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE Contact SET kuaipin = 'x' WHERE id = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_EQ(Raw(m_folder, "SELECT kuaipin FROM Contact WHERE id = 7"), (std::vector<std::vector<std::string>>{{"x"}}));
}

// Calls to family numbers used to carry the family row's id, which is also
// a contact's: the file of an earlier version has them so. Opening it tells
// them apart once and gives them the family kind of id, losing no row; from
// then on renaming or deleting a contact leaves the family calls alone.
TEST_F(ContactStore, FamilyCallsOfAnOlderFileAreToldApartOnceAndOutliveTheContacts)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0); // seeds contacts 1 and 2
    TContact zed;
    zed.nickname = "Zed";
    zed.mobile = "13700000003";
    ASSERT_EQ(zqcontact_insert(zed), 0);
    const std::vector<TContact> contacts = Contacts();
    ASSERT_EQ(contacts.size(), 3u);
    zed = contacts[2];
    ASSERT_EQ(zed.id, 3);
    const TContact voice = contacts[1];
    for (const TFamily& f : {TFamily {0, "妈妈", "13900000002"}, TFamily {0, "爸爸", "13900000005"},
                             TFamily {0, "奶奶", "13900000006"}})
        ASSERT_EQ(zqcontact_insert_family(f), 0);
    zqcontact_close();

    struct Row {
        int contactID;                     // as the older version wrote it
        const TContact* keys;              // whose name and keys it carries (nullptr: its own name, no keys)
        const char* nickname;
        const char* number;
        const char* duration;
        int after;                         // its contactID once the file is opened
    } rows[] = {
        {3, nullptr, "奶奶", "13900000006", "00:00:10", -3},      // family 3, never renamed
        {3, &zed, nullptr, "13700000003", "00:01:00", 3},         // Zed's own call
        {3, &zed, nullptr, "13700000099", "00:00:02", 3},         // Zed's, to a number he has no more
        {2, &voice, nullptr, "13900000005", "00:00:05", -2},      // family 2, renamed with contact 2
        {2, &voice, nullptr, "8801", "00:00:09", 2},              // the voice test's own call
        {1, nullptr, "妈妈", "13900000002", "00:00:00", -1},      // family 1; contact 1 is the service
        {7, nullptr, "旧号", "13900000099", "00:00:03", -7},      // a family number gone since, no contact 7
        {3, &zed, nullptr, "13700000003", "1", 3},               // a callback: found by its number
        {0, nullptr, "", "13300000000", "00:00:04", 0},
    };
    std::string old = "PRAGMA user_version = 1;";
    for (const Row& r : rows) {
        const std::string name = platform::GbkToUtf8(r.keys ? r.keys->nickname : r.nickname);
        old += "INSERT INTO History VALUES(NULL, " + std::to_string(r.contactID) + ", 'mobile', '" +
               (r.keys ? r.keys->kuaipin : "") + "', '" + (r.keys ? r.keys->pinyin : "") + "', '" + name + "', '" +
               r.number + "', '01/02 03:04:05', '" + r.duration + "');";
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder + "contact.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    std::vector<THistory> calls = History();
    ASSERT_EQ(calls.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(calls[i].contactID, rows[i].after) << "row " << i << " to " << rows[i].number;
    EXPECT_EQ(Raw(m_folder, "PRAGMA user_version"), (std::vector<std::vector<std::string>>{{"2"}}));

    // Once: a row written with a contact's id afterwards is taken as the contact's.
    zqcontact_close();
    ASSERT_EQ(sqlite3_open((m_folder + "contact.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE History SET contactID = 3 WHERE id = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(zqcontact_open(m_folder, Options(true)), 0);
    EXPECT_EQ(History("SELECT * FROM History WHERE id = 1")[0].contactID, 3);
    ASSERT_EQ(zqcontact_exec("UPDATE History SET contactID = -3 WHERE id = 1"), 0);

    // Renaming contact 2 and deleting contact 3 touch only their own calls.
    TContact renamed = voice;
    renamed.nickname = "测试";
    ASSERT_EQ(zqcontact_update(renamed), 0);
    ASSERT_EQ(zqcontact_delete(zed), 0);
    calls = History();
    std::vector<std::pair<int, std::string>> left;
    for (const THistory& h : calls)
        left.emplace_back(h.contactID, h.nickname);
    EXPECT_EQ(left, (std::vector<std::pair<int, std::string>> {
                        {-3, "奶奶"}, {-2, "语音测试"}, {2, "测试"}, {-1, "妈妈"}, {-7, "旧号"}, {0, ""}}));
}

std::string FileRecord(const std::string& nickname, const std::string& mobile, const std::string& remark)
{
    std::string rec(1252, '\0');
    std::memcpy(&rec[68], nickname.data(), nickname.size());
    std::memcpy(&rec[196], mobile.data(), mobile.size());
    std::memcpy(&rec[324], "010-1234", 8);
    std::memcpy(&rec[452], std::string(32, '7').data(), 32); // a full field has no terminator
    std::memcpy(&rec[740], remark.data(), remark.size());
    rc4_crypt(reinterpret_cast<const unsigned char*>(kRecordKey), reinterpret_cast<unsigned char*>(rec.data()),
              rec.size(), strlen(kRecordKey));
    return rec;
}

TEST_F(ContactStore, ImportsWholeRecordsOfTheLegacyFileOnceAndDeletesIt)
{
    std::ofstream(m_folder + "contact.dat", std::ios::binary)
        << FileRecord("张三", "138 0013-8000", "O'Brien") << FileRecord("Li明2", "", "") << std::string(100, 'z');
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    EXPECT_FALSE(platform::FileExists(m_folder + "contact.dat"));
    auto rows = Contacts("SELECT * FROM Contact WHERE usergroup = 'normal' ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nickname, "张三");
    EXPECT_EQ(rows[0].kuaipin, "zs");
    EXPECT_EQ(rows[0].pinyin, "zhangsan");
    EXPECT_EQ(rows[0].mobile, "13800138000");
    EXPECT_EQ(rows[0].fixphone, "0101234");
    EXPECT_EQ(rows[0].qq, std::string(32, '7'));
    EXPECT_EQ(rows[0].remark, "O'Brien");
    EXPECT_EQ(rows[1].kuaipin, "lim2");
    EXPECT_EQ(rows[1].pinyin, "liming2");
}

TEST_F(ContactStore, NamesWithQuotesSurviveEveryStatement)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    TContact c;
    c.nickname = "O'Neil '张'";
    c.mobile = "139-1234 5678";
    c.remark = "'); DROP TABLE Contact; --";
    ASSERT_EQ(zqcontact_insert(c), 0);
    auto rows = Contacts(SqlFormat(contact_sql::kSearchContactName, "O'Neil"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nickname, c.nickname);
    EXPECT_EQ(rows[0].remark, c.remark);
    EXPECT_EQ(rows[0].mobile, "13912345678");
    EXPECT_EQ(rows[0].kuaipin, "o'neil 'z'");

    // The history row of a call to that contact, and the lookup that builds it.
    std::vector<TContact> owner;
    ASSERT_EQ(zqcontact_query(SqlFormat(contact_sql::kContactOfNumber, "13912345678", "13912345678"), owner), 0);
    ASSERT_EQ(owner.size(), 1u);
    ASSERT_EQ(zqcontact_exec(SqlFormat(contact_sql::kInsertHistory, owner[0].id, "mobile", owner[0].kuaipin,
                                       owner[0].pinyin, owner[0].nickname, "139'1", "12/14 10:00:00", "00:01:02")),
              0);
    auto calls = History(SqlFormat(contact_sql::kSearchHistoryName, "O'Neil"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, "139'1");
    EXPECT_EQ(calls[0].contactID, owner[0].id);

    // Update renames the contact and its history; the numbers stay as given.
    TContact renamed = rows[0];
    renamed.nickname = "D'Arcy";
    renamed.mobile = "139 1234";
    ASSERT_EQ(zqcontact_update(renamed), 0);
    rows = Contacts(SqlFormat(contact_sql::kContactForEditor, renamed.id));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nickname, "D'Arcy");
    EXPECT_EQ(rows[0].mobile, "139 1234");
    calls = History();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].nickname, "D'Arcy");
    EXPECT_EQ(calls[0].pinyin, "d'arcy");

    ASSERT_EQ(zqcontact_exec(SqlFormat(contact_sql::kDeleteHistoryOfNumber, "139'1")), 0);
    EXPECT_TRUE(History().empty());
    ASSERT_EQ(zqcontact_exec(SqlFormat(contact_sql::kInsertHistory, renamed.id, "mobile", "", "", "", "1", "", "")), 0);
    ASSERT_EQ(zqcontact_delete(renamed), 0);
    EXPECT_TRUE(Contacts(SqlFormat(contact_sql::kSearchContactName, "D'")).empty());
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Contacts().size(), 1u); // the voice-test row and nothing else
}

TEST_F(ContactStore, FamilyNumbersAreCleanedOnInsertOnly)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    ASSERT_EQ(zqcontact_insert_family({0, "妈妈's", "138-0000 1111"}), 0);
    std::vector<TFamily> family;
    ASSERT_EQ(zqcontact_query(contact_sql::kAllFamily, family), 0);
    ASSERT_EQ(family.size(), 1u);
    EXPECT_EQ(family[0].phonenumber, "13800001111");
    EXPECT_EQ(family[0].nickname, "妈妈's");
    ASSERT_EQ(zqcontact_update_family({family[0].id, "爸爸", "010-1"}), 0);
    family.clear();
    ASSERT_EQ(zqcontact_query(contact_sql::kAllFamily, family), 0);
    EXPECT_EQ(family[0].phonenumber, "010-1");
    ASSERT_EQ(zqcontact_clear_family(), 0);
    family.clear();
    ASSERT_EQ(zqcontact_query(contact_sql::kAllFamily, family), 0);
    EXPECT_TRUE(family.empty());
}

TEST_F(ContactStore, RowsOfAnotherShapeAreSkipped)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    ASSERT_EQ(zqcontact_exec(SqlFormat(contact_sql::kInsertHistory, 0, "fixphone", "", "", "", "0101", "", "")), 0);
    std::vector<TContact> contacts;
    EXPECT_EQ(zqcontact_query("SELECT * FROM History", contacts), 0);
    EXPECT_EQ(zqcontact_query("SELECT id, nickname FROM Contact", contacts), 0);
    EXPECT_TRUE(contacts.empty());
    std::vector<TFamily> family;
    EXPECT_EQ(zqcontact_query("SELECT id, usergroup, nickname FROM Contact", family), 0);
    EXPECT_EQ(family.size(), 1u); // three columns read as a family row, as any 3-column SELECT
}

TEST_F(ContactStore, ClosedStoreFailsAndLeavesListsAlone)
{
    std::vector<TContact> list(1);
    EXPECT_EQ(zqcontact_query("SELECT * FROM Contact", list), 1);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(zqcontact_exec("DELETE FROM Contact"), 1);
    EXPECT_EQ(zqcontact_insert(TContact{}), 1);
    ContactTransaction t;
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.Commit(), 1);
}

TEST_F(ContactStore, FailedStatementsReportOne)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    std::vector<TContact> list;
    EXPECT_EQ(zqcontact_query("SELECT * FROM Nowhere", list), 1);
    EXPECT_EQ(zqcontact_exec("not sql"), 1);
    EXPECT_EQ(zqcontact_exec(""), 1); // what SqlFormat gives for a faulty call
}

TEST_F(ContactStore, TransactionRollsBackWhenNotCommitted)
{
    ASSERT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    {
        ContactTransaction t;
        ASSERT_TRUE(t.Active());
        ASSERT_EQ(zqcontact_insert(TContact{}), 0);
    }
    EXPECT_EQ(Contacts().size(), 1u);
    {
        ContactTransaction t;
        ASSERT_EQ(zqcontact_insert(TContact{}), 0);
        EXPECT_EQ(t.Commit(), 0);
    }
    EXPECT_EQ(Contacts().size(), 2u);
}

TEST_F(ContactStore, OpenFailures)
{
    // A folder that is not there cannot hold the file.
    EXPECT_EQ(zqcontact_open(m_folder + "missing/", Options(false)), 1);
    EXPECT_FALSE(zqcontact_is_open());
    EXPECT_EQ(zqcontact_open(m_folder + "../", Options(false)), 1);
    // A file that is no database is set aside and a new store made
    // (StoreDamageTest.cpp); the store is open on the new file.
    std::ofstream(m_folder + "contact.db", std::ios::binary) << std::string(4096, 'j');
    EXPECT_EQ(zqcontact_open(m_folder, Options(false)), 0);
    EXPECT_TRUE(zqcontact_is_open());
    EXPECT_EQ(Contacts().size(), 1u);
}

TEST(ContactUserFolder, RefusesIdsThatAreNotOneFolderName)
{
    tarvo_test::TempDir dir;
    std::string root = dir.Path() + "/";
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc", "a\nb"}) {
        std::string folder = "unchanged";
        EXPECT_EQ(zqcontact_user_folder(root, bad, folder), kContactBadUser) << bad;
        EXPECT_EQ(folder, "unchanged");
    }
    std::string folder;
    // 0x5C as the trail byte of a GBK character is no backslash.
    for (const char* good : {"10086", "a.b@c.com", "..x", "\x95\x5C"}) {
        ASSERT_EQ(zqcontact_user_folder(root, good, folder), kContactOk) << good;
        EXPECT_EQ(folder, root + good + "/");
        EXPECT_TRUE(platform::FolderExists(folder));
    }
}

TEST(SqlFormat, QuotesTextsAndRefusesWhatItCannotCheck)
{
    EXPECT_EQ(SqlFormat("a = '%q' AND b = %d AND c LIKE '%q%%'", std::string("it's"), 7, "x'"),
              "a = 'it''s' AND b = 7 AND c LIKE 'x''%'");
    EXPECT_EQ(SqlFormat("%Q", static_cast<const char*>(nullptr)), "''");
    EXPECT_EQ(SqlFormat("a = '%s'", "x"), "");  // unquoted text
    EXPECT_EQ(SqlFormat("a = %d", "x"), "");    // a text where a number goes
    EXPECT_EQ(SqlFormat("a = '%q'", 3), "");    // a number where a text goes
    EXPECT_EQ(SqlFormat("a = '%q'"), "");       // missing argument
    EXPECT_EQ(SqlFormat("a", 1), "");           // extra argument
    EXPECT_EQ(SqlQuote("O'Neil''"), "O''Neil''''");
}

} // namespace
