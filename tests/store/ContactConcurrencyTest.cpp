// One connection, a task worker writing in transactions and the UI thread
// reading and writing between them. Run under ThreadSanitizer as well.
#include "store/ContactSearch.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"

#include "tests/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int kBatch = 20; // contacts per worker transaction

int NormalContacts()
{
    std::vector<TContact> list;
    if (zqcontact_query("SELECT * FROM Contact WHERE usergroup = 'normal'", list) != 0)
        return -1;
    return int(list.size());
}

// The contact download: BEGIN, one insert per contact, COMMIT.
int DownloadBatch(int round)
{
    ContactTransaction t;
    if (!t.Active())
        return 1;
    for (int i = 0; i < kBatch; ++i) {
        TContact c;
        c.nickname = "张" + std::to_string(round) + "'" + std::to_string(i);
        c.mobile = "138" + std::to_string(round * 100 + i);
        if (zqcontact_insert(c) != 0)
            return 1;
    }
    return t.Commit();
}

TEST(ContactConcurrency, UiStatementsNeverLandInsideAWorkerTransaction)
{
    tarvo_test::TempDir dir;
    ASSERT_EQ(zqcontact_open(dir.Path() + "/", ZQContactOptions{}), 0);
    constexpr int kRounds = 30;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::jthread worker([&] {
        for (int round = 0; round < kRounds; ++round)
            if (DownloadBatch(round) != 0)
                ++failures;
        done = true;
    });
    // The UI thread meanwhile reads (it must only ever see whole batches) and
    // writes history rows of its own.
    int seen = 0, uiRows = 0;
    while (!done.load()) {
        int n = NormalContacts();
        ASSERT_GE(n, 0);
        ASSERT_EQ(n % kBatch, 0) << "a UI statement saw half a transaction";
        ASSERT_GE(n, seen);
        seen = n;
        ASSERT_EQ(zqcontact_exec(SqlFormat(contact_sql::kInsertHistory, 0, "mobile", "", "", "", "1", "", "")), 0);
        ++uiRows;
    }
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(NormalContacts(), kRounds * kBatch);
    std::vector<THistory> history;
    ASSERT_EQ(zqcontact_query(contact_sql::kHistoryNewestFirst, history), 0);
    EXPECT_EQ(int(history.size()), uiRows);
    zqcontact_close();
}

TEST(ContactConcurrency, DialSearchesBetweenTheWorkersTransactionsSeeWholeBatches)
{
    tarvo_test::TempDir dir;
    ASSERT_EQ(zqcontact_open(dir.Path() + "/", ZQContactOptions{}), 0);
    constexpr int kRounds = 30;
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        for (int round = 0; round < kRounds; ++round)
            DownloadBatch(round);
        done = true;
    });
    // The dial pad types while the address book downloads: the search's copy
    // of the columns is brought up to date under the store's lock, between
    // the worker's transactions.
    int seen = 0;
    while (!done.load()) {
        ContactList found;
        ASSERT_EQ(zqcontact_dial_search(DialMatch::kNumber, "138", found), 0);
        ASSERT_EQ(found.Count() % kBatch, 0) << "a search saw half a transaction";
        ASSERT_GE(found.Count(), seen);
        seen = found.Count();
        if (seen > 0)
            ASSERT_TRUE(found.Row(seen - 1).has_value());
    }
    worker.join();
    ContactList found;
    ASSERT_EQ(zqcontact_dial_search(DialMatch::kLetters, "Z", found), 0);
    EXPECT_EQ(found.Count(), kRounds * kBatch);
    zqcontact_close();
}

TEST(ContactConcurrency, CloseWaitsForTheWorkersTransaction)
{
    tarvo_test::TempDir dir;
    ASSERT_EQ(zqcontact_open(dir.Path() + "/", ZQContactOptions{}), 0);
    std::atomic<int> committed{0};
    std::atomic<bool> started{false};
    std::jthread worker([&] {
        // Works until the store goes away under it; every batch it finishes
        // is whole, and no statement runs on a closed connection.
        for (int round = 0; round < 1000; ++round) {
            started = true;
            if (DownloadBatch(round) != 0)
                return;
            ++committed;
        }
    });
    while (!started || committed.load() < 2)
        std::this_thread::yield();
    zqcontact_close();
    worker.join();
    EXPECT_FALSE(zqcontact_is_open());
    // Reopen: the file holds whole batches only.
    ASSERT_EQ(zqcontact_open(dir.Path() + "/", ZQContactOptions{}), 0);
    int n = NormalContacts();
    EXPECT_EQ(n % kBatch, 0);
    EXPECT_GE(n, 2 * kBatch);
    zqcontact_close();
}

} // namespace
