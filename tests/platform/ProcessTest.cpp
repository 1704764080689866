#include "platform/Process.h"
#include "tests/TempDir.h"
#include "tests/TimeScale.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

TEST(StartProcessHidden, RunsTheProgramWithArgumentsAndLeavesNoChild)
{
    tarvo_test::TempDir dir;
    std::string made = dir.File("made \xD6\xD0"); // a GBK name, converted at the call
    ASSERT_EQ(platform::StartProcessHidden("/usr/bin/touch", {made}), 0);
    // The program runs on its own; give it a bounded while to finish.
    for (int i = 0; i < 500 * tarvo_test::TimeScale() && !std::filesystem::exists(dir.Path() + "/made \xE4\xB8\xAD"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/made \xE4\xB8\xAD"));
    // The intermediate process was reaped and the program belongs to init:
    // nothing is left for us to wait for.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(StartProcessHidden, AMissingOrNonExecutableProgramStartsNothing)
{
    tarvo_test::TempDir dir;
    EXPECT_EQ(platform::StartProcessHidden(dir.File("Velmora")), ENOENT);
    EXPECT_EQ(platform::StartProcessHidden(""), ENOENT);
    EXPECT_EQ(platform::StartProcessHidden(dir.Path()), EACCES) << "a folder";
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A start is what the system ran, not what a fork made: a file the exec
// refuses is told as the exec's error, and only a real program is a start.
TEST(StartProcessHidden, OnlyAProgramTheSystemRunsIsAStart)
{
    tarvo_test::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& content) {
        const std::string path = dir.File(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        chmod(path.c_str(), 0755);
        return path;
    };
    const struct {
        const char* what;
        std::string path;
        int result;
    } cases[] = {
        {"a missing file", dir.File("missing"), ENOENT},
        {"a file that is not a program", write("ZQUpdate.exe", std::string("MZ\x90\0\x03\0\0\0", 8) + "not ELF"),
         ENOEXEC},
        {"a script without its interpreter", write("setup.sh", "#!/nonexistent/interpreter\necho hi\n"), ENOENT},
        {"a real program", "/bin/true", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::StartProcessHidden(c.path, {"<info/>"}), c.result);
    }
    // Whatever was started or refused, nothing is left for us to reap.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
