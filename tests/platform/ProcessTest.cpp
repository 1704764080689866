#include "platform/Process.h"
#include "tests/TempDir.h"
#include "tests/TimeScale.h"

#include <cerrno>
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
