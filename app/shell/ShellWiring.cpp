#include "app/shell/ShellWiring.h"

#include "app/ZQValue.h"
#include "app/zqutil.h"
#include "store/zqaction.h"
#include "store/zqerrlog.h"
#include "store/zqlocation.h"

// FIXME: plug in the phone layer, skin, main window and update dialog as
// their folders arrive.
ShellSteps WiredShellSteps()
{
    ShellSteps steps;
    zqaction_set_uid_source([] { return gValue.mUid; });
    steps.zqaction_load = [](const std::string& path) { return zqaction_load(path.c_str()); };
    steps.write_position = [](const std::string& path) { return WriteResourceToFile(path); };
    steps.zqlocation_init = [](const std::string& path) { return zqlocation_init(path.c_str()); };
    steps.zqerrlog_load = [](const std::string& path) { return zqerrlog_load(path.c_str()); };
    steps.zqlocation_uninit = [] { zqlocation_uninit(); };
    steps.zqaction_save = [] { return zqaction_save(); };
    steps.zqerrlog_clear = [] { zqerrlog_clear(); };
    return steps;
}
