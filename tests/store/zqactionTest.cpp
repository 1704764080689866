/*
 * Tests the action log. Records are added with an ad position and an ad id, and each is stamped
 * with the time and the uid from a replaceable source. They are kept in a list and saved as
 * 72-byte records, each enciphered on its own under the record key. Loading reads them back and
 * skips damaged ones, and take moves them out in batches. The fixture installs the uid source and
 * loads an empty file before each test. Afterwards it drains the list, so no record passes from
 * one test to the next.
 */
#include "store/zqaction.h"

#include "../TempDir.h"
#include "TestRc4.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using tarvo_test::kTestRecordKey;
using tarvo_test::ReferenceRc4;

namespace {

// TestUid reads this, since the source is given as a plain function with no captured state.
std::string g_uid; // what the uid source gives

std::string TestUid()
{
    return g_uid;
}

// Writes v as four little-endian bytes at at; e.g. 3042 (0x0be2) gives e2 0b 00 00.
void PutLe(std::string& r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The plain record: uid from byte 0 with zero fill, kind at 20 (1 here), adpid at 24, adid at 28
// and creation time at 68. Every other byte is zero; the load test sets byte 40 and offset 64 to
// show those must stay zero.
std::string PlainAction(const std::string& uid, int adpid, int adid, uint32_t ctime)
{
    std::string r(72, '\0');
    r.replace(0, uid.size(), uid);
    PutLe(r, 20, 1);
    PutLe(r, 24, static_cast<uint32_t>(adpid));
    PutLe(r, 28, static_cast<uint32_t>(adid));
    PutLe(r, 68, ctime);
    return r;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ActionLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_uid.clear();
        zqaction_set_uid_source(&TestUid);
        // The file does not exist yet, so load creates it empty and the list starts with no
        // records.
        ASSERT_EQ(zqaction_load(m_dir.File("action.dat").c_str()), 0);
    }
    void TearDown() override
    {
        std::vector<TAction> drop;
        // A take moves at most 1000 records and replaces what drop held, so the loop repeats until
        // a take returns nothing.
        zqaction_take(drop);
        while (!drop.empty())
            zqaction_take(drop);
        // Removes the source so later code does not call TestUid.
        zqaction_set_uid_source(nullptr);
    }
    std::string Path() const { return m_dir.File("action.dat"); }

    tarvo_test::TempDir m_dir;
};

} // namespace

TEST_F(ActionLog, SaveWritesEachRecordEncipheredOnItsOwn)
{
    // 25 characters are cut to the first 19, which leaves a terminator inside the uid field.
    g_uid = "1234567890123456789012345"; // 25 characters: cut to 19
    // before and after bracket the two adds, since ctime is stamped when a record is added.
    uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    zqaction_add(3042, 5);
    g_uid.clear();
    zqaction_add(1000, 1);
    uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_EQ(zqaction_save(), 0);

    const std::string file = ReadAll(Path());
    // Two records of 72 bytes each give 144.
    ASSERT_EQ(file.size(), 144u);
    // Each record is deciphered from the start of the key stream on its own; that is why the
    // second is deciphered from offset 72 separately rather than as a continuation.
    const std::string first = ReferenceRc4(kTestRecordKey, file.substr(0, 72));
    uint32_t ctime = 0;
    std::memcpy(&ctime, first.data() + 68, 4);
    EXPECT_GE(ctime, before);
    EXPECT_LE(ctime, after);
    EXPECT_TRUE(file.substr(0, 72) == ReferenceRc4(kTestRecordKey, PlainAction("1234567890123456789", 3042, 5, ctime)));
    const std::string second = ReferenceRc4(kTestRecordKey, file.substr(72));
    std::memcpy(&ctime, second.data() + 68, 4);
    // An empty uid leaves the whole uid field zero.
    EXPECT_TRUE(second == PlainAction("", 1000, 1, ctime));
    // The list is kept after a save.
    std::vector<TAction> taken;
    zqaction_take(taken);
    EXPECT_EQ(taken.size(), 2u);
}

TEST_F(ActionLog, LoadKeepsOnlyTheRecordsThatReadWhole)
{
    auto record = [](const std::string& plain) { return ReferenceRc4(kTestRecordKey, plain); };
    std::string setReserved = PlainAction("u9", 3050, 9, 109u);
    // Byte 40 lies in a reserved area that must be zero.
    setReserved[40] = '\x01';
    std::string byteAfterUid = PlainAction("u9", 3050, 9, 109u);
    // Byte 10 comes after the terminator of "u9", where only zeros may follow.
    byteAfterUid[10] = 'x';
    std::string kindTwo = PlainAction("u9", 3050, 9, 109u);
    PutLe(kindTwo, 20, 2);
    std::string usedTime = PlainAction("u9", 3050, 9, 109u);
    // A nonzero value at offset 64 marks the record as used.
    PutLe(usedTime, 64, 7);
    const struct {
        const char* what;
        std::string bytes; // after the three good records
    } damages[] = {
        {"a partial tail", std::string(10, '\x7f')},
        {"random records", std::string(72 * 56, '\x5a') + "\x13\x77"},
        {"a uid without its end", record(std::string(72, 'A'))},
        {"a byte after the uid's end", record(byteAfterUid)},
        {"a control byte in the uid", record(PlainAction("u\x01", 3050, 9, 109u))},
        {"a reserved byte set", record(setReserved)},
        {"kind 2", record(kindTwo)},
        {"a used time", record(usedTime)},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bytes;
        for (int i = 0; i < 3; ++i)
            bytes += record(PlainAction(i == 1 ? "" : "u" + std::to_string(i), 3050, i + 1, 100u + i));
        // The damage sits between whole records: those after it still count.
        bytes.insert(72, d.bytes.size() % 72 == 0 ? d.bytes : std::string());
        bytes += d.bytes;
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_EQ(zqaction_load(Path().c_str()), 0);
        std::vector<TAction> taken;
        zqaction_take(taken);
        // Only the three good records survive, wherever the damage sits.
        ASSERT_EQ(taken.size(), 3u);
        EXPECT_STREQ(taken[1].uid, "");
        EXPECT_STREQ(taken[2].uid, "u2");
        EXPECT_EQ(taken[2].adid, 3);
        // ctime of the third record is 100 + 2; loading keeps the stored stamp rather than
        // restamping.
        EXPECT_EQ(taken[2].ctime, 102);
        EXPECT_EQ(taken[2].kind, 1);
    }
}

TEST_F(ActionLog, TakeMovesAtMostTheThousandOldestAndTheRestIsSaved)
{
    for (int i = 0; i < 1500; ++i)
        zqaction_add(3042, i);
    // The three default entries are dropped, not kept ahead of the taken records.
    std::vector<TAction> out(3); // whatever was in out goes first
    zqaction_take(out);
    // Oldest first: adids 0 to 999 come out, and 1000 to 1499 stay in the list.
    ASSERT_EQ(out.size(), 1000u);
    EXPECT_EQ(out.front().adid, 0);
    EXPECT_EQ(out.back().adid, 999);

    ASSERT_EQ(zqaction_save(), 0);
    // 500 records * 72 bytes = 36000 bytes.
    EXPECT_EQ(std::filesystem::file_size(Path()), 500u * 72);
    // The list still held those 500, yet the take below returns 500 rather than 1000; so loading
    // replaces the list instead of adding to it.
    ASSERT_EQ(zqaction_load(Path().c_str()), 0);
    zqaction_take(out);
    ASSERT_EQ(out.size(), 500u);
    EXPECT_EQ(out.front().adid, 1000);
    zqaction_take(out);
    EXPECT_TRUE(out.empty());
}

TEST_F(ActionLog, UnwritableFileFailsAndAMissingFileIsCreatedEmpty)
{
    // The fixture's load created the file with size zero.
    EXPECT_TRUE(std::filesystem::exists(Path()));
    EXPECT_EQ(std::filesystem::file_size(Path()), 0u);
    const std::string bad = m_dir.File("no-folder/action.dat");
    // A file in a folder that does not exist cannot be created, so load returns -1.
    EXPECT_EQ(zqaction_load(bad.c_str()), -1);
    zqaction_add(1, 1);
    // The save goes to the failed path and returns -1 as well.
    EXPECT_EQ(zqaction_save(), -1);
}
