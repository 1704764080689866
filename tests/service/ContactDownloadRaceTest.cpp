// A contact download writes contact.db from its worker while the UI thread
// reads the store: every read sees the contacts from before the download or
// all of them, never part of it. Run under ThreadSanitizer as well.
#include "service/ZQmobrv.h"

#include "service/ContactTasks.h"
#include "service/TaskRun.h"
#include "store/ContactStatements.h"
#include "store/zqcontact.h"
#include "tests/service/LoopbackServer.h"
#include "tests/service/ServiceTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using servicetest::LoopbackServer;
using servicetest::Reply;

namespace {

class ContactDownloadRace : public servicetest::ServiceTest {};

TEST_F(ContactDownloadRace, UiReadsSeeTheDownloadWholeOrNotAtAll)
{
    ASSERT_EQ(zqcontact_open(m_dir.Path() + "/", ZQContactOptions {}), 0);
    constexpr int kContacts = 200;
    constexpr int kRounds = 3;
    std::vector<Reply> replies;
    for (int round = 0; round < kRounds; ++round) {
        std::string list;
        for (int i = 0; i < kContacts; ++i)
            list += std::string(list.empty() ? "" : ",") + R"({"nickname":"\u5f20 )" + std::to_string(i) +
                    R"(","mobileGeneral":["13)" + std::to_string(round) + "-" + std::to_string(10000000 + i) + "\"]}";
        replies.push_back(Reply::Json(R"({"result":0,"contactlist":[)" + list + "]}"));
    }
    LoopbackServer server(replies);
    PointAt(server.Base());

    std::vector<TContact> before;
    zqcontact_query(contact_sql::kAllContacts, before);
    const size_t base = before.size();

    std::atomic<int> done {0};
    std::jthread worker([&] {
        for (int round = 0; round < kRounds; ++round) {
            TaskRun run(nullptr, "DownloadContact", {});
            EXPECT_EQ(TaskDownloadContact(run), 0);
            done.fetch_add(1);
        }
    });

    // The UI thread's side: queries and a statement of its own meanwhile.
    std::set<size_t> seen;
    int reads = 0;
    while (done.load() < kRounds) {
        std::vector<TContact> now;
        ASSERT_EQ(zqcontact_query(contact_sql::kContactsByPinyin, now), 0);
        ASSERT_EQ((now.size() - base) % kContacts, 0u) << "a read saw part of a download: " << now.size();
        seen.insert(now.size());
        ++reads;
        std::vector<TFamily> family;
        zqcontact_query(contact_sql::kFamilyByName, family);
    }
    worker.join();
    std::vector<TContact> after;
    zqcontact_query(contact_sql::kAllContacts, after);
    EXPECT_EQ(after.size(), base + kRounds * kContacts);
    EXPECT_GT(reads, 0);
    zqcontact_close();
}

} // namespace
