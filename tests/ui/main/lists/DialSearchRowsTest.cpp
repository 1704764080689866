// The dial-pad search over a large address book gives exactly the rows that
// its statement gives when read out the plain way (sqlite3_exec on a second
// connection, every text through iconv), field by field and in the same
// order, for every kind of typed text.
#include "lists/CallStoreFixture.h"
#include "ui/main/calling/CallRecords.h"

#include <iconv.h>
#include <sqlite3.h>

using namespace liststest;

namespace {

std::string Gbk(const char* utf8)
{
    if (!utf8)
        return {};
    iconv_t cd = iconv_open("CP936", "UTF-8");
    std::string in = utf8, out(in.size() * 2 + 8, '\0');
    char* src = in.data();
    size_t inLeft = in.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string Utf8(const std::string& gbk)
{
    iconv_t cd = iconv_open("UTF-8", "CP936");
    std::string in = gbk, out(in.size() * 3 + 8, '\0');
    char* src = in.data();
    size_t inLeft = in.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// The rows of `sql` as one text per row, every column in order.
std::vector<std::string> Reference(const std::string& dbPath, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto onRow = [](void* out, int n, char** v, char**) {
        std::string row;
        for (int i = 0; i < n; ++i)
            row += (i == 0 ? std::string(v[i] ? v[i] : "") : Gbk(v[i])) + "|";
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, Utf8(sql).c_str(), onRow, &rows, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    return rows;
}

std::vector<std::string> Rows(const std::vector<TContact>& list)
{
    std::vector<std::string> rows;
    for (const TContact& c : list)
        rows.push_back(std::to_string(c.id) + "|" + c.usergroup + "|" + c.kuaipin + "|" + c.pinyin + "|" +
                       c.nickname + "|" + c.mobile + "|" + c.fixphone + "|" + c.qq + "|" + c.email + "|" +
                       c.company + "|" + c.remark + "|");
    return rows;
}

using DialSearchRows = CallStore;

TEST_F(DialSearchRows, TenThousandContactsGiveTheStatementsOwnRowsInOrder)
{
    const char* surnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴"};
    const char* given[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰"};
    {
        ContactTransaction t;
        for (int i = 0; i < 10000; ++i) {
            TContact c;
            c.nickname = std::string(surnames[i % 10]) + given[(i / 10) % 12] + given[(i / 120) % 12];
            if (i % 7 != 0)
                c.mobile = "13" + std::to_string(800000000 + i * 7919 % 100000000);
            if (i % 3 == 0)
                c.fixphone = "0755" + std::to_string(2000000 + i);
            if (i % 11 == 0)
                c.remark = "备注 " + std::to_string(i);
            ASSERT_EQ(zqcontact_insert(c), 0);
        }
        // Rows written by other means: NULL columns, a name of letters and digits.
        ASSERT_EQ(zqcontact_exec("INSERT INTO Contact(id, nickname, mobile) VALUES(NULL, '张空', '13912345678')"), 0);
        ASSERT_EQ(zqcontact_exec("INSERT INTO Contact(id, kuaipin, pinyin, nickname, fixphone) "
                                 "VALUES(NULL, 'ZA', 'zhanga', 'Zhang A 1', '02013800')"),
                  0);
        t.Commit();
    }
    const std::string db = m_store.Dir().Path() + "/contact.db";
    const char* typed[] = {"z", "zh", "zha", "zhang", "zhangw", "ZS", "wy", "q",     "1",  "13",   "138",
                           "1380", "13800", "139123", "0755", "5",  "380", "张",    "张伟", "李娜敏", "*", "",
                           "9x"};
    size_t total = 0;
    for (const char* t : typed) {
        const std::string sql = DialSearchStatement(t);
        std::vector<std::string> want = Reference(db, sql);
        EXPECT_EQ(Rows(SearchDialContacts(t).ReadAll()), want) << "typed \"" << t << "\": " << sql;
        total += want.size();
    }
    EXPECT_GT(total, 50000u);  // the cases cover large results, not only small ones
}

} // namespace
