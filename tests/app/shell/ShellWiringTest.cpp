#include "app/shell/ShellWiring.h"
#include "app/shell/VIVUvivAzi.h"
#include "app/zqresource.h"
#include "platform/Paths.h"
#include "store/zqaction.h"
#include "store/zqerrlog.h"
#include "store/zqlocation.h"
#include "store/zqrecordkey.h"
#include "tests/app/shell/ShellTestEnv.h"

#include <gtest/gtest.h>

// A whole run of the program with the real stores plugged in: start-up writes
// the location table out and loads the logs, a normal exit keeps the actions
// and removes the error log.
TEST(ShellWiring, NormalRunKeepsActionsAndRemovesTheErrorLog)
{
    tarvo_test::ShellEnv env;
    const char* argv[] = {"tarvo", nullptr};
    ShellSteps steps = WiredShellSteps();
    // The stores are under test here, not the toolkit: no display needed.
    steps.StartPlatformServices = [] { return 0; };
    steps.StopPlatformServices = [] {};
    std::string location;
    steps.RunMainWindow = [&] {
        location = zqlocation_lookup("01012345678");
        zqaction_add(3, 5);
        zqerrlog_add(1, "summary", "detail");
        zqerrlog_save();
        EXPECT_TRUE(platform::FileExists(env.DataFolder() + "errlog.dat"));
        return 0;
    };
    VIVUvivAzi app(steps);
    EXPECT_FALSE(app.InitInstance(1, argv));
    app.ExitInstance();

    EXPECT_TRUE(platform::FileExists(env.DataFolder() + "position.dat"));
    EXPECT_FALSE(location.empty()) << "the shipped table knows Beijing's area code";
    EXPECT_FALSE(platform::FileExists(env.DataFolder() + "errlog.dat"));
    EXPECT_GT(platform::FileSize(env.DataFolder() + "action.dat"), 0);

    // The phone layer started with the real media engine, and stopped.
    std::string log;
    platform::ReadFile(env.DataFolder() + "log/log.log", log);
    EXPECT_NE(log.find("zqmini:ret=0, zqphone_init sp_version:z_v"), std::string::npos) << log;
    EXPECT_NE(log.find("zqmini:ret=0, zqphone_uninit"), std::string::npos) << log;
}

// The tray shows one of two pictures of the program's own: signed out and in.
TEST(ShellWiring, TheProgramCarriesBothTrayIcons)
{
    for (int id : {129, 130}) {
        const unsigned char* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(FindResource("ICON", id, &data, &size)) << id;
        ASSERT_GT(size, 8u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 8), std::string("\x89PNG\r\n\x1a\n", 8)) << id;
    }
}

// The record files are enciphered under appconfig.ini pc_record_key when the
// installation sets one, under the built-in key otherwise.
TEST(ShellWiring, RecordKeyComesFromAppConfig)
{
    for (const std::string configured : {"", "Another record key"}) {
        tarvo_test::ShellEnv env;
        if (!configured.empty()) {
            std::string ini;
            platform::ReadFile(env.app.Path() + "/appconfig.ini", ini);
            platform::WriteFileAtomic(env.app.Path() + "/appconfig.ini", ini + "pc_record_key=" + configured + "\r\n");
        }
        SetRecordKey("left over from an earlier run");
        const char* argv[] = {"tarvo", nullptr};
        ShellSteps steps;
        std::string keyAtLoad;
        steps.zqaction_load = [&](const std::string&) {
            keyAtLoad = RecordKey();
            return 0;
        };
        VIVUvivAzi app(steps);
        EXPECT_FALSE(app.InitInstance(1, argv));
        app.ExitInstance();
        EXPECT_EQ(keyAtLoad, configured.empty() ? std::string(kDefaultRecordKey) : configured);
    }
    SetRecordKey("");
}
