/*
 * Checks RuntimeFolder under a test folder set through XDG_RUNTIME_DIR: it returns <dir>/tarvo
 * with mode 0700, tightens a looser existing folder, and returns an empty string when a symbolic
 * link sits in its place. SafeFileName cases fix its escaping.
 */
#include "platform/RuntimeFolder.h"
#include "tests/platform/RuntimeTestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(RuntimeFolder, IsMadePrivateUnderTheSessionRuntimeFolder)
{
    tarvo_test::RuntimeEnv env;
    std::string folder = platform::RuntimeFolder();
    ASSERT_EQ(folder, env.Dir().Path() + "/tarvo");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing folder that others may read is closed again.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(platform::RuntimeFolder(), folder);
    stat(folder.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, RefusesASymbolicLinkPlantedInItsPlace)
{
    tarvo_test::RuntimeEnv env;
    std::filesystem::create_directory(env.Dir().File("elsewhere"));
    std::filesystem::create_directory_symlink(env.Dir().File("elsewhere"), env.Dir().File("tarvo"));
    EXPECT_EQ(platform::RuntimeFolder(), "");
}

TEST(RuntimeFolder, SafeFileNameKeepsPlainNamesAndEscapesTheRest)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"demo", "demo"},
        {"tarvo_2.0-x", "tarvo_2.0-x"},
        {"", "%"},
        {"../x", "%2E.%2Fx"},
        {"a/b", "a%2Fb"},
        {"\xD6\xD0", "%D6%D0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SafeFileName(c.in), c.want) << c.in;
}
