#include "store/request_sign.h"

#include "../TempDir.h"
#include "app/zqlog.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The source root is prefixed so the fixture is found whatever the working directory.
const std::string kFixtureKeys = std::string(TARVO_SOURCE_ROOT) + "/tests/fixtures/signkeys.txt";
const std::string kText = "appid=1&uid=10001&v=1.0";

// Passes pointer and length pairs, so the text and token need no terminator; the text defaults to
// kText.
std::string Sign(const std::string& token, int keyNo, int algorithm, const std::string& text = kText)
{
    return request_sign(text.data(), text.size(), token.data(), token.size(), keyNo, algorithm);
}

class RequestSign : public ::testing::Test {
protected:
    void SetUp() override { SetSignKeyFile(kFixtureKeys); }
    // Clearing the file setting keeps the next test from inheriting this table.
    void TearDown() override { SetSignKeyFile(""); }
};

} // namespace

TEST_F(RequestSign, KeySelectionFallsBackToKey14OutsideOneToThirteen)
{
    // Each key is 16 characters long, which the short-table test below relies on.
    EXPECT_EQ(SelectSignKey(1), "ftve4cpk96Rft0Jd");
    EXPECT_EQ(SelectSignKey(13), "IbRlRUZppUJHnEo4");
    for (int n : {0, -1, 14, 99})
        EXPECT_EQ(SelectSignKey(n), "mXYm7kBEvrII3PZG") << n;
}

// Expected values come from a separate script (Python's hashlib and its own
// RC4) over the fixture key table.
TEST_F(RequestSign, BothAlgorithmsWithKeyOrTokenAsSecret)
{
    // Empty tokens and "tok123" are paired with several key numbers; key 0 and key 99 fall back to
    // the key-14 line, like 14 itself.
    EXPECT_EQ(Sign("", 1, 1), "24cc2d2a1eb7146ae9c8fe502564fea8");
    EXPECT_EQ(Sign("", 0, 1), "3023071420b73c67f05f397e83f0f5a2");
    EXPECT_EQ(Sign("tok123", 5, 1), "424f508296f37ee4733c035e39ac44db");
    EXPECT_EQ(Sign("", 1, 2), "82d32938a4edfc1359c04b1f4d93f730");
    EXPECT_EQ(Sign("tok123", 14, 2), "85eb197627ef29f1a3ab0bdb5bbf3b0c");
    // An empty text still gives a full digest.
    EXPECT_EQ(Sign("", 99, 1, ""), "78a2dd189f4ee863675a48dbecd3e021");
}

TEST_F(RequestSign, OtherAlgorithmsGiveTheEmptyText)
{
    for (int algorithm : {0, 3, -1})
        EXPECT_EQ(Sign("", 1, algorithm), "") << algorithm;
}

TEST(RequestSignKeyFile, MissingOrShortTableSignsNothingAndLogsNoKey)
{
    tarvo_test::TempDir dir;
    // The log is written into the temporary folder, where log.log is read back at the end.
    zqlog_init((dir.Path() + "/").c_str());

    SetSignKeyFile(dir.File("absent.txt"));
    EXPECT_EQ(Sign("", 1, 1), "");
    EXPECT_EQ(SelectSignKey(1), "");

    // Thirteen good lines and a short one: unusable as a whole.
    std::ifstream in(kFixtureKeys);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string shortTable = all.substr(0, 13 * 17) + "tooShort\n";
    std::ofstream(dir.File("short.txt")) << shortTable;
    SetSignKeyFile(dir.File("short.txt"));
    EXPECT_EQ(Sign("", 1, 1), "");
    // While the table is incomplete, both algorithms give the empty text, whatever the key number.
    EXPECT_EQ(Sign("", 2, 2), "");

    // CR LF line ends read as well.
    std::string crlf;
    for (char c : all)
        crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    std::ofstream(dir.File("crlf.txt")) << crlf;
    SetSignKeyFile(dir.File("crlf.txt"));
    EXPECT_EQ(Sign("", 1, 1), "24cc2d2a1eb7146ae9c8fe502564fea8");
    SetSignKeyFile("");

    std::ifstream logFile(dir.File("log.log"));
    std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("absent.txt"), std::string::npos);
    EXPECT_NE(log.find("short.txt"), std::string::npos);
    // The log names the tables but holds no key from them.
    EXPECT_EQ(log.find("ftve4cpk96Rft0Jd"), std::string::npos);
    EXPECT_EQ(log.find("PJb6hhNNU6KcHAlX"), std::string::npos);
    // Logged once per table, not once per request.
    size_t first = log.find("short.txt");
    // Two signs ran against short.txt, yet its name appears only once.
    EXPECT_EQ(log.find("short.txt", first + 1), std::string::npos);
    zqlog_uninit();
}

// Server tasks sign on their own threads at the same time; the first use
// loads the table. Run under ThreadSanitizer: -DTARVO_SANITIZE=thread.
TEST(RequestSignThreads, ParallelSignersAgree)
{
    // This only sets the file. The first Sign on any thread loads it, so the four threads race on
    // that load.
    SetSignKeyFile(kFixtureKeys);
    std::vector<std::string> results(4);
    {
        // jthreads join when the block ends, so every result is written before it is read below.
        std::vector<std::jthread> threads;
        for (size_t t = 0; t < results.size(); ++t)
            threads.emplace_back([t, &results] {
                std::string last;
                for (int i = 0; i < 200; ++i) {
                    // Even threads sign with the empty token and key 1, odd threads with "tok123"
                    // and key 5, which gives two expected digests.
                    std::string s = Sign(t % 2 ? "tok123" : "", t % 2 ? 5 : 1, 1);
                    // Any digest that differs from the previous one ends the thread early and
                    // leaves results[t] empty, which fails the checks below.
                    if (!last.empty() && s != last)
                        return; // leaves the result empty: a mismatch
                    last = s;
                }
                results[t] = last;
            });
    }
    SetSignKeyFile("");
    EXPECT_EQ(results[0], "24cc2d2a1eb7146ae9c8fe502564fea8");
    EXPECT_EQ(results[2], "24cc2d2a1eb7146ae9c8fe502564fea8");
    EXPECT_EQ(results[1], "424f508296f37ee4733c035e39ac44db");
    EXPECT_EQ(results[3], "424f508296f37ee4733c035e39ac44db");
}
