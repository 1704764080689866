#include "app/zqsettings.h"

#include "app/ZQValue.h"
#include "platform/Clock.h"
#include "platform/Ini.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

struct StoredPaths {
    std::mutex lock;
    std::string system; // GBK; empty until zqsyscfg_init
    std::string person; // GBK; empty until zqperson_init
    SettingsDamageListener damage;
    SettingsUnwritableListener unwritable;
    std::set<std::string> stuck; // damaged files that could not be moved, already told
};

// One access to a checked file at a time: a file found damaged is moved aside
// before any other access reads or rewrites it.
std::mutex& AccessLock()
{
    static std::mutex m;
    return m;
}

StoredPaths& Paths()
{
    static StoredPaths p;
    return p;
}

std::string Stored(std::string StoredPaths::*which)
{
    StoredPaths& p = Paths();
    std::lock_guard<std::mutex> g(p.lock);
    return p.*which;
}

void Store(std::string StoredPaths::*which, const char* path)
{
    StoredPaths& p = Paths();
    std::lock_guard<std::mutex> g(p.lock);
    p.*which = path ? path : "";
}

std::string ProgramFile(const char* name)
{
    return platform::AppFolder() + "/" + name;
}

std::string SetAside(const std::string& file)
{
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = file + (n == 1 ? ".damaged" : ".damaged-" + std::to_string(n));
        if (platform::MoveFileNoReplace(file, aside))
            return aside;
        if (!platform::FileExists(aside))
            return {}; // the move failed for another reason than the name
    }
    return {};
}

// Under AccessLock. False when the file is damaged and still in place.
bool MoveAsideWhenDamaged(const std::string& file)
{
    std::string bytes;
    if (!platform::ReadFile(file, bytes) || platform::IniTextReadable(bytes))
        return true;
    const std::string aside = SetAside(file);
    SettingsDamageListener listener;
    {
        StoredPaths& p = Paths();
        std::lock_guard<std::mutex> g(p.lock);
        if (!aside.empty() || p.stuck.insert(file).second)
            listener = p.damage;
    }
    if (listener)
        listener(file, aside);
    return !aside.empty();
}

// An empty path reads as "" (as a profile read of a file that is not there).
void Read(const std::string& file, const char* section, const char* key, std::string& out, bool checked = true)
{
    if (!key)
        return;
    if (file.empty()) {
        out.clear();
        return;
    }
    std::unique_lock<std::mutex> access(AccessLock(), std::defer_lock);
    if (checked) {
        access.lock();
        if (!MoveAsideWhenDamaged(file)) {
            out.clear();
            return;
        }
    }
    out = platform::IniRead(file, section, key, "", platform::kProfileBufferSize);
}

// tell: a failed write is handed to the unwritable listener (the data
// folder's files; the program folder may well be read-only to its user).
bool Write(const std::string& file, const char* section, const char* key, const char* value, bool checked = true,
           bool tell = true)
{
    if (!key || !value || file.empty())
        return false;
    std::unique_lock<std::mutex> access(AccessLock(), std::defer_lock);
    if (checked) {
        access.lock();
        if (!MoveAsideWhenDamaged(file))
            return false;
    }
    if (platform::IniWrite(file, section, key, value))
        return true;
    if (checked && tell) {
        SettingsUnwritableListener listener;
        {
            StoredPaths& p = Paths();
            std::lock_guard<std::mutex> g(p.lock);
            listener = p.unwritable;
        }
        if (listener)
            listener(file);
    }
    return false;
}

} // namespace

int zqsyscfg_init(const char* path)
{
    Store(&StoredPaths::system, path);
    return 0;
}

void zqsyscfg_read(const char* key, std::string& out)
{
    Read(Stored(&StoredPaths::system), "system", key, out);
}

bool zqsyscfg_write(const char* key, const char* value)
{
    return Write(Stored(&StoredPaths::system), "system", key, value);
}

int zqperson_init(const char* path)
{
    Store(&StoredPaths::person, path);
    return 0;
}

void zqperson_read(const char* key, std::string& out)
{
    Read(Stored(&StoredPaths::person), "person", key, out);
}

bool zqperson_write(const char* key, const char* value)
{
    return Write(Stored(&StoredPaths::person), "person", key, value);
}

void zqinvite_read(const char* key, std::string& out)
{
    Read(ProgramFile("config.ini"), "InviteID", key, out);
}

bool zqinvite_write(const char* value, const char* key)
{
    return Write(ProgramFile("config.ini"), "InviteID", key, value, true, false);
}

void zqappcfg_read(const char* key, std::string& out)
{
    // The installation's own file: read as it stands.
    Read(ProgramFile("appconfig.ini"), "sysconfig", key, out, false);
}

void zqappcfg_write_phone(const char* value)
{
    Write(ProgramFile("appconfig.ini"), "sysconfig", "pc_service_phome", value, false);
}

void zqsettings_listen_damage(SettingsDamageListener listener)
{
    StoredPaths& p = Paths();
    std::lock_guard<std::mutex> g(p.lock);
    p.damage = std::move(listener);
}

void zqsettings_listen_unwritable(SettingsUnwritableListener listener)
{
    StoredPaths& p = Paths();
    std::lock_guard<std::mutex> g(p.lock);
    p.unwritable = std::move(listener);
}

int TodayNumber()
{
    platform::SystemTime t = platform::GetLocalTime();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d%02d%02d", t.wYear, t.wMonth, t.wDay);
    return std::atoi(buf);
}

void GetToday()
{
    gValue.mToday = TodayNumber();
}
