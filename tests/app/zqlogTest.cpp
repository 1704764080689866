/*
 * Tests of the logger. The fixture points it at a fresh temporary folder before each test and
 * releases it afterwards, and each test reads back the files its writes produce. The cases cover
 * the bracketed time stamp and CR LF line ending, and the separate vps.log that receives the
 * character as GBK bytes. They also cover the size limit that starts log.log over, whole lines
 * under many writers, the HTML page that each write replaces, and writes after release.
 */
#include "app/zqlog.h"
#include "platform/Paths.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::string Slurp(const std::string& path)
{
    std::string s;
    platform::ReadFile(path, s);
    return s;
}

class LogTest : public ::testing::Test {
protected:
    // Initialising per test gives each test an empty folder, so a file read back holds only that
    // test's lines.
    void SetUp() override { zqlog_init((dir.Path() + "/").c_str()); }
    void TearDown() override { zqlog_uninit(); }
    tarvo_test::TempDir dir;
};

} // namespace

TEST_F(LogTest, LineHasTimePrefixAndCrLf)
{
    zqlog_write("zqmini:ret=%d, zqaction_load", 0);
    zqlog_write_vps("zqphone:%s", "中");
    // regex_match needs the whole file to be this one line, so the vps write must not have reached
    // log.log.
    std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] zqmini:ret=0, zqaction_load\r\n)");
    EXPECT_TRUE(std::regex_match(Slurp(dir.File("log.log")), line)) << Slurp(dir.File("log.log"));
    std::string vps = Slurp(dir.File("vps.log"));
    EXPECT_NE(vps.find("zqphone:\xD6\xD0\r\n"), std::string::npos);
}

TEST_F(LogTest, FileOverOneMegabyteIsDeletedBeforeTheNextLine)
{
    // Both sides of the limit: a file of exactly kLogSizeLimit bytes is kept and appended to,
    // while one byte more makes the next write start the file again.
    for (int64_t size : {kLogSizeLimit, kLogSizeLimit + 1}) {
        std::string path = dir.File("log.log");
        // The atomic write replaces the previous round's file, so each round starts from exactly
        // the given size.
        ASSERT_TRUE(platform::WriteFileAtomic(path, std::string(static_cast<size_t>(size), 'x')));
        zqlog_write("next");
        int64_t after = platform::FileSize(path);
        if (size == kLogSizeLimit)
            EXPECT_GT(after, kLogSizeLimit) << "exactly 1 MB stays and grows";
        else
            EXPECT_LT(after, 100) << "over 1 MB starts again with the new line";
    }
}

TEST_F(LogTest, ManyThreadsWriteWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                zqlog_write("thread%d line%d %s", t, i, std::string(100, 'a' + t).c_str());
        });
    for (auto& th : threads)
        th.join();
    std::istringstream in(Slurp(dir.File("log.log")));
    // getline drops the \n but keeps the \r, hence the \r at the end; ([a-h])\2{99} requires all
    // 100 letters to equal the first.
    std::regex whole(R"(\[[^\]]+\] thread(\d) line\d+ ([a-h])\2{99}\r)");
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++count;
    }
    // 8 threads times 200 lines gives 1600 lines, so none was lost or split.
    EXPECT_EQ(count, 8 * 200);
}

TEST_F(LogTest, HtmlPageIsReplacedAndLoggingAfterUninitIsHarmless)
{
    zqlog_write_html("<p>%d</p>", 1);
    zqlog_write_html("<p>%d</p>", 2);
    EXPECT_EQ(Slurp(dir.File("temp.html")), "<p>2</p>\r\n");
    // Once released, a write creates no file; log.log never existing also shows that the HTML
    // writes went only to temp.html.
    zqlog_uninit();
    zqlog_write("late");
    EXPECT_FALSE(platform::FileExists(dir.File("log.log")));
}
