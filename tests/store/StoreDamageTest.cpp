// Damaged store files and folders that cannot be written: the damaged file is
// kept aside under a name that says so and a new store made in its place,
// the user hears of it once, and nothing is lost without a word.
#include "store/StoreTrouble.h"
#include "store/zqcontact.h"
#include "store/zqlogininfo.h"

#include "tests/ReadOnlyFolder.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(size_t n)
{
    std::mt19937 gen(35);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gen());
    return bytes;
}

// The two stores, seen the same way: open, write one row, read them back.
struct StoreUnderTest {
    const char* file;
    std::function<int(const std::string& folder)> open;
    std::function<int(int n)> write;
    std::function<int(const char* statement)> exec;
    std::function<size_t()> rows;
    std::function<void()> close;
};

const StoreUnderTest kContactStore {
    "contact.db",
    [](const std::string& folder) { return zqcontact_open(folder, ZQContactOptions {}); },
    [](int n) {
        return zqcontact_exec("INSERT INTO History(id, contactID, numberType, kuaipin, pinyin, nickname, number, "
                              "moment, duration) VALUES(NULL, 0, 'fixphone', '', '', '', '0105550" +
                              std::to_string(n) + "', '12/15 09:00:00', '00:01:00')");
    },
    [](const char* statement) { return zqcontact_exec(statement); },
    [] {
        std::vector<THistory> list;
        zqcontact_query("SELECT * FROM History", list);
        return list.size();
    },
    [] { zqcontact_close(); },
};

const StoreUnderTest kLoginStore {
    "logininfo.db",
    [](const std::string& folder) { return zqlogininfo_open(folder); },
    [](int n) { return zqlogininfo_save({0, "account" + std::to_string(n), "pw", "true", "false"}); },
    [](const char* statement) { return zqlogininfo_query(nullptr, statement); },
    [] {
        std::vector<TLoginInfo> list;
        zqlogininfo_load(list);
        return list.size();
    },
    [] { zqlogininfo_close(); },
};

class StoreDamage : public ::testing::TestWithParam<const StoreUnderTest*> {
protected:
    void SetUp() override
    {
        store_trouble_reset();
        store_trouble_listen([this](const StoreTroubleReport& r) { m_heard.push_back(r); });
        m_folder = m_dir.Path() + "/";
        m_path = m_folder + Store().file;
    }
    void TearDown() override
    {
        Store().close();
        tarvo_test::MakeFolderWritable(m_dir.Path());
        store_trouble_reset();
    }
    const StoreUnderTest& Store() const { return *GetParam(); }

    // A store holding n rows, closed.
    void MakeStore(int n)
    {
        ASSERT_EQ(Store().open(m_folder), 0);
        ASSERT_EQ(Store().exec("BEGIN;"), 0);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(Store().write(i), 0);
        ASSERT_EQ(Store().exec("COMMIT;"), 0);
        Store().close();
    }
    // The folder as one that cannot be written. The login store makes its
    // owner's own folder writable again: it needs another user's.
    bool MakeFolderReadOnly()
    {
        bool foreign = false;
        return tarvo_test::MakeFolderReadOnly(m_dir.Path(), &foreign) && (foreign || GetParam() != &kLoginStore);
    }

    tarvo_test::TempDir m_dir;
    std::string m_folder;
    std::string m_path;
    std::vector<StoreTroubleReport> m_heard;
};

TEST_P(StoreDamage, ADamagedFileIsKeptAsideAndANewStoreTakesTheNextRows)
{
    struct Damage {
        const char* what;
        std::function<std::string(const std::string& good)> bytes;
    };
    const Damage damages[] = {
        {"random bytes", [](const std::string&) { return RandomBytes(8192); }},
        {"a few random bytes", [](const std::string&) { return RandomBytes(50); }},
        {"cut to half its length", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"cut inside its first page", [](const std::string& good) { return good.substr(0, 300); }},
        // SQLite would open it as a new store: the rows would be gone unseen.
        {"cut to nothing", [](const std::string&) { return std::string(); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::filesystem::remove_all(m_dir.Path());
        std::filesystem::create_directories(m_dir.Path());
        m_heard.clear();
        MakeStore(150);
        const std::string damaged = d.bytes(ReadAll(m_path));
        WriteAll(m_path, damaged);

        ASSERT_EQ(Store().open(m_folder), 0);
        // The user hears it once, and the damaged bytes are kept as they were.
        ASSERT_EQ(m_heard.size(), 1u);
        EXPECT_EQ(m_heard[0].kind, StoreTrouble::kDamaged);
        EXPECT_EQ(m_heard[0].file, m_path);
        EXPECT_EQ(m_heard[0].aside, m_path + ".damaged");
        EXPECT_EQ(ReadAll(m_path + ".damaged"), damaged);
        // The new store keeps what comes next.
        EXPECT_EQ(Store().rows(), 0u);
        EXPECT_EQ(Store().write(1), 0);
        Store().close();
        ASSERT_EQ(Store().open(m_folder), 0);
        EXPECT_EQ(Store().rows(), 1u);
        EXPECT_EQ(m_heard.size(), 1u);
        Store().close();
    }
}

TEST_P(StoreDamage, ASecondDamagedFileNeverReplacesTheFirst)
{
    WriteAll(m_path, RandomBytes(4096));
    ASSERT_EQ(Store().open(m_folder), 0);
    Store().close();

    WriteAll(m_path, "second damage, long enough to be no database at all: " + RandomBytes(600));
    ASSERT_EQ(Store().open(m_folder), 0);
    ASSERT_EQ(m_heard.size(), 2u);
    EXPECT_EQ(m_heard[1].aside, m_path + ".damaged-2");
    EXPECT_EQ(ReadAll(m_path + ".damaged").size(), 4096u);
    EXPECT_EQ(ReadAll(m_path + ".damaged-2").rfind("second damage", 0), 0u);
}

TEST_P(StoreDamage, AReadOnlyFolderIsToldOnceAndTheStoreStillReads)
{
    MakeStore(2);
    if (!MakeFolderReadOnly())
        GTEST_SKIP() << "no folder of another user here";
    tarvo_test::WithoutOverride asUser;
    ASSERT_FALSE(store_folder_writable(m_folder));
    ASSERT_EQ(Store().open(m_folder), 0);
    EXPECT_EQ(Store().rows(), 2u);
    EXPECT_NE(Store().write(7), 0);
    EXPECT_NE(Store().write(8), 0);
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0].kind, StoreTrouble::kUnwritable);
    EXPECT_EQ(m_heard[0].file, m_path);
    EXPECT_EQ(Store().rows(), 2u);
}

TEST_P(StoreDamage, ADamagedFileInAReadOnlyFolderStaysWhereItIs)
{
    const std::string damaged = RandomBytes(4096);
    WriteAll(m_path, damaged);
    if (!MakeFolderReadOnly())
        GTEST_SKIP() << "no folder of another user here";
    tarvo_test::WithoutOverride asUser;
    EXPECT_NE(Store().open(m_folder), 0);
    ASSERT_FALSE(m_heard.empty());
    EXPECT_EQ(m_heard[0].kind, StoreTrouble::kDamaged);
    EXPECT_EQ(m_heard[0].aside, "");
    EXPECT_EQ(ReadAll(m_path), damaged);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreDamage, ::testing::Values(&kContactStore, &kLoginStore),
                         [](const auto& info) { return std::string(info.param == &kContactStore ? "Contact" : "Login"); });

TEST(StoreTroubleReports, TheUnwritableFolderIsToldOncePerRunAndEarlyReportsWait)
{
    store_trouble_reset();
    // Reported before anyone listens (the folder check at start).
    store_trouble_report({StoreTrouble::kUnwritable, "/data/", {}});
    store_trouble_report({StoreTrouble::kDamaged, "/data/contact.db", "/data/contact.db.damaged"});
    std::vector<StoreTroubleReport> heard;
    store_trouble_listen([&](const StoreTroubleReport& r) { heard.push_back(r); });
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, StoreTrouble::kUnwritable);
    EXPECT_EQ(heard[1].aside, "/data/contact.db.damaged");
    // Later writes that fail add nothing; a further damaged file is told.
    store_trouble_report({StoreTrouble::kUnwritable, "/data/contact.db", {}});
    store_trouble_report({StoreTrouble::kDamaged, "/data/logininfo.db", "/data/logininfo.db.damaged"});
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].file, "/data/logininfo.db");
    // A setting kept in the folder already told is the same news; one kept
    // elsewhere, and a recording, are other news: each is told once too.
    store_trouble_report({StoreTrouble::kSettingUnwritable, "/data/1001/person.ini", {}});
    ASSERT_EQ(heard.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        store_trouble_report({StoreTrouble::kSettingUnwritable, "/other/system.ini", {}});
        store_trouble_report({StoreTrouble::kRecordingUnwritable, "/records", {}});
    }
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[3].kind, StoreTrouble::kSettingUnwritable);
    EXPECT_EQ(heard[4].kind, StoreTrouble::kRecordingUnwritable);
    store_trouble_reset();
}

} // namespace
