// The settings page's options: each switch read from and written to
// person.ini under its key, and what switching does outside the file (the
// autostart entry in a temporary XDG folder, the newest saved login, the
// action log, the window order).
#include "tests/DiskFull.h"
#include "tests/TempDir.h"
#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/Paths.h"
#include "store/zqaction.h"
#include "store/zqlogininfo.h"
#include "ui/main/settings/SysSettingOptions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Person(const char* key)
{
    std::string value;
    zqperson_read(key, value);
    return value;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SysOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        zqperson_init(m_dir.File("person.ini").c_str());
        setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
        gValue.mSoftwareName = "Tarvo";
        ASSERT_EQ(zqlogininfo_open(m_dir.Path() + "/login/"), 0);
    }
    void TearDown() override
    {
        zqlogininfo_close();
        zqperson_init(nullptr);
        unsetenv("XDG_CONFIG_HOME");
    }
    tarvo_test::TempDir m_dir;
    SysOptionActions m_actions;
};

TEST_F(SysOptions, NewUserSeesEverySwitchOffAndAnEmptyFolder)
{
    for (int row = 0; row < kOptionRecordPath; ++row)
        EXPECT_FALSE(SysOptionIsOn(row)) << SysOptionAt(row).key;
    EXPECT_EQ(RecordPathRowText(), "录音文件路径 ");
}

TEST_F(SysOptions, EachSwitchFlipsItsOwnKeyBetweenTrueAndFalse)
{
    const char* keys[] = {"autocontact", "foreground", "autostart", "autologin", "showinfo", "msgquit", "autorecord"};
    for (int row = 0; row < kOptionRecordPath; ++row) {
        ASSERT_STREQ(SysOptionAt(row).key, keys[row]);
        EXPECT_TRUE(ToggleSysOption(row, m_actions)) << keys[row];
        EXPECT_EQ(Person(keys[row]), "true") << keys[row];
        EXPECT_TRUE(SysOptionIsOn(row));
        // No other key moved.
        for (int other = row + 1; other < kOptionRecordPath; ++other)
            EXPECT_EQ(Person(keys[other]), "") << keys[other] << " after " << keys[row];
    }
    for (int row = 0; row < kOptionRecordPath; ++row) {
        EXPECT_FALSE(ToggleSysOption(row, m_actions)) << keys[row];
        EXPECT_EQ(Person(keys[row]), "false") << keys[row];
    }
    // The folder row is not a switch.
    EXPECT_FALSE(ToggleSysOption(kOptionRecordPath, m_actions));
    EXPECT_EQ(Person("recordpath"), "");
}

TEST_F(SysOptions, AnythingButTrueCountsAsOff)
{
    for (const char* stored : {"TRUE", "1", "yes", "false"}) {
        zqperson_write("msgquit", stored);
        EXPECT_FALSE(SysOptionIsOn(kOptionMsgQuit)) << stored;
        EXPECT_TRUE(ToggleSysOption(kOptionMsgQuit, m_actions)) << stored;
        EXPECT_EQ(Person("msgquit"), "true");
    }
}

TEST_F(SysOptions, AutostartWritesAndRemovesTheDesktopEntry)
{
    const std::string entry = m_dir.Path() + "/autostart/Tarvo.desktop";
    EXPECT_EQ(AutoStartLinkPath(), m_dir.Path() + "/autostart/Tarvo.lnk");
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const char* kept = std::getenv("TARVO_DOCUMENTS");
    const std::string documents = kept ? kept : "";
    unsetenv("TARVO_DOCUMENTS");
    unsetenv("TARVO_SHARED_DIR");

    // Started plainly: the entry starts the program file as it is.
    unsetenv("TARVO_APP_DIR");
    ASSERT_TRUE(ToggleSysOption(kOptionAutoStart, m_actions));
    ASSERT_TRUE(platform::FileExists(entry));
    std::string text = ReadAll(entry);
    EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(text.find("Name=Tarvo"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"" + exe + "\"\n"), std::string::npos) << text;
    EXPECT_FALSE(ToggleSysOption(kOptionAutoStart, m_actions));
    EXPECT_FALSE(platform::FileExists(entry));
    EXPECT_EQ(Person("autostart"), "false");

    // The settings folder lies elsewhere than the program file (as in a build
    // tree), given as a relative path: the entry starts the program with the
    // same folders, as absolute paths (started bare it would find no brand).
    const std::string settings = m_dir.Path() + "/settings";
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    setenv("TARVO_APP_DIR", "settings", 1);
    setenv("TARVO_SHARED_DIR", (m_dir.Path() + "/res dir").c_str(), 1);
    ASSERT_TRUE(ToggleSysOption(kOptionAutoStart, m_actions));
    std::filesystem::current_path(here);
    unsetenv("TARVO_APP_DIR");
    unsetenv("TARVO_SHARED_DIR");
    if (!documents.empty())
        setenv("TARVO_DOCUMENTS", documents.c_str(), 1);
    text = ReadAll(entry);
    EXPECT_NE(text.find("\nExec=env \"TARVO_APP_DIR=" + settings + "\" \"TARVO_SHARED_DIR=" + m_dir.Path() +
                        "/res dir\" \"" + exe + "\"\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(ToggleSysOption(kOptionAutoStart, m_actions));
    EXPECT_FALSE(platform::FileExists(entry));
}

TEST_F(SysOptions, AutoLoginActsOnTheNewestSavedLoginOnly)
{
    // Without a saved login nothing is changed and nothing fails loudly.
    EXPECT_TRUE(ToggleSysOption(kOptionAutoLogin, m_actions));
    std::vector<TLoginInfo> rows;
    ASSERT_EQ(zqlogininfo_load(rows), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(ToggleSysOption(kOptionAutoLogin, m_actions));

    ASSERT_EQ(zqlogininfo_save(TLoginInfo{0, "older", "pw1", "false", "false"}), 0);
    ASSERT_EQ(zqlogininfo_save(TLoginInfo{0, "newest", "pw2", "false", "false"}), 0);
    EXPECT_TRUE(ToggleSysOption(kOptionAutoLogin, m_actions));
    ASSERT_EQ(zqlogininfo_load(rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].account, "newest");
    EXPECT_EQ(rows[0].rememberPW, "true");
    EXPECT_EQ(rows[0].autologin, "true");
    EXPECT_EQ(rows[1].rememberPW, "false");
    EXPECT_EQ(rows[1].autologin, "false");

    // Off keeps the remembered password.
    EXPECT_FALSE(ToggleSysOption(kOptionAutoLogin, m_actions));
    rows.clear();
    ASSERT_EQ(zqlogininfo_load(rows), 0);
    EXPECT_EQ(rows[0].rememberPW, "true");
    EXPECT_EQ(rows[0].autologin, "false");
}

TEST_F(SysOptions, ForegroundOrdersTheWindowsAndAddressBookSyncIsLogged)
{
    std::vector<bool> topmost;
    m_actions.setTopmost = [&](bool on) { topmost.push_back(on); };
    ToggleSysOption(kOptionForeground, m_actions);
    ToggleSysOption(kOptionForeground, m_actions);
    ToggleSysOption(kOptionShowInfo, m_actions);
    EXPECT_EQ(topmost, (std::vector<bool>{true, false}));

    std::vector<TAction> taken;
    zqaction_take(taken); // what earlier tests left
    ToggleSysOption(kOptionAutoContact, m_actions);
    zqaction_take(taken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].adpid, 3048);
    EXPECT_EQ(taken[0].adid, 1);
}

// person.ini that cannot be written (a full disk): a switch keeps its old
// state, says so, and does not act as if it had changed; nor does a chosen
// record folder count as stored.
TEST_F(SysOptions, ASwitchThatCannotBeWrittenStaysAsItWas)
{
    std::vector<bool> topmost;
    m_actions.setTopmost = [&](bool on) { topmost.push_back(on); };
    ASSERT_TRUE(ToggleSysOption(kOptionMsgQuit, m_actions));
    {
        tarvo_test::DiskFull full;
        for (int row = 0; row < kOptionRecordPath; ++row)
            EXPECT_EQ(ToggleSysOption(row, m_actions), row == kOptionMsgQuit) << SysOptionAt(row).key;
        EXPECT_FALSE(StoreRecordPath("/home/u/录音"));
    }
    for (int row = 0; row < kOptionRecordPath; ++row)
        EXPECT_EQ(SysOptionIsOn(row), row == kOptionMsgQuit) << SysOptionAt(row).key;
    EXPECT_TRUE(topmost.empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() + "/autostart"));
}

TEST_F(SysOptions, ChosenRecordFolderIsStoredAndCancellingKeepsTheOldOne)
{
    EXPECT_TRUE(StoreRecordPath("/home/u/录音"));
    EXPECT_EQ(Person("recordpath"), "/home/u/录音");
    EXPECT_EQ(RecordPathRowText(), "录音文件路径 /home/u/录音");
    EXPECT_FALSE(StoreRecordPath(""));
    EXPECT_EQ(Person("recordpath"), "/home/u/录音");
}

} // namespace
