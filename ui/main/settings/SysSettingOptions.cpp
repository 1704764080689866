#include "ui/main/settings/SysSettingOptions.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/Paths.h"
#include "store/zqaction.h"
#include "store/zqlogininfo.h"

#include <array>

namespace {

constexpr std::array<SysOption, kOptionRowCount> kOptions{{
    {"自动同步手机通讯录", "autocontact"},
    {"窗口总在最前面", "foreground"},
    {"开机后自动启动", "autostart"},
    {"启动后自动登录", "autologin"},
    {"登录后不显示新闻资讯", "showinfo"},
    {"退出时弹出提示框", "msgquit"},
    {"启动自动录音", "autorecord"},
    {"录音文件路径", "recordpath"},
}};

// The action log's feature and item for switching the address-book sync.
constexpr int kActionAutoContact = 3048;
constexpr int kActionAutoContactItem = 1;

// CreateShortcut writes a ".lnk" path as a desktop entry; removing goes to that file.
std::string DesktopEntryPath(const std::string& lnkPath)
{
    const std::string lnk = ".lnk";
    if (lnkPath.size() < lnk.size())
        return lnkPath;
    return lnkPath.substr(0, lnkPath.size() - lnk.size()) + ".desktop";
}

} // namespace

const SysOption& SysOptionAt(int row)
{
    return kOptions[static_cast<size_t>(row < 0 || row >= kOptionRowCount ? 0 : row)];
}

bool SysOptionIsOn(int row)
{
    std::string value;
    zqperson_read(SysOptionAt(row).key, value);
    return value == "true";
}

std::string RecordPath()
{
    std::string folder;
    zqperson_read(kOptions[kOptionRecordPath].key, folder);
    return folder;
}

std::string RecordPathRowText()
{
    return std::string(kOptions[kOptionRecordPath].text) + " " + RecordPath();
}

std::string AutoStartLinkPath()
{
    const std::string folder = GetSpecialFolder(kCsidlStartup);
    if (folder.empty())
        return {};
    return folder + "/" + gValue.mSoftwareName + ".lnk";
}

void SetAutoStart(bool on)
{
    const std::string link = AutoStartLinkPath();
    if (link.empty())
        return;
    if (on) {
        // The entry starts the running program file with the folders it
        // runs with: a program folder, documents or shared folder given to
        // this run is given to that one too (without its program folder's
        // appconfig.ini the program would start with no brand at all).
        CreateShortcut(link, platform::ExecutablePath(), platform::FolderOverrides());
    } else {
        platform::DeleteFile(DesktopEntryPath(link));
    }
}

bool ToggleSysOption(int row, const SysOptionActions& actions)
{
    if (row < 0 || row >= kOptionRecordPath)
        return false;
    const bool on = !SysOptionIsOn(row);
    // The stored value comes first: an action that fails leaves it written.
    // One that could not be written changes nothing (the user is told).
    if (!zqperson_write(kOptions[static_cast<size_t>(row)].key, on ? "true" : "false"))
        return !on;
    switch (row) {
    case kOptionAutoContact:
        zqaction_add(kActionAutoContact, kActionAutoContactItem);
        break;
    case kOptionForeground:
        if (actions.setTopmost)
            actions.setTopmost(on);
        break;
    case kOptionAutoStart:
        SetAutoStart(on);
        break;
    case kOptionAutoLogin:
        // The newest row is the signed-in user's: it keeps the password now.
        zqlogininfo_set_autologin(on, gValue.mPassword);
        break;
    default:
        break;
    }
    return on;
}

bool StoreRecordPath(const std::string& folder)
{
    if (folder.empty())
        return false;
    return zqperson_write(kOptions[kOptionRecordPath].key, folder.c_str());
}
