#include "app/shell/ShellWiring.h"

#include "app/ZQValue.h"
#include "app/zqutil.h"
#include "service/SocketOps.h"
#include "src/sip/MediaBridge.h"
#include "src/sip/zqphone.h"
#include "store/zqaction.h"
#include "store/zqerrlog.h"
#include "store/zqlocation.h"

// FIXME: plug in the skin, main window and update dialog as their windows
// arrive.
ShellSteps WiredShellSteps()
{
    ShellSteps steps;
    zqaction_set_uid_source([] { return gValue.mUid; });
    steps.zqaction_load = [](const std::string& path) { return zqaction_load(path.c_str()); };
    steps.write_position = [](const std::string& path) { return WriteResourceToFile(path); };
    steps.zqlocation_init = [](const std::string& path) { return zqlocation_init(path.c_str()); };
    steps.zqerrlog_load = [](const std::string& path) { return zqerrlog_load(path.c_str()); };
    steps.zqphone_init = [](const std::string& brand, const std::string& version, std::string& sipVersion) {
        // Calls carry voice through the media engine; tests of the phone
        // layer keep their recording fake.
        zqphone_set_engine_factory([] { return MakeMediaBridgeEngine(); });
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
