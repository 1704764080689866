// Several threads use the record files at once, as the phone layer (error
// lines), the UI thread (actions) and the upload workers do. Run under
// ThreadSanitizer: -DTARVO_SANITIZE=thread.
#include "store/zqaction.h"
#include "store/zqerrlog.h"

#include "../TempDir.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(RecordConcurrency, AddsTakesAndSavesOverlapWithoutLosingRecords)
{
    tarvo_test::TempDir dir;
    // Both record files start empty in a fresh folder, and each load must report 0 before any
    // thread touches them.
    ASSERT_EQ(zqerrlog_load(dir.File("errlog.dat").c_str()), 0);
    ASSERT_EQ(zqaction_load(dir.File("action.dat").c_str()), 0);

    constexpr int kAdders = 3;
    constexpr int kPerAdder = 400;
    std::atomic<int> addersLeft{kAdders};
    std::atomic<size_t> taken{0};
    {
        // Each jthread joins when this vector leaves the block, so every add has finished before
        // the drain below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kAdders; ++t)
            threads.emplace_back([t, &addersLeft] {
                for (int i = 0; i < kPerAdder; ++i) {
                    zqaction_add(3000 + t, i);
                    // i runs from 0 to 399, so each adder writes 20 error lines: at 0, 20, …, 380.
                    if (i % 20 == 0)
                        zqerrlog_add(4, "summary", "detail");
                }
                addersLeft.fetch_sub(1);
            });
        threads.emplace_back([&] {
            std::vector<TAction> out;
            while (addersLeft.load() > 0) {
                zqaction_take(out);
                taken.fetch_add(out.size());
                zqaction_save();
                zqerrlog_save();
                (void)zqerrlog_list();
            }
        });
    }
    std::vector<TAction> rest;
    zqaction_take(rest);
    size_t total = taken.load();
    // Takes repeat until one comes back empty, so actions added after the worker's last take are
    // counted too.
    while (!rest.empty()) {
        total += rest.size();
        zqaction_take(rest);
    }
    EXPECT_EQ(total, static_cast<size_t>(kAdders * kPerAdder));
    // Three adders times 20 lines times 1028 bytes gives 61,680 bytes, one 1028-byte record for
    // each error line added.
    EXPECT_EQ(std::filesystem::file_size(dir.File("errlog.dat")), kAdders * (kPerAdder / 20) * 1028u);
    zqerrlog_clear();
}
