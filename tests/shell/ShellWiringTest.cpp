#include "shell/ShellWiring.h"
#include "shell/VIVUvivAzi.h"
#include "app/zqresource.h"
#include "app/zqutil.h"
#include "platform/Text.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/UiThread.h"
#include "platform/Paths.h"
#include "store/zqaction.h"
#include "store/zqerrlog.h"
#include "store/zqlocation.h"
#include "store/zqrecordkey.h"
#include "tests/shell/ShellTestEnv.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

// Once the window layer has started, BrowseFolder reaches the desktop's
// folder picker (titled as the settings page asks), not a hook only tests
// install; stopping the layer takes the hooks away again.
TEST(ShellWiring, WindowLayerStartInstallsTheDesktopHooks)
{
    ShellSteps steps = WiredShellSteps();
    if (steps.StartPlatformServices() != 0)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    std::string title;
    platform::ui::SetFolderPickerShownHookForTesting([&](void* dialog) {
        title = platform::Utf8ToGbk(gtk_window_get_title(GTK_WINDOW(dialog)));
        g_idle_add(
            [](gpointer d) -> gboolean {
                gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
                return G_SOURCE_REMOVE;
            },
            dialog);
    });
    std::string chosen = "unset";
    ASSERT_EQ(0, platform::ui::RunOnUiThread([&] {
        chosen = BrowseFolder(0);
        ActivateWindow("no such window"); // finds nothing, does nothing
    }));
    platform::ui::SetFolderPickerShownHookForTesting(nullptr);
    steps.StopPlatformServices();
    EXPECT_EQ(title, "请选择文件夹");
    EXPECT_EQ(chosen, "");

    title.clear();
    EXPECT_EQ(BrowseFolder(0), "");
    EXPECT_EQ(title, "");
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
