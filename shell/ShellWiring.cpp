#include "shell/ShellWiring.h"

#include "app/ZQValue.h"
#include "app/zqutil.h"
#include "service/SocketOps.h"
#include "app/zqsettings.h"
#include "src/sip/MediaBridge.h"
#include "src/sip/Zuv.h"
#include "src/sip/zqphone.h"
#include "store/zqaction.h"
#include "store/zqerrlog.h"
#include "store/zqlocation.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/GtkHost.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/UiThread.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/popups/UIUpdate.h"
#include "ui/framework/zqskin.h"
#include "ui/main/window/UIMain.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The skin file lives in the program folder; a build tree keeps it with the
// pictures in the shared resource folder instead.
void LoadSkin()
{
    const std::string inProgram = platform::AppFolder() + "/" + kSkinFileName;
    if (platform::FileExists(inProgram))
        zqskin_load(platform::AppFolder());
    else
        zqskin_load(platform::SharedResourceFolder());
}

// A later start: on the UI thread, raise the main window and hand it the text.
// Nothing happens before the window exists or after it is gone.
void HandOverToMainWindow(const std::string& text)
{
    platform::ui::PostUiCall([text] {
        if (gUIMain == nullptr || gUIMain->m_hWnd == nullptr)
            return;
        gUIMain->ShowWindow(SW_RESTORE);
        ::SetForegroundWindow(gUIMain->m_hWnd);
        if (!text.empty())
            ::PostMessage(gUIMain->m_hWnd, WM_COPYDATA, 0, 0, platform::ui::MakeCopyDataPayload(0, text));
    });
}

// ActivateWindow on the desktop: the top-level window with that caption is
// restored, raised and given the focus.
void ActivateWindowOnDesktop(const std::string& caption)
{
    HWND window = ::FindWindow(nullptr, caption);
    if (window == nullptr)
        return;
    ::ShowWindow(window, SW_RESTORE);
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
}

} // namespace

ShellSteps WiredShellSteps()
{
    ShellSteps steps;
    steps.StartPlatformServices = [] {
        if (platform::ui::GtkInit() != 0)
            return -1;
        // The folder picker and window activation reach the desktop from here on.
        SetBrowseFolderHook(&platform::ui::BrowseForFolder);
        SetActivateWindowHook(&ActivateWindowOnDesktop);
        return platform::ui::UiThreadStart();
    };
    steps.StopPlatformServices = [] {
        platform::ui::UiThreadStop();
        SetBrowseFolderHook(nullptr);
        SetActivateWindowHook(nullptr);
    };
    steps.ShowMessage = [](const std::string& text) {
        // The one message shown before the main window is the start-up
        // failure; without a display no box can carry it, so it goes to
        // stderr too, where whoever started the program sees it.
        std::fprintf(stderr, "%s\n", platform::GbkToUtf8(text).c_str());
        if (platform::ui::GtkReady())
            UIMsgbox::Show(0, text);
    };
    steps.zqskin_load = [] {
        LoadSkin();
        return 0;
    };
    steps.OnSecondStart = HandOverToMainWindow;
    steps.RunMainWindow = [] {
        UIMain main;
        return main.DoModal();
    };
    // A start that found a forced update runs the update dialog alone; the
    // program ends when it closes (after starting the updater, or cancelled).
    steps.RunUpdateDialog = [] { return RunForcedUpdateDialog(); };
    zqaction_set_uid_source([] { return gValue.mUid.Get(); });
    steps.zqaction_load = [](const std::string& path) { return zqaction_load(path.c_str()); };
    steps.write_position = [](const std::string& path) { return WriteResourceToFile(path); };
    steps.zqlocation_init = [](const std::string& path) { return zqlocation_init(path.c_str()); };
    steps.zqerrlog_load = [](const std::string& path) { return zqerrlog_load(path.c_str()); };
    steps.zqphone_init = [](const std::string& brand, const std::string& version, std::string& sipVersion) {
        // Calls carry voice through the media engine; tests of the phone
        // layer keep their recording fake.
        zqphone_set_engine_factory([] { return MakeMediaBridgeEngine(); });
        // A REGISTER that did not succeed is sent again after this many
        // seconds (1200 without the setting; tests shorten it).
        ZuvNetwork network;
        std::string retry;
        zqappcfg_read("pc_sip_register_retry_s", retry);
        if (const int seconds = std::atoi(retry.c_str()); seconds > 0)
            network.registerRetryS = seconds;
        Zuv_set_network(network);
        char text[64] = {};
        int ret = zqphone_init(brand.c_str(), version.c_str(), text);
        sipVersion = text;
        return ret;
    };
    steps.zqphone_uninit = [] {
        // The push client lives until the program ends; its workers are
        // joined here, before the stores they may touch are saved.
        tcp_stop();
        return zqphone_uninit();
    };
    steps.zqlocation_uninit = [] { zqlocation_uninit(); };
    steps.zqaction_save = [] { return zqaction_save(); };
    steps.zqerrlog_clear = [] { zqerrlog_clear(); };
    return steps;
}
