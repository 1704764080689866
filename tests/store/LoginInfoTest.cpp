#include "store/SecretStore.h"
#include "store/SqlQuote.h"
#include "store/zqlogininfo.h"

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The desktop's secret store as a test has it: none, one that keeps what it
// is given, or one that refuses everything.
class FakeSecrets final : public SecretBackend {
public:
    SecretResult mode = SecretResult::kNoService;
    std::map<std::pair<std::string, std::string>, std::string> kept; // (store, account) -> secret

    SecretResult Put(const std::string& store, const std::string& account, const std::string& secret) override
    {
        if (mode == SecretResult::kDone)
            kept[{store, account}] = secret;
        return mode;
    }
    SecretResult Get(const std::string& store, const std::string& account, std::string& secret) override
    {
        auto it = kept.find({store, account});
        secret = mode == SecretResult::kDone && it != kept.end() ? it->second : "";
        return mode;
    }
    SecretResult Forget(const std::string& store, const std::string& account) override
    {
        if (mode == SecretResult::kDone)
            kept.erase({store, account});
        return mode;
    }
};

class LoginStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_dir.Path() + "/My brand/brand/";
        secret_store_use(&m_secrets);
    }
    void TearDown() override
    {
        zqlogininfo_close();
        secret_store_use(nullptr);
    }

    bool FileHolds(const std::string& text)
    {
        std::ifstream in(m_folder + "logininfo.db", std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str().find(text) != std::string::npos;
    }

    std::vector<TLoginInfo> Load()
    {
        std::vector<TLoginInfo> rows;
        EXPECT_EQ(zqlogininfo_load(rows), 0);
        return rows;
    }

    tarvo_test::TempDir m_dir;
    std::string m_folder;
    FakeSecrets m_secrets;
};

mode_t Mode(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(LoginStore, FirstStartCreatesAPrivateFileAndAnEmptyTable)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(Mode(m_folder + "logininfo.db"), 0600u);
    EXPECT_EQ(Mode(m_folder.substr(0, m_folder.size() - 1)), 0700u);
}

TEST_F(LoginStore, AnExistingFileKeepsItsRowsAndLoosePermissionsAreTightened)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    ASSERT_EQ(zqlogininfo_save({0, "10086", "pw", "true", "false"}), 0);
    zqlogininfo_close();
    chmod((m_folder + "logininfo.db").c_str(), 0644);
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    EXPECT_EQ(Load().size(), 1u);
    EXPECT_EQ(Mode(m_folder + "logininfo.db"), 0600u);
}

TEST_F(LoginStore, SaveKeepsOneRowPerAccountAndPutsItFirst)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    ASSERT_EQ(zqlogininfo_save({0, "a@b.com", "1", "false", "false"}), 0);
    ASSERT_EQ(zqlogininfo_save({0, "10086", "2", "true", "false"}), 0);
    ASSERT_EQ(zqlogininfo_save({0, "a@b.com", "3", "true", "true"}), 0);
    auto rows = Load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].account, "a@b.com");
    EXPECT_EQ(rows[0].password, "3");
    EXPECT_GT(rows[0].id, rows[1].id);
}

TEST_F(LoginStore, AutoLoginChangesOnlyTheNewestRow)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    EXPECT_EQ(zqlogininfo_set_autologin(true), 0); // empty table: nothing to change
    EXPECT_EQ(zqlogininfo_set_autologin(false), 0);
    ASSERT_EQ(zqlogininfo_save({0, "old", "x", "false", "false"}), 0);
    ASSERT_EQ(zqlogininfo_save({0, "new", "y", "false", "false"}), 0);
    ASSERT_EQ(zqlogininfo_set_autologin(true), 0);
    auto rows = Load();
    EXPECT_EQ(rows[0].rememberPW, "true");
    EXPECT_EQ(rows[0].autologin, "true");
    EXPECT_EQ(rows[1].autologin, "false");
    ASSERT_EQ(zqlogininfo_set_autologin(false), 0);
    rows = Load();
    EXPECT_EQ(rows[0].rememberPW, "true");
    EXPECT_EQ(rows[0].autologin, "false");
}

// A password refused after it was saved (by the SIP server) is forgotten
// with its auto-login; the account stays and other rows are untouched.
TEST_F(LoginStore, ARefusedPasswordIsForgottenWithItsAutoLogin)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    ASSERT_EQ(zqlogininfo_save({0, "old", "kept", "true", "true"}), 0);
    ASSERT_EQ(zqlogininfo_save({0, "new", "refused", "true", "true"}), 0);
    ASSERT_EQ(zqlogininfo_forget_refused_password(), 0);
    auto rows = Load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].account, "new");
    EXPECT_EQ(rows[0].password, "");
    EXPECT_EQ(rows[0].autologin, "false");
    EXPECT_EQ(rows[1].password, "kept");
    EXPECT_EQ(rows[1].autologin, "true");
}

// The password stays only where the user asked to remember it; the file is
// read byte for byte, so a password left in a free page shows too.
TEST_F(LoginStore, APasswordIsKeptOnlyWhenItIsToBeRemembered)
{
    auto fileHolds = [&](const std::string& text) { return FileHolds(text); };
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    ASSERT_EQ(zqlogininfo_save({0, "forget", "Secret-One", "false", "false"}), 0);
    ASSERT_EQ(zqlogininfo_save({0, "keep", "Secret-Two", "true", "false"}), 0);
    auto rows = Load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].password, "Secret-Two");
    EXPECT_EQ(rows[1].password, "");
    EXPECT_FALSE(fileHolds("Secret-One"));

    // Auto-login turned on later for the newest row remembers the signed-in
    // user's password with it.
    ASSERT_EQ(zqlogininfo_save({0, "later", "Secret-Three", "false", "false"}), 0);
    ASSERT_EQ(zqlogininfo_set_autologin(true, "Secret-Three"), 0);
    rows = Load();
    EXPECT_EQ(rows[0].account, "later");
    EXPECT_EQ(rows[0].password, "Secret-Three");
    EXPECT_EQ(rows[0].rememberPW, "true");
    EXPECT_EQ(rows[0].autologin, "true");

    // A store written by an earlier run with a clear password in a row not
    // to be remembered loses it, on disk too, when it opens.
    ASSERT_EQ(zqlogininfo_query(nullptr, SqlFormat(logininfo_sql::kInsert, "old", "Secret-Four", "false", "false")), 0);
    zqlogininfo_close();
    ASSERT_TRUE(fileHolds("Secret-Four"));
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    rows = Load();
    ASSERT_EQ(rows[0].account, "old");
    EXPECT_EQ(rows[0].password, "");
    zqlogininfo_close();
    EXPECT_FALSE(fileHolds("Secret-Four"));
    EXPECT_TRUE(fileHolds("Secret-Two"));
}

TEST_F(LoginStore, QuotesInAccountAndPasswordRoundTrip)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    TLoginInfo row{0, "o'neil", "p'w'); DROP TABLE LoginInfo; --", "true", "false"};
    ASSERT_EQ(zqlogininfo_save(row), 0);
    ASSERT_EQ(zqlogininfo_save(row), 0);
    auto rows = Load();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].account, row.account);
    EXPECT_EQ(rows[0].password, row.password);
}

TEST_F(LoginStore, OnlyFiveColumnRowsAreListed)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    ASSERT_EQ(zqlogininfo_save({0, "a", "b", "true", "true"}), 0);
    std::vector<TLoginInfo> rows;
    EXPECT_EQ(zqlogininfo_query(&rows, "select id, account from LoginInfo"), 0);
    EXPECT_TRUE(rows.empty());
}

TEST_F(LoginStore, FailuresAreLoggedWithoutStatementFragments)
{
    std::string logFolder = m_dir.Path() + "/log/";
    platform::CreateFolderPath(logFolder);
    zqlog_init(logFolder.c_str());
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    // An unterminated literal makes SQLite quote the statement back in its message.
    EXPECT_EQ(zqlogininfo_query(nullptr, "insert into LoginInfo(password) values('hunter2"), 1);
    zqlogininfo_close();
    std::vector<TLoginInfo> rows;
    EXPECT_EQ(zqlogininfo_query(&rows, "select * from LoginInfo order by id desc"), 1);
    // A folder that cannot be made cannot hold the file.
    std::string blocked = m_dir.Path() + "/file";
    platform::WriteFileAtomic(blocked, "x");
    EXPECT_EQ(zqlogininfo_open(blocked + "/"), 1);
    std::string log;
    ASSERT_TRUE(platform::ReadFile(logFolder + "log.log", log));
    zqlog_uninit();
    EXPECT_NE(log.find("zqlogininfo: select error, unrecognized token"), std::string::npos) << log;
    EXPECT_NE(log.find("zqlogininfo: open 'logininfo.db' error, ret = "), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
}

} // namespace

// Where a secret service runs, a remembered password is kept there and never
// in the file; a service that refuses it leaves it not remembered (nothing in
// clear then either); only where none runs does the row hold it.
TEST_F(LoginStore, ARememberedPasswordLivesInTheSecretStoreWhereOneRuns)
{
    const struct {
        SecretResult service;
        bool inFile;    // the row holds the password
        bool filledIn;  // the form gets it back
    } cases[] = {
        {SecretResult::kDone, false, true},
        {SecretResult::kNoService, true, true},
        {SecretResult::kFailed, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.service));
        std::filesystem::remove_all(m_dir.Path() + "/My brand");
        m_secrets.kept.clear();
        m_secrets.mode = c.service;
        ASSERT_EQ(zqlogininfo_open(m_folder), 0);
        ASSERT_EQ(zqlogininfo_save({0, "1001", "Secret-Typed", "true", "true"}), 0);
        auto rows = Load();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].password, c.inFile ? "Secret-Typed" : "");
        EXPECT_EQ(zqlogininfo_password(rows[0]), c.filledIn ? "Secret-Typed" : "");

        // A changed password replaces the remembered one wherever it is kept.
        ASSERT_EQ(zqlogininfo_password_changed("Secret-Changed"), 0);
        rows = Load();
        EXPECT_EQ(zqlogininfo_password(rows[0]), c.filledIn ? "Secret-Changed" : "");
        zqlogininfo_close();
        EXPECT_EQ(FileHolds("Secret-Changed"), c.inFile);
        EXPECT_FALSE(FileHolds("Secret-Typed"));

        // Not to be remembered any more: the secret store forgets it too.
        ASSERT_EQ(zqlogininfo_open(m_folder), 0);
        ASSERT_EQ(zqlogininfo_save({0, "1001", "Secret-Changed", "false", "false"}), 0);
        EXPECT_TRUE(m_secrets.kept.empty());
        EXPECT_EQ(zqlogininfo_password(Load()[0]), "");
        zqlogininfo_close();
    }
}

// A password remembered in the file while no secret service ran moves to
// the secret store at the first open where one runs; a refused password
// and auto-login turned on behave alike.
TEST_F(LoginStore, PasswordsLeftInTheFileMoveToTheSecretStore)
{
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    ASSERT_EQ(zqlogininfo_save({0, "1001", "Secret-Old", "true", "false"}), 0);
    ASSERT_EQ(zqlogininfo_save({0, "1002", "", "false", "false"}), 0);
    zqlogininfo_close();
    ASSERT_TRUE(FileHolds("Secret-Old"));

    m_secrets.mode = SecretResult::kDone;
    ASSERT_EQ(zqlogininfo_open(m_folder), 0);
    auto rows = Load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].password, "");
    EXPECT_EQ(zqlogininfo_password(rows[1]), "Secret-Old");

    ASSERT_EQ(zqlogininfo_set_autologin(true, "Secret-Auto"), 0);
    rows = Load();
    EXPECT_EQ(rows[0].account, "1002");
    EXPECT_EQ(rows[0].password, "");
    EXPECT_EQ(zqlogininfo_password(rows[0]), "Secret-Auto");
    ASSERT_EQ(zqlogininfo_forget_refused_password(), 0);
    EXPECT_EQ(zqlogininfo_password(Load()[0]), "");
    zqlogininfo_close();
    EXPECT_FALSE(FileHolds("Secret-Old"));
    EXPECT_FALSE(FileHolds("Secret-Auto"));
    EXPECT_EQ(m_secrets.kept.size(), 1u) << "1001's stays";
}
