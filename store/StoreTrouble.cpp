/*
 * Shared trouble state sits behind one mutex. store_trouble_report logs each report, drops
 * repeated unwritable kinds, and then queues the report or passes it to the listener;
 * store_trouble_listen installs the listener and flushes the queue. The other functions are checks
 * the stores run before reporting: SQLite's quick check on an open file, a file cut to nothing,
 * result-code classes, moving a damaged file and its journals aside, and a real write into a
 * folder.
 */
#include "store/StoreTrouble.h"

#include "app/zqlog.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

// One instance for the process, reached only through State(); every field is read and written with
// mu held.
struct Trouble {
    std::mutex mu;
    StoreTroubleListener listener;
    std::vector<StoreTroubleReport> waiting;
    std::set<StoreTrouble> unwritableTold; // the kinds told this run
    std::string unwritableFolder;          // the data folder told unwritable, "" when none
};

// Keeps the trailing slash so the result works as a prefix: "/d/x/contact.db" gives "/d/x/", and a
// path without '/' gives "".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Trouble& State()
{
    static Trouble t;
    return t;
}

} // namespace

void store_trouble_report(const StoreTroubleReport& report)
{
    if (report.kind == StoreTrouble::kDamaged)
        zqlog_write("store: '%s' is damaged, kept as '%s'", report.file.c_str(),
                    report.aside.empty() ? "(could not be moved)" : report.aside.c_str());
    else
        zqlog_write("store: '%s' cannot be written", report.file.c_str());

    // Copied out under the lock and called after it is released, so a listener that reports again
    // does not relock the non-recursive mutex.
    StoreTroubleListener listener;
    {
        std::lock_guard lock(State().mu);
        Trouble& t = State();
        // The data folder's word covers the settings kept in it: a setting
        // that cannot be written there is the same news.
        if (report.kind == StoreTrouble::kSettingUnwritable && !t.unwritableFolder.empty() &&
            report.file.compare(0, t.unwritableFolder.size(), t.unwritableFolder) == 0)
            return;
        // insert fails for a kind already told, so only the first unwritable report of each kind
        // gets past; damaged files always pass. A queued report counts as told too.
        if (report.kind != StoreTrouble::kDamaged && !t.unwritableTold.insert(report.kind).second)
            return;
        // Recorded only for the first kUnwritable report, which is the one that reaches this line.
        if (report.kind == StoreTrouble::kUnwritable)
            t.unwritableFolder = FolderOf(report.file);
        if (!t.listener) {
            t.waiting.push_back(report);
            return;
        }
        listener = t.listener;
    }
    listener(report);
}

void store_trouble_listen(StoreTroubleListener listener)
{
    std::vector<StoreTroubleReport> waiting;
    {
        std::lock_guard lock(State().mu);
        State().listener = listener;
        // Setting an empty listener leaves the queue in place for a later listener.
        if (listener)
            waiting.swap(State().waiting);
    }
    for (const StoreTroubleReport& r : waiting)
        listener(r);
}

void store_trouble_reset()
{
    std::lock_guard lock(State().mu);
    State().listener = nullptr;
    State().waiting.clear();
    State().unwritableTold.clear();
    State().unwritableFolder.clear();
}

bool store_file_damaged(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    // quick_check(1) stops after the first problem, so one row holds either "ok" or that problem's
    // text.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
    // A prepare that fails with a non-damage code, such as a busy file, does not count as damage.
    bool damaged = store_rc_is_damage(rc);
    if (rc == SQLITE_OK && st) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            damaged = !verdict || std::string(verdict) != "ok";
        } else {
            // SQLITE_DONE with no row is not a damage code, so the file passes.
            damaged = store_rc_is_damage(rc);
        }
    }
    sqlite3_finalize(st);
    return damaged;
}

bool store_file_emptied(const std::string& gbkPath)
{
    return platform::FileSize(gbkPath) == 0;
}

bool store_rc_is_damage(int rc)
{
    // Extended codes keep their primary code in the low byte, so SQLITE_IOERR_WRITE is classed as
    // SQLITE_IOERR.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

bool store_rc_is_unwritable(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_READONLY || rc == SQLITE_FULL || rc == SQLITE_IOERR || rc == SQLITE_CANTOPEN ||
           rc == SQLITE_PERM;
}

std::string store_set_aside(const std::string& path)
{
    std::string aside;
    // Tries ".damaged", ".damaged-2" up to ".damaged-999"; if every name is taken the result is
    // "".
    for (int n = 1; n < 1000; ++n) {
        const std::string suffix = n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        // The journals' names must be free too, or a later store's journal
        // could meet an old one.
        if (platform::FileExists(path + suffix + "-journal") || platform::FileExists(path + suffix + "-wal"))
            continue;
        if (platform::MoveFileNoReplace(path, path + suffix)) {
            aside = path + suffix;
            break;
        }
        // A target that exists means the name was taken, so the next name is tried; if no target
        // exists, the move failed for another reason and retrying cannot help.
        if (!platform::FileExists(path + suffix))
            return {}; // the move failed for another reason than the name
    }
    if (aside.empty())
        return {};
    // Journals move only after the store itself has moved, using the suffix it got.
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        if (platform::FileExists(path + journal))
            platform::MoveFileNoReplace(path + journal, aside + journal);
    }
    return aside;
}

bool store_folder_writable(const std::string& folder)
{
    const std::string probe = platform::FsPath(folder + ".write-check").string();
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // fsync makes a full disk or a failing device show up now, not later; the probe is unlinked
    // whether or not the write worked.
    const bool written = write(fd, "x", 1) == 1 && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    unlink(probe.c_str());
    return written && closed;
}
