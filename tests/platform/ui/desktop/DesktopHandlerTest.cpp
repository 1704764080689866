// Whether the desktop would open an address or folder, asked before its
// opener starts, on a desktop made for the test: its own records (desktop
// entries, mimeapps.list), its own PATH and $BROWSER. A program of its own:
// the desktop's records are read once per process, from the folders the
// environment names at that moment.
#include "platform/ui/DesktopHandler.h"

#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

class DesktopMayOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new tarvo_test::TempDir;
        const std::string root = s_dir->Path();
        std::filesystem::create_directories(root + "/data/applications");
        std::filesystem::create_directories(root + "/config");
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::create_directories(root + "/empty");
        // A chat program the desktop records for its own scheme, nothing for
        // web addresses or folders.
        std::ofstream(root + "/data/applications/chat.desktop")
            << "[Desktop Entry]\nType=Application\nName=Chat\nExec=" << root
            << "/bin/chat %u\nMimeType=x-scheme-handler/tarvochat;\n";
        // Names chat.desktop as the default for the tarvochat scheme, which the entry above
        // declares in its MimeType.
        std::ofstream(root + "/config/mimeapps.list") << "[Default Applications]\nx-scheme-handler/tarvochat=chat.desktop\n";
        Program(root + "/bin/chat");
        Program(root + "/bin/lynx");
        // Three runnable scripts: the scheme's handler, a text browser and a graphical browser,
        // all of them under bin.
        Program(root + "/bin/firefox");
        // Before the desktop's records are first read.
        for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                              "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER", "WAYLAND_DISPLAY"})
            unsetenv(v);
        // HOME and both XDG data and config pairs point only into the tree, so no record of the
        // machine running the test can answer a query.
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/config").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Writes a shell script that exits 0 and gives the owner read, write and execute, so a PATH
    // search sees it as runnable.
    static void Program(const std::string& path)
    {
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    static std::string Dir(const char* sub) { return s_dir->Path() + "/" + sub; }

    static tarvo_test::TempDir* s_dir;
};

tarvo_test::TempDir* DesktopMayOpen::s_dir = nullptr;

// Sets the variables for one case and puts them back after it.
class Environment {
public:
    // Saves each variable's prior value, or nullopt if it was unset, then sets it, or unsets it
    // when the given value is nullopt.
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_old[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Puts every saved variable back, so one case's settings never carry into the next.
    ~Environment()
    {
        for (const auto& [name, value] : m_old) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_old;
};

TEST_F(DesktopMayOpen, SaysNoneOnlyWhereTheOpenersSearchFindsNothing)
{
    // In a case, nullopt means the variable is removed for that case.
    const std::optional<std::string> unset;
    // empty makes a PATH on which no opener or browser is found. withBrowsers holds the three
    // scripts.
    const std::string empty = Dir("empty"), withBrowsers = Dir("bin");
    const struct {
        const char* what;
        std::string address;
        bool folder;
        std::optional<std::string> browser, path, display, desktop;
        bool mayOpen;
    } cases[] = {
        {"a web address, nothing anywhere", "http://example.test/", false, unset, empty, ":1", unset, false},
        {"a folder, nothing anywhere", "/home/u/record", true, unset, empty, ":1", unset, false},
        {"a chat link nobody takes", "tencent://message/?uin=1", false, unset, empty, ":1", unset, false},
        {"$BROWSER names no program", "http://example.test/", false, std::string("/nonexistent/browser"), empty, ":1",
         unset, false},
        {"$BROWSER names only the opener itself", "http://example.test/", false, std::string("xdg-open"), empty, ":1",
         unset, false},
        {"$BROWSER names a program", "http://example.test/", false,
         std::string("/nonexistent/browser:" + withBrowsers + "/lynx %s"), empty, ":1", unset, true},
        {"a folder goes to $BROWSER too", "/home/u/record", true, withBrowsers + "/lynx", empty, ":1", unset, true},
        {"a text browser on PATH", "http://example.test/", false, unset, withBrowsers, unset, unset, true},
        {"the desktop's program for the scheme", "TarvoChat:room/1", false, unset, empty, ":1", unset, true},
        {"... read only with a display", "tarvochat:room/1", false, unset, empty, unset, unset, false},
        {"a named desktop decides itself", "http://example.test/", false, unset, empty, ":1", std::string("GNOME"),
         true},
    };
    // $BROWSER may list several commands separated by colons, with %s for the address. The case
    // passes because its second entry names an existing program. The mixed-case scheme still
    // matches the lower-case record, but the same link without DISPLAY gets false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Environment env({{"BROWSER", c.browser}, {"PATH", c.path}, {"DISPLAY", c.display},
                         {"XDG_CURRENT_DESKTOP", c.desktop}});
        EXPECT_EQ(platform::ui::DesktopMayOpen(c.address, c.folder), c.mayOpen);
    }
    // Firefox on PATH counts only where there is a display.
    Environment firefoxOnly({{"PATH", Dir("firefox-only")}, {"DISPLAY", std::string(":1")}, {"BROWSER", unset}});
    std::filesystem::create_directories(Dir("firefox-only"));
    Program(Dir("firefox-only") + "/firefox");
    EXPECT_TRUE(platform::ui::DesktopMayOpen("https://example.test/", false));
    // This unset bypasses Environment, but firefoxOnly's destructor still restores DISPLAY to its
    // value from before the test.
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::ui::DesktopMayOpen("https://example.test/", false));
}

} // namespace
