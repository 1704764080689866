// A contact.db in a temporary folder with a small address book and call
// history, for the history page and the dial-pad lists.
//
// Contacts (in insertion order):
//   张三 zhangsan  mobile 13800000001
//   李四 lisi      mobile 13900000002, fixphone 0105513000
//   王五 wangwu    fixphone 0201234567 only
//   赵六 zhaoliu   mobile 15000000004
// History rows (ids 1..6, oldest first):
//   1 张三 13800000001 direct 00:01:10
//   2 (no contact) 13300000009 direct 00:00:00 (never answered)
//   3 李四 13900000002 callback accepted "1"
//   4 张三 13800000001 direct 00:00:05
//   5 (no contact) 13300000009 callback refused "0"
//   6 赵六 13800000001 direct 00:02:00 (another contact with 张三's number)
#pragma once

#include "tests/TempDir.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace liststest {

inline TContact Contact(const char* name, const char* mobile, const char* fixphone)
{
    TContact c;
    c.nickname = name;
    c.mobile = mobile;
    c.fixphone = fixphone;
    return c;
}

inline int AddHistory(int contactID, const std::string& number, const std::string& duration,
                      const std::string& moment = "12/14 10:00:00")
{
    THistory h;
    std::vector<TContact> owner;
    if (contactID > 0)
        zqcontact_query(SqlFormat(contact_sql::kContactById, contactID), owner);
    const TContact none;
    const TContact& c = owner.empty() ? none : owner.front();
    return zqcontact_exec(SqlFormat(contact_sql::kInsertHistory, contactID, c.mobile == number ? "mobile" : "fixphone",
                                    c.kuaipin, c.pinyin, c.nickname, number, moment, duration));
}

// Fills the open store with the address book and history described above;
// the contact ids go to ids.
inline void FillCallStore(std::vector<int>& ids)
{
    for (const TContact& c : {Contact("张三", "13800000001", ""), Contact("李四", "13900000002", "0105513000"),
                              Contact("王五", "", "0201234567"), Contact("赵六", "15000000004", "")}) {
        ASSERT_EQ(zqcontact_insert(c), 0);
        std::vector<TContact> newest;
        zqcontact_query(contact_sql::kNewestContact, newest);
        ASSERT_EQ(newest.size(), 1u);
        ids.push_back(newest.front().id);
    }
    ASSERT_EQ(AddHistory(ids[0], "13800000001", "00:01:10"), 0);
    ASSERT_EQ(AddHistory(0, "13300000009", "00:00:00"), 0);
    ASSERT_EQ(AddHistory(ids[1], "13900000002", "1"), 0);
    ASSERT_EQ(AddHistory(ids[0], "13800000001", "00:00:05"), 0);
    ASSERT_EQ(AddHistory(0, "13300000009", "0"), 0);
    ASSERT_EQ(AddHistory(ids[3], "13800000001", "00:02:00"), 0);
}

// An empty contact.db (the seeded rows removed) in a temporary folder.
class CallStoreFolder {
public:
    bool Open()
    {
        return zqcontact_open(m_dir.Path() + "/", ZQContactOptions{}) == 0 && zqcontact_exec("DELETE FROM Contact") == 0;
    }
    ~CallStoreFolder() { zqcontact_close(); }
    const tarvo_test::TempDir& Dir() const { return m_dir; }

private:
    tarvo_test::TempDir m_dir;
};

class CallStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_store.Open()); }
    void Fill() { FillCallStore(m_ids); }

    CallStoreFolder m_store;
    std::vector<int> m_ids; // contact ids of 张三, 李四, 王五, 赵六
};

// The ids of the rows, in list order.
inline std::vector<int> Ids(const std::vector<THistory>& rows)
{
    std::vector<int> ids;
    for (const THistory& r : rows)
        ids.push_back(r.id);
    return ids;
}

inline std::vector<std::string> Names(const std::vector<TContact>& rows)
{
    std::vector<std::string> names;
    for (const TContact& r : rows)
        names.push_back(r.nickname);
    return names;
}

} // namespace liststest
