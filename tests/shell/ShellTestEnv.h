// Folders for one run of the application object: a program folder with an
// appconfig.ini, a documents folder and a runtime folder, all temporary.
#pragma once

#include "platform/Paths.h"
#include "tests/TempDir.h"
#include "tests/app/AppTestEnv.h"

#include <string>

namespace tarvo_test {

class ShellEnv {
public:
    explicit ShellEnv(const std::string& brand = "demo", const std::string& pcUpdate = "1")
    {
        WriteAppConfig(app.Path(), brand, pcUpdate);
        env.Set("TARVO_APP_DIR", app.Path());
        env.Set("TARVO_DOCUMENTS", docs.Path());
        env.Set("XDG_RUNTIME_DIR", runtime.Path());
    }
    static void WriteAppConfig(const std::string& folder, const std::string& brand, const std::string& pcUpdate)
    {
        platform::WriteFileAtomic(folder + "/appconfig.ini",
                                  "[sysconfig]\r\npc_software_name=Tarvo " + brand +
                                      "\r\npc_software_version=2.1.0.7\r\npc_software_brandid=" + brand +
                                      "\r\npc_update=" + pcUpdate + "\r\n");
    }
    // The data folder of the brand, ending in '/'.
    std::string DataFolder(const std::string& brand = "demo") const
    {
        return docs.Path() + "/My " + brand + "/" + brand + "/";
    }

    TempDir app;
    TempDir docs;
    TempDir runtime;
    ScopedEnv env;
};

} // namespace tarvo_test
