// What the local stores tell the user about: a store file that is damaged
// (set aside under a name that says so and made anew) and a data folder that
// cannot be written (read-only, disk full). The stores report; the main
// window listens and tells the user in a message box.
// The settings files moved aside (app/zqsettings.h) are told here too, as
// damaged files.
//
// A settings file or a recording that cannot be written is told the same way,
// except a settings file in a data folder already told unwritable: that word
// covers the settings too.
//
// A report is logged at once. The listener hears every damaged file, and of
// each kind of unwritable file only the first report of the run: a folder
// that cannot be written fails every write, and one word is enough. Reports made
// before a listener exists wait for it. Any thread may report; the listener
// runs on the reporting thread (or on the thread that sets it, for the
// reports that waited), so it must only hand the news on.
#pragma once

#include <functional>
#include <string>

struct sqlite3;

enum class StoreTrouble {
    kDamaged,              // file: the damaged store file; aside: the name it is kept under ("" when it could not be moved)
    kUnwritable,           // file: the folder or store file that could not be written
    kSettingUnwritable,    // file: the settings file a changed setting could not be written to
    kRecordingUnwritable,  // file: the folder a call's recording could not be written in
};

struct StoreTroubleReport {
    StoreTrouble kind;
    std::string file;  // GBK path
    std::string aside; // GBK path, kDamaged only
};

using StoreTroubleListener = std::function<void(const StoreTroubleReport&)>;

// Logs the report and hands it to the listener (see above).
void store_trouble_report(const StoreTroubleReport& report);
// Sets the listener (empty: none); reports that waited are handed to it now.
void store_trouble_listen(StoreTroubleListener listener);
// Tests: forgets the listener, waiting reports and the once-per-run mark.
void store_trouble_reset();

// Whether the file of an open connection is damaged: SQLite cannot read it
// as a database, or its pages do not hold together (a file cut short fails
// here although its first page may still name the tables). Reads every page.
bool store_file_damaged(sqlite3* db);
// Whether a store file is there with nothing in it. The stores write their
// tables the moment they make a file, so an empty one lost what it held (cut
// to nothing by a crash or a full disk); SQLite would open it as a new store.
bool store_file_emptied(const std::string& gbkPath);
// Whether an SQLite result code says the file is no database or is damaged.
bool store_rc_is_damage(int sqliteRc);
// Whether an SQLite result code says a write could not reach the disk
// (read-only file or folder, disk full, I/O error).
bool store_rc_is_unwritable(int sqliteRc);

// Moves a damaged store file out of the way, never overwriting anything:
// "contact.db" becomes "contact.db.damaged" (or "contact.db.damaged-2", ...);
// its journal files move along under the same suffix, so that they are not
// played into the new store. Returns the new name, or "" when it could not be moved.
std::string store_set_aside(const std::string& gbkPath);

// Whether a file can be created and written in the folder (ends with '/'):
// a small file is written there and removed again.
bool store_folder_writable(const std::string& gbkFolder);
