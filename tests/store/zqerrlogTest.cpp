#include "store/zqerrlog.h"
#include "store/zqrecordkey.h"

#include "../TempDir.h"
#include "TestRc4.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using tarvo_test::kTestRecordKey;
using tarvo_test::ReferenceRc4;

namespace {

// A plain 1028-byte record as the file's layout describes it.
std::string PlainRecord(int32_t level, const std::string& summary, const std::string& detail)
{
    std::string r(1028, '\0');
    for (int i = 0; i < 4; ++i)
        r[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(level) >> (8 * i)) & 0xff);
    r.replace(4, std::min<size_t>(summary.size(), 512), summary.substr(0, 512));
    r.replace(516, std::min<size_t>(detail.size(), 512), detail.substr(0, 512));
    return r;
}

std::string Enciphered(const std::string& plain)
{
    return ReferenceRc4(kTestRecordKey, plain);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(ErrLog, LoadReadsWholeRecordsIgnoresThePartialTailAndLeavesTheFileAlone)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("errlog.dat");
    const std::string bytes = Enciphered(PlainRecord(4, "first", "one")) + Enciphered(PlainRecord(-2, "second", "two")) +
                              Enciphered(PlainRecord(4, "partial", "x")).substr(0, 500);
    WriteAll(path, bytes);

    ASSERT_EQ(zqerrlog_load(path.c_str()), 0);
    auto list = zqerrlog_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].level, 4);
    EXPECT_STREQ(list[0].summary, "first");
    EXPECT_STREQ(list[1].detail, "two");
    EXPECT_EQ(list[1].level, -2);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(zqerrlog_path(), path);
}

TEST(ErrLog, AddAppendsOneRecordEncipheredOnItsOwnAndCutsTexts)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("errlog.dat");
    ASSERT_EQ(zqerrlog_load(path.c_str()), 0); // absent: created empty
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    const std::string s511(511, 'a');
    const std::string s600(600, 'b');
    const std::string gbk = "中文\x80\xff"; // bytes >= 0x80 pass through untouched
    zqerrlog_add(4, s511.c_str(), s600.c_str());
    zqerrlog_add(4, gbk.c_str(), nullptr);

    const std::string expected = Enciphered(PlainRecord(4, s511, s600)) + Enciphered(PlainRecord(4, gbk, ""));
    const std::string file = ReadAll(path);
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
    // 511 bytes keep their terminator; 600 bytes keep their first 512 and none.
    const std::string plain = ReferenceRc4(kTestRecordKey, file.substr(0, 1028));
    EXPECT_EQ(plain[4 + 511], '\0');
    EXPECT_EQ(plain.substr(516, 512), std::string(512, 'b'));
    // Saved records leave the list.
    EXPECT_TRUE(zqerrlog_list().empty());
}

// The first save after start-up used to append the loaded records a second
// time; they are in the file already and are kept in the list for the upload.
TEST(ErrLog, LoadedRecordsAreNotWrittenTwiceAndStayForTheUpload)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("errlog.dat");
    const std::string loaded = Enciphered(PlainRecord(4, "old1", "")) + Enciphered(PlainRecord(4, "old2", ""));
    WriteAll(path, loaded);
    ASSERT_EQ(zqerrlog_load(path.c_str()), 0);

    zqerrlog_add(4, "new1", "d");
    zqerrlog_add(4, "new2", "d");
    EXPECT_EQ(ReadAll(path), loaded + Enciphered(PlainRecord(4, "new1", "d")) + Enciphered(PlainRecord(4, "new2", "d")));
    auto list = zqerrlog_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].summary, "old1");
    EXPECT_STREQ(list[1].summary, "old2");

    // After the upload: list cleared, file deleted; the next record starts a new file.
    zqerrlog_clear();
    std::filesystem::remove(path);
    EXPECT_TRUE(zqerrlog_list().empty());
    zqerrlog_add(4, "after", "");
    EXPECT_EQ(ReadAll(path), Enciphered(PlainRecord(4, "after", "")));
}

TEST(ErrLog, FileLargerThanTwentyMegabytesIsStartedAfresh)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("errlog.dat");
    const std::string old = Enciphered(PlainRecord(4, "old", ""));
    WriteAll(path, old);
    ASSERT_EQ(zqerrlog_load(path.c_str()), 0);

    // Exactly the limit: kept, and the record is appended.
    std::filesystem::resize_file(path, kErrLogSizeLimit);
    zqerrlog_add(4, "at-limit", "");
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kErrLogSizeLimit + 1028));

    // One byte more: deleted first; the loaded record, still in the list,
    // is written again with the new one so that it is not lost.
    std::filesystem::resize_file(path, kErrLogSizeLimit + 1);
    zqerrlog_add(4, "over", "");
    EXPECT_EQ(ReadAll(path), old + Enciphered(PlainRecord(4, "over", "")));
    ASSERT_EQ(zqerrlog_list().size(), 1u);
}

TEST(ErrLog, UnwritableFileKeepsTheRecordsInTheList)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("missing-folder/errlog.dat");
    EXPECT_EQ(zqerrlog_load(path.c_str()), -1);
    zqerrlog_add(4, "kept", "");
    EXPECT_EQ(zqerrlog_save(), -1);
    ASSERT_EQ(zqerrlog_list().size(), 1u);
    std::filesystem::create_directory(dir.File("missing-folder"));
    EXPECT_EQ(zqerrlog_save(), 0);
    EXPECT_EQ(ReadAll(path), Enciphered(PlainRecord(4, "kept", "")));
    zqerrlog_clear();
}

TEST(ErrLog, RecordKeyIsASettingWhoseDefaultReadsExistingFiles)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("errlog.dat");
    EXPECT_EQ(RecordKey(), kTestRecordKey);
    SetRecordKey("another key");
    ASSERT_EQ(zqerrlog_load(path.c_str()), 0);
    zqerrlog_add(1, "s", "d");
    EXPECT_EQ(ReadAll(path), ReferenceRc4("another key", PlainRecord(1, "s", "d")));
    SetRecordKey("");
    EXPECT_EQ(RecordKey(), kTestRecordKey);
}
