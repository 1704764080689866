#include "shell/zqmini.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "platform/Paths.h"
#include "store/StoreTrouble.h"
#include "store/zqrecordkey.h"

#include <string>
#include <type_traits>
#include <utility>

namespace {

constexpr size_t kSipVersionMax = 63; // bytes: the phone layer fills a 64-byte buffer

// errlog.dat of this run, deleted at a normal end so that it survives only a crash.
std::string g_errlogPath;

template <class F, class... A>
int Call(const F& f, A&&... args)
{
    if (!f)
        return 0;
    if constexpr (std::is_void_v<decltype(f(std::forward<A>(args)...))>) {
        f(std::forward<A>(args)...);
        return 0;
    } else {
        return f(std::forward<A>(args)...);
    }
}

} // namespace

int zqmini_init(const ShellSteps& steps)
{
    std::string brand;
    zqappcfg_read("pc_software_brandid", brand);
    std::string logFolder = platform::DocumentsFolder() + "/My " + brand + "/" + brand + "/log/";
    platform::CreateFolderPath(logFolder);
    zqlog_init(logFolder.c_str());
    // A settings file moved aside is told as a damaged store file is.
    zqsettings_listen_damage([](const std::string& file, const std::string& aside) {
        store_trouble_report({StoreTrouble::kDamaged, file, aside});
    });
    // So is a setting that could not be written.
    zqsettings_listen_unwritable([](const std::string& file) {
        store_trouble_report({StoreTrouble::kSettingUnwritable, file, {}});
    });
    const std::string banner = "zqmini:" + std::string(41, '*') + "start" + std::string(53, '*');
    zqlog_write("%s", banner.c_str());

    gValue.Reset();
    zqlog_write("zqmini:zqvalue reset");

    // The record files are read under the installation's record key, before
    // the first of them loads; without the setting the built-in key stands.
    std::string recordKey;
    zqappcfg_read("pc_record_key", recordKey);
    SetRecordKey(recordKey);

    std::string data = platform::DocumentsFolder() + "/" + gValue.mDataFolder;
    // Nothing of this run could be kept: the user hears it once the main
    // window is up, and the program runs on.
    platform::CreateFolderPath(data);
    if (!store_folder_writable(data))
        store_trouble_report({StoreTrouble::kUnwritable, data, {}});
    int ret = Call(steps.zqaction_load, data + "action.dat");
    zqlog_write("zqmini:ret=%d, zqaction_load", ret);

    Call(steps.write_position, data + "position.dat");
    ret = Call(steps.zqlocation_init, data + "position.dat");
    zqlog_write("zqmini:ret=%d, zqlocation_init", ret);

    g_errlogPath = data + "errlog.dat";
    ret = Call(steps.zqerrlog_load, g_errlogPath);
    zqlog_write("zqmini:ret=%d, zqerrlog_load", ret);

    ret = zqsyscfg_init((data + "system.ini").c_str());
    zqlog_write("zqmini:ret=%d, zqsyscfg_init", ret);

    std::string sipVersion;
    ret = Call(steps.zqphone_init, gValue.mBrandId, gValue.mVersion, sipVersion);
    if (sipVersion.size() > kSipVersionMax)
        sipVersion.resize(kSipVersionMax);
    gValue.mSipVersion = sipVersion;
    zqlog_write("zqmini:ret=%d, zqphone_init sp_version:%s", ret, gValue.mSipVersion.c_str());

    Call(steps.zqskin_load);
    return 0;
}

int zqmini_uninit(const ShellSteps& steps)
{
    int ret = Call(steps.zqphone_uninit);
    zqlog_write("zqmini:ret=%d, zqphone_uninit", ret);
    // Every system.ini value is written when it changes: nothing to save.
    zqlog_write("zqmini:ret=%d, zqsyscfg_save", 0);
    Call(steps.zqlocation_uninit);
    zqlog_write("zqmini:ret=%d, zqlocation_uninit", 0);
    int saved = Call(steps.zqaction_save);
    zqlog_write("zqmini:ret=%d, zqaction_save", saved);
    Call(steps.zqerrlog_clear);
    if (!g_errlogPath.empty())
        platform::DeleteFile(g_errlogPath);
    zqlog_write("zqmini:ret=%d, goodbye", saved);
    zqlog_uninit();
    return 0;
}
