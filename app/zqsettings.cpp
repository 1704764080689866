#include "app/zqsettings.h"

#include "app/ZQValue.h"
#include "platform/Clock.h"
#include "platform/Ini.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct StoredPaths {
    std::mutex lock;
    std::string system; // GBK; empty until zqsyscfg_init
    std::string person; // GBK; empty until zqperson_init
};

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

// An empty path reads as "" (as a profile read of a file that is not there).
void Read(const std::string& file, const char* section, const char* key, std::string& out)
{
    if (!key)
        return;
    out = file.empty() ? std::string() : platform::IniRead(file, section, key, "", platform::kProfileBufferSize);
}

void Write(const std::string& file, const char* section, const char* key, const char* value)
{
    if (!key || !value || file.empty())
        return;
    platform::IniWrite(file, section, key, value);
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

void zqsyscfg_write(const char* key, const char* value)
{
    Write(Stored(&StoredPaths::system), "system", key, value);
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

void zqperson_write(const char* key, const char* value)
{
    Write(Stored(&StoredPaths::person), "person", key, value);
}

void zqinvite_read(const char* key, std::string& out)
{
    Read(ProgramFile("config.ini"), "InviteID", key, out);
}

void zqinvite_write(const char* value, const char* key)
{
    Write(ProgramFile("config.ini"), "InviteID", key, value);
}

void zqappcfg_read(const char* key, std::string& out)
{
    Read(ProgramFile("appconfig.ini"), "sysconfig", key, out);
}

void zqappcfg_write_phone(const char* value)
{
    Write(ProgramFile("appconfig.ini"), "sysconfig", "pc_service_phome", value);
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
