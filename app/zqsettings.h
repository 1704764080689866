// The four settings files, over the INI profile functions (platform/Ini.h):
//   appconfig.ini [sysconfig]  program folder: brand keys and feature switches
//   config.ini    [InviteID]   program folder: invitation data
//   system.ini    [system]     data folder: best server, update state, autostart
//   person.ini    [person]     the signed-in user's folder: per-user settings
//
// Every read asks for the empty text as default into a 260-byte buffer, so a
// missing file, section or key reads as "" and a value is cut at 259 bytes;
// the out text is assigned whatever comes back. Writes create the file and
// the section; a write that could not reach the disk (read-only, disk full)
// returns false, leaves the file as it was and, for system.ini and
// person.ini, is handed to the unwritable listener.
//
// system.ini, person.ini and config.ini are the program's to write: one that
// does not read as a settings file (platform::IniTextReadable: random bytes,
// a cut header or key) is moved aside before the access, as "system.ini.damaged"
// (or ".damaged-2", ...), never overwriting anything; the access then meets
// no file, so its keys read as "" and a write starts a new file. Each such
// move is handed to the damage listener. Writes replace the file whole
// (a new file renamed over the old), so the program never leaves one cut.
// A value written never adds a line: CR and LF in it are dropped, so a value a
// server sent (money, userstatus, the invitation data) cannot plant keys.
// Texts are GBK. A null key or value makes a call do nothing.
//
// Any thread may call these (server-task answers write money, userstatus and
// config.ini on their worker threads); the stored paths are locked.
#pragma once

#include <functional>
#include <string>

// system.ini in the data folder; keeps the path. Returns 0.
int zqsyscfg_init(const char* path);
void zqsyscfg_read(const char* key, std::string& out);
bool zqsyscfg_write(const char* key, const char* value);

// person.ini of the signed-in user; keeps the path (set after each sign-in).
// Before the first zqperson_init every read gives "" and writes do nothing.
int zqperson_init(const char* path);
void zqperson_read(const char* key, std::string& out);
bool zqperson_write(const char* key, const char* value);

// config.ini [InviteID] in the program folder. Note the argument order of the
// write: value first.
void zqinvite_read(const char* key, std::string& out);
bool zqinvite_write(const char* value, const char* key);

// appconfig.ini [sysconfig] in the program folder; pc_service_phome is the only
// key the program ever writes there.
void zqappcfg_read(const char* key, std::string& out);
void zqappcfg_write_phone(const char* value);

// Hears each settings file moved aside: its path and the name it is kept
// under ("" when it could not be moved; it is then left as it is and read
// no further). Called on the thread of the access; empty: nobody hears.
using SettingsDamageListener = std::function<void(const std::string& file, const std::string& aside)>;
void zqsettings_listen_damage(SettingsDamageListener listener);
// Hears each write of system.ini or person.ini that failed: the file's path
// (config.ini lives in the program folder, which an installation may keep
// read-only: its writes fail unheard). Called on the writing thread; empty:
// nobody hears.
using SettingsUnwritableListener = std::function<void(const std::string& file)>;
void zqsettings_listen_unwritable(SettingsUnwritableListener listener);

// Sets gValue.mToday to today's local date as the number yyyymmdd.
void GetToday();
// Today's local date as yyyymmdd ("%4d%02d%02d" read back as a number).
int TodayNumber();
