// The contact and family-number tasks write contact.db from their worker:
// what a download inserts or skips, how the Family table follows the
// service's number, and that a refusal leaves the store alone.
#include "service/ContactTasks.h"

#include "app/ZQValue.h"
#include "service/TaskRun.h"
#include "service/TaskTable.h"
#include "store/ContactStatements.h"
#include "store/zqcontact.h"
#include "store/StoreTrouble.h"
#include "tests/ReadOnlyFolder.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <functional>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class ContactTasksTest : public servicetest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
        m_seeded = Contacts().size();
    }
    void TearDown() override
    {
        zqcontact_close();
        ServiceTest::TearDown();
    }
    int Run(TaskOperation op, const std::string& answer)
    {
        m_server = std::make_unique<LoopbackServer>(std::vector<Reply> {Reply::Json(answer)});
        PointAt(m_server->Base());
        TaskRun run(nullptr, "t", {}, servicetest::InputAtStart(op));
        return op(run);
    }
    std::string LastTarget()
    {
        auto r = m_server->Requests();
        return r.empty() ? "" : r.back().substr(0, r.back().find(" HTTP/1.0"));
    }
    static std::vector<TContact> Contacts()
    {
        std::vector<TContact> list;
        zqcontact_query(contact_sql::kAllContacts, list);
        return list;
    }
    static std::vector<TFamily> Family()
    {
        std::vector<TFamily> list;
        zqcontact_query(contact_sql::kAllFamily, list);
        return list;
    }
    const TContact* Find(const std::vector<TContact>& list, const std::string& mobile, const std::string& fix)
    {
        for (const TContact& c : list)
            if (c.mobile == mobile && c.fixphone == fix)
                return &c;
        return nullptr;
    }

    std::unique_ptr<LoopbackServer> m_server;
    size_t m_seeded = 0;
};

TEST_F(ContactTasksTest, DownloadInsertsNewContactsOnce)
{
    TContact local;
    local.nickname = "Local";
    local.mobile = "13800000022";
    local.fixphone = "01011112222";
    ASSERT_EQ(zqcontact_insert(local), 0);

    const std::string answer = R"({"result":0,"contactlist":[
        {"nickname":"Alice Wang, Jr","mobileGeneral":["138-0000 0011"],"qqGeneral":["10011"],
         "emailGeneral":["a@t"],"company":"Tarvo","remark":"r"},
        {"nickname":"\u5f20\u4e09","mobileGeneral":["13900000003"],"phoneHome":[],"remark":"\u670b\u53cb"},
        {"nickname":"Same numbers","mobileGeneral":["13800000022"],"phoneHome":["010-1111 2222"]},
        {"nickname":"Other fixphone","mobileGeneral":["13800000022"],"phoneHome":["01099990000"]},
        {"nickname":"No numbers","mobileGeneral":[],"phoneHome":[5]},
        7,
        {"nickname":"After the stop","mobileGeneral":["13700000000"]}]})";
    ASSERT_EQ(Run(TaskDownloadContact, answer), 0);
    EXPECT_NE(LastTarget().find("/tarvo/contacts/down?auth_type=uid&"), std::string::npos) << LastTarget();

    std::vector<TContact> all = Contacts();
    ASSERT_EQ(all.size(), m_seeded + 1 + 3);
    const TContact* alice = Find(all, "13800000011", "");
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->nickname, "AliceWangJr");
    EXPECT_EQ(alice->qq, "10011");
    EXPECT_EQ(alice->email, "a@t");
    EXPECT_EQ(alice->company, "Tarvo");
    EXPECT_EQ(alice->usergroup, "normal");
    const TContact* zhang = Find(all, "13900000003", "");
    ASSERT_NE(zhang, nullptr);
    EXPECT_EQ(zhang->nickname, "张三");
    EXPECT_EQ(zhang->remark, "朋友");
    EXPECT_EQ(zhang->kuaipin, "zs");
    EXPECT_NE(Find(all, "13800000022", "01099990000"), nullptr);
    EXPECT_EQ(Find(all, "13700000000", ""), nullptr);

    // The same list again: every contact is known now.
    ASSERT_EQ(Run(TaskDownloadContact, answer), 0);
    EXPECT_EQ(Contacts().size(), all.size());
}

// The answer came but the store could not take it: the task says so, and a
// later download into a working store takes the same contacts.
TEST_F(ContactTasksTest, ADownloadThatCannotBeStoredFails)
{
    const std::string answer = R"({"result":0,"contactlist":[{"nickname":"A","mobileGeneral":["13800000011"]}]})";
    store_trouble_reset();
    {
        tarvo_test::TempDir dir;
        ASSERT_EQ(zqcontact_open(dir.Path() + "/", ZQContactOptions {}), 0);
        bool foreign = false;
        ASSERT_TRUE(tarvo_test::MakeFolderReadOnly(dir.Path(), &foreign));
        {
            tarvo_test::WithoutOverride asUser;
            EXPECT_EQ(Run(TaskDownloadContact, answer), kDownloadNotStored) << "read-only folder";
        }
        zqcontact_close();
        tarvo_test::MakeFolderWritable(dir.Path());
    }
    store_trouble_reset();
    EXPECT_EQ(Run(TaskDownloadContact, answer), kDownloadNotStored) << "store closed";

    ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
    EXPECT_EQ(Run(TaskDownloadContact, answer), 0);
    EXPECT_EQ(Contacts().size(), m_seeded + 1);
    // Nothing new to store is no failure.
    EXPECT_EQ(Run(TaskDownloadContact, answer), 0);
    EXPECT_EQ(Run(TaskDownloadContact, R"({"result":0,"contactlist":[]})"), 0);
}

TEST_F(ContactTasksTest, RefusalsLeaveTheStoreAndValuesAlone)
{
    gValue.mFamilyNumberList.Set("13900000002");
    EXPECT_EQ(Run(TaskDownloadContact, R"({"result":3,"contactlist":[{"mobileGeneral":["1"]}]})"), 3);
    EXPECT_EQ(Contacts().size(), m_seeded);
    EXPECT_EQ(Run(TaskCheckFamilyNumber, R"({"result":9,"number_list":[]})"), 9);
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000002");
    EXPECT_EQ(Run(TaskAddFamilyNumber, "{"), 101);
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000002");
}

TEST_F(ContactTasksTest, FamilyTableFollowsTheServiceNumbers)
{
    struct Case {
        std::vector<std::string> local;   // numbers already in Family
        const char* numberList;           // the answer's number_list
        std::vector<std::string> after;   // numbers in Family afterwards
    } cases[] = {
        {{}, R"(["13900000002"])", {"13900000002"}},
        {{"13900000001"}, "[]", {}},
        {{}, "[]", {}},
        {{"13900000002"}, R"(["13900000002"])", {"13900000002"}},
        // An older number stays; the service's number is added once.
        {{"13900000001"}, R"(["13900000002"])", {"13900000001", "13900000002"}},
        {{"13900000001", "13900000005"}, R"(["13900000002"])", {"13900000001", "13900000005", "13900000002"}},
        {{"13900000001", "13900000002"}, R"(["13900000002"])", {"13900000001", "13900000002"}},
        // Every number of the list, not only the first.
        {{}, R"(["13900000002","13900000005","13900000006"])", {"13900000002", "13900000005", "13900000006"}},
        {{"13900000005"}, R"(["13900000002","13900000005","13900000006"])",
         {"13900000005", "13900000002", "13900000006"}},
        // Entries that are numbers count, written as JSON numbers too; the
        // rest is skipped and does not empty the table.
        {{"13900000001"}, "[123, null]", {"13900000001", "123"}},
        {{}, R"([null, 13900000005, "139-0000 0006", "abc", "", 1.5, -3, {}, [], true, 1.39e10, "13900000005"])",
         {"13900000005", "13900000006", "13900000000"}},
        {{"13900000001"}, R"([5])", {"13900000001", "5"}},
        // Nothing in it is a number: the account holds none.
        {{"13900000001"}, "[null]", {}},
    };
    for (const Case& c : cases) {
        zqcontact_clear_family();
        for (const std::string& n : c.local)
            zqcontact_insert_family(TFamily {0, "old", n});
        ASSERT_EQ(Run(TaskCheckFamilyNumber, std::string(R"({"result":0,"max_num":1,"number_list":)") +
                                                 c.numberList + "}"),
                  0);
        std::vector<std::string> after;
        for (const TFamily& f : Family())
            after.push_back(f.phonenumber);
        EXPECT_EQ(after, c.after) << c.numberList << " over " << c.local.size() << " rows";
        // A second check changes nothing more.
        ASSERT_EQ(Run(TaskCheckFamilyNumber, std::string(R"({"result":0,"number_list":)") + c.numberList + "}"), 0);
        EXPECT_EQ(Family().size(), c.after.size()) << c.numberList;
    }
    zqcontact_clear_family();
    ASSERT_EQ(Run(TaskCheckFamilyNumber, R"({"result":0,"number_list":[null,"13900000002","13900000005"]})"), 0);
    ASSERT_EQ(Family().size(), 2u);
    EXPECT_EQ(Family()[1].nickname, "亲情号");
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000002");
}

// The limit the family check names is kept for the session; an answer that
// names none, or none that reads as a count, leaves the one known.
TEST_F(ContactTasksTest, TheFamilyCheckKeepsTheServicesLimit)
{
    struct Case {
        const char* maxNum; // the answer's max_num, or nullptr for none
        int kept;           // gValue.mFamilyMax afterwards, from 3 before
    } cases[] = {
        {"2", 2}, {"\"2\"", 2}, {"5", 5}, {nullptr, 3}, {"0", 3}, {"-1", 3}, {"2.5", 3}, {"null", 3}, {"\"x\"", 3},
        {"[2]", 3}, {"\"2x\"", 3},
    };
    for (const Case& c : cases) {
        gValue.mFamilyMax.Set(3);
        std::string answer = R"({"result":0,"number_list":["13900000002"])";
        if (c.maxNum)
            answer += std::string(R"(,"max_num":)") + c.maxNum;
        ASSERT_EQ(Run(TaskCheckFamilyNumber, answer + "}"), 0) << answer;
        EXPECT_EQ(gValue.mFamilyMax.Get(), c.kept) << answer;
    }
    gValue.mFamilyMax.Set(0);
}

TEST_F(ContactTasksTest, ACheckStartedBeforeTheUsersChangeDoesNotUndoIt)
{
    // The check at sign-in is slow; meanwhile the user adds a number, which
    // the operator accepts and the form stores. The check's older list (here
    // empty) then lands.
    zqcontact_clear_family();
    gValue.mFamilyNumberList.Set({});
    m_server = std::make_unique<LoopbackServer>(std::vector<Reply> {Reply::Json(R"({"result":0,"number_list":[]})")});
    PointAt(m_server->Base());
    TaskRun run(nullptr, "CheckFamilyNumber", {}, servicetest::InputAtStart(TaskCheckFamilyNumber));
    NoteFamilyChangeByUser();
    ASSERT_EQ(zqcontact_insert_family(TFamily {0, "妈妈", "13900000004"}), 0);
    gValue.mFamilyNumberList.Set("13900000004");

    EXPECT_EQ(TaskCheckFamilyNumber(run), 0);
    ASSERT_EQ(Family().size(), 1u);
    EXPECT_EQ(Family()[0].phonenumber, "13900000004");
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000004");

    // A check started after the change is the service's word again.
    EXPECT_EQ(Run(TaskCheckFamilyNumber, R"({"result":0,"number_list":[]})"), 0);
    EXPECT_TRUE(Family().empty());
}

TEST_F(ContactTasksTest, ANumberTheScreenSetsAfterTheStartDoesNotReachTheRunningRequest)
{
    // As ZQmobrv::Start runs a task: its input is read, then the worker
    // sends. Between the two the screen takes the user's next number.
    struct Case {
        const char* task;
        std::function<void()> before; // what the screen set for this task
        std::function<void()> after;  // the screen's next click, while the worker runs
        const char* sent;             // the request's data, form-encoded
    } cases[] = {
        {"Recall", [] { gValue.mCallee = "13800000005"; }, [] { gValue.mCallee = "13800000099"; },
         "data=callee%3D13800000005&"},
        {"AddFamilyNumber", [] { gValue.mFamilyNumber = "13900000007"; }, [] { gValue.mFamilyNumber = "1"; },
         "data=number%3D13900000007&"},
        {"ModifyFamilyNumber",
         [] {
             gValue.mFamilyNumberOld = "13900000007";
             gValue.mFamilyNumberNew = "13900000008";
         },
         [] { gValue.mFamilyNumberNew = "2"; }, "data=old%5Fnumber%3D13900000007%26new%5Fnumber%3D13900000008&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        m_server = std::make_unique<LoopbackServer>(std::vector<Reply> {Reply::Json(R"({"result":0})")});
        PointAt(m_server->Base());
        const TaskEntry* entry = FindTask(c.task);
        ASSERT_NE(entry, nullptr);
        c.before();
        TaskRun run(nullptr, c.task, {}, entry->input ? entry->input() : "");
        c.after();
        EXPECT_EQ(entry->op(run), 0);
        EXPECT_NE(LastTarget().find(c.sent), std::string::npos) << LastTarget();
    }
}

TEST_F(ContactTasksTest, RequestsCarryTheirData)
{
    gValue.mCallee = "13800000005";
    EXPECT_EQ(Run(TaskRecall, R"({"result":0})"), 0);
    EXPECT_NE(LastTarget().find("/tarvo/call?auth_type=uid&data=callee%3D13800000005&"), std::string::npos);

    gValue.mFamilyNumber = "13900000007";
    EXPECT_EQ(Run(TaskAddFamilyNumber, R"({"result":0,"number":"13900000007"})"), 0);
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000007");
    EXPECT_NE(LastTarget().find("data=number%3D13900000007&"), std::string::npos);

    gValue.mFamilyNumberOld = "13900000007";
    gValue.mFamilyNumberNew = "13900000008";
    EXPECT_EQ(Run(TaskModifyFamilyNumber, R"({"result":0,"number":"13900000008"})"), 0);
    EXPECT_EQ(gValue.mFamilyNumberList.Get(), "13900000008");
    EXPECT_NE(LastTarget().find("data=old%5Fnumber%3D13900000007%26new%5Fnumber%3D13900000008&"), std::string::npos);

    EXPECT_EQ(Run(TaskCheckContact, R"({"result":0,"contactnum":"12"})"), 0);
    EXPECT_EQ(gValue.mContactNum, "12");
    EXPECT_EQ(Run(TaskUploadContact, R"({"result":0})"), 0);
    EXPECT_NE(LastTarget().find("/tarvo/contacts/backup?auth_type=key&data=vcard%5Fcontacts&"), std::string::npos);
}

} // namespace
