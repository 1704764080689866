/*
 * Holds the service timing and the HTTPS authority path in process-wide values behind one mutex;
 * setters replace a value whole and getters return copies.
 */
#include "service/ServiceSettings.h"

#include "app/zqsettings.h"

#include <mutex>

namespace {

std::mutex gLock;
ServiceTiming gTiming;   // guarded by gLock
std::string gCaFile;     // GBK path; guarded by gLock

} // namespace

void SetServiceTiming(const ServiceTiming& timing)
{
    std::lock_guard<std::mutex> g(gLock);
    gTiming = timing;
}

ServiceTiming GetServiceTiming()
{
    std::lock_guard<std::mutex> g(gLock);
    return gTiming;
}

void SetHttpsCaFile(const std::string& gbkPath)
{
    std::lock_guard<std::mutex> g(gLock);
    gCaFile = gbkPath;
}

// A path set here wins; otherwise pc_ca_file is read on each call, outside the lock, and may come
// back empty.
std::string GetHttpsCaFile()
{
    {
        std::lock_guard<std::mutex> g(gLock);
        if (!gCaFile.empty())
            return gCaFile;
    }
    std::string fromConfig;
    zqappcfg_read("pc_ca_file", fromConfig);
    return fromConfig;
}
