/*
 * Keeps an in-memory copy of the Contact columns the search compares, and decides when that copy
 * may stand in for the table. Attach installs update and rollback hooks. These record changed
 * rowids in m_pending or set m_stale. Refresh then either rereads just those rowids (ReadPending)
 * or rereads the whole table (ReadAll). It compares change counts and the data and schema versions
 * against the baselines taken at the last full read. ReadAll refuses the copy for another column
 * count, any index, a failed read or an ICU build. m_usable then stays false and the caller runs
 * SQL itself.
 */
#include "store/SearchColumns_internal.h"

#include "store/LikeMatch_internal.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <strings.h>

namespace {

// Result column c+1 fills Column c, so this order must match the Column enum: nickname is
// kNickname (0), right after rowid.
constexpr const char* kReadColumns = "SELECT rowid, nickname, mobile, fixphone, kuaipin, pinyin FROM Contact";

// A statement that is finalised however the read ends.
struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const std::string& sql)
    {
        // On a failed prepare st is finalised and set to null, so callers test st alone and the
        // destructor's finalize of null does nothing.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(st); }
};

} // namespace

SearchColumns& ContactSearchColumns()
{
    // A function-local static: one copy for the whole run, created on first call.
    static SearchColumns columns;
    return columns;
}

void SearchColumns::Attach(sqlite3* db)
{
    // Detaching first removes the hooks from any earlier connection. It also finalises m_versions,
    // which was prepared on that connection and cannot be stepped on the new one.
    Detach();
    m_db = db;
    // Read once per attach. FillRow uses it to treat BLOB values as never matching, as LIKE does
    // in such a build.
    m_blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    sqlite3_update_hook(db, &SearchColumns::OnUpdate, this);
    sqlite3_rollback_hook(db, &SearchColumns::OnRollback, this);
}

void SearchColumns::Detach()
{
    if (m_db) {
        sqlite3_update_hook(m_db, nullptr, nullptr);
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
    }
    sqlite3_finalize(m_versions);
    m_versions = nullptr;
    m_db = nullptr;
    // Stale and unusable with m_db null: Refresh then returns false at once until the next Attach.
    m_stale = true;
    m_usable = false;
    m_pending.clear();
    m_hooked = m_hookedAtRead = 0;
    m_rows = {};
    m_oddNames = 0;
}

void SearchColumns::OnUpdate(void* self, int, const char*, const char* table, sqlite3_int64 rowid)
{
    auto* c = static_cast<SearchColumns*>(self);
    // Counted for every table, before the filter, because Unseen compares it with
    // sqlite3_total_changes64, which counts changes to all tables.
    ++c->m_hooked;
    if (!table || strcasecmp(table, "Contact") != 0)
        return;
    // Duplicates are pushed too. Past 256 entries, rowids are no longer kept and the whole table
    // is read instead.
    if (c->m_pending.size() < kMaxPending)
        c->m_pending.push_back(rowid);
    else
        c->m_stale = true;
}

// A rollback may undo changes the copy already holds, and it names no rowids, so only a full read
// is sure.
void SearchColumns::OnRollback(void* self) { static_cast<SearchColumns*>(self)->m_stale = true; }

bool SearchColumns::Versions(int& data, int& schema)
{
    // One statement, so one read of the file's header and one round of file locks.
    if (!m_versions && sqlite3_prepare_v2(m_db, "SELECT * FROM pragma_data_version(), pragma_schema_version()", -1,
                                          &m_versions, nullptr) != SQLITE_OK) {
        // On a failed prepare the statement is dropped so the next call tries again. The caller's
        // data and schema stay untouched.
        sqlite3_finalize(m_versions);
        m_versions = nullptr;
        return false;
    }
    const bool ok = sqlite3_step(m_versions) == SQLITE_ROW;
    if (ok) {
        data = sqlite3_column_int(m_versions, 0);
        schema = sqlite3_column_int(m_versions, 1);
    }
    // Reset so the kept statement can be stepped again on the next call.
    sqlite3_reset(m_versions);
    return ok;
}

bool SearchColumns::Unseen()
{
    // Example: the hook saw 3 changes since the last full read, but the connection counts 10.
    // Seven changes bypassed the hook, so the copy cannot be patched row by row.
    if (sqlite3_total_changes64(m_db) - m_changesAtRead != static_cast<std::int64_t>(m_hooked - m_hookedAtRead))
        return true;
    int data = 0, schema = 0;
    return !Versions(data, schema) || data != m_dataAtRead || schema != m_schemaAtRead;
}

bool SearchColumns::Refresh()
{
    if (!m_db)
        return false;
    // Short-circuit order: pending rows are patched only into a usable copy. A ReadPending
    // failure, a count mismatch included, falls back to a full read.
    if (m_stale || Unseen() || (!m_pending.empty() && (!m_usable || !ReadPending())))
        ReadAll();
    return m_usable;
}

void SearchColumns::FillRow(sqlite3_stmt* st, Row& row) const
{
    row.rowid = sqlite3_column_int64(st, 0);
    row.present = 0;
    row.oddName = false;
    for (int c = 0; c < kColumnCount; ++c) {
        const int type = sqlite3_column_type(st, c + 1);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c + 1));
        // A value is present only when LIKE could match it: not NULL, and not a BLOB where SQLite
        // was built so.
        const bool present = text && type != SQLITE_NULL && !(type == SQLITE_BLOB && m_blobsNeverMatch);
        row.text[c].assign(present ? text : ""); // LIKE reads up to the first NUL
        if (present)
            row.present |= static_cast<std::uint8_t>(1u << c);
        // Only the nickname is checked, so m_oddNames counts rows whose name LIKE would not
        // compare byte for byte.
        if (c == kNickname && present && !IsLikeExactUtf8(row.text[c]))
            row.oddName = true;
    }
}

void SearchColumns::ReadAll()
{
    // Cleared first, so any early return below leaves an empty copy with m_usable false.
    m_stale = false;
    m_usable = false;
    m_pending.clear();
    m_rows.clear();
    m_oddNames = 0;
    // These baselines are what Unseen and Refresh later compare against.
    m_changesAtRead = sqlite3_total_changes64(m_db);
    m_hookedAtRead = m_hooked;
    if (!Versions(m_dataAtRead, m_schemaAtRead))
        return;

    // The searches read rows as "SELECT * FROM Contact" gives them; another
    // shape gives them no rows at all. With an index on the table SQLite may
    // answer a search from it, in the index's order instead of the table's.
    // An ICU build folds letters beyond ASCII. The statements decide then.
    Statement shape(m_db, "SELECT * FROM Contact");
    Statement indexes(m_db, "PRAGMA index_list('Contact')");
    // Any row from index_list refuses the copy. Eleven is the column count the copy expects of the
    // table.
    if (!shape.st || sqlite3_column_count(shape.st) != 11 || !indexes.st || sqlite3_step(indexes.st) != SQLITE_DONE ||
        sqlite3_compileoption_used("ENABLE_ICU"))
        return;
    // ORDER BY rowid gives the ascending rowids that ReadPending's binary search relies on.
    Statement all(m_db, std::string(kReadColumns) + " ORDER BY rowid");
    if (!all.st)
        return;
    int rc;
    while ((rc = sqlite3_step(all.st)) == SQLITE_ROW) {
        FillRow(all.st, m_rows.emplace_back());
        m_oddNames += m_rows.back().oddName ? 1 : 0;
    }
    if (rc != SQLITE_DONE) {
        // A failed step drops the partial rows, so m_usable stays false.
        m_rows.clear();
        return;
    }
    m_usable = true;
}

bool SearchColumns::ReadPending()
{
    // The hook may name one rowid many times; sorting and removing repeats reads each row once.
    std::sort(m_pending.begin(), m_pending.end());
    m_pending.erase(std::unique(m_pending.begin(), m_pending.end()), m_pending.end());
    Statement one(m_db, std::string(kReadColumns) + " WHERE rowid = ?");
    if (!one.st)
        return false;
    for (std::int64_t rowid : m_pending) {
        auto at = std::lower_bound(m_rows.begin(), m_rows.end(), rowid,
                                   [](const Row& r, std::int64_t id) { return r.rowid < id; });
        const bool held = at != m_rows.end() && at->rowid == rowid;
        if (held)
            m_oddNames -= at->oddName ? 1 : 0;
        sqlite3_bind_int64(one.st, 1, rowid);
        const int rc = sqlite3_step(one.st);
        if (rc == SQLITE_ROW) {
            if (!held)
                at = m_rows.insert(at, Row{});
            FillRow(one.st, *at);
            m_oddNames += at->oddName ? 1 : 0;
        } else if (rc == SQLITE_DONE) {
            if (held)
                m_rows.erase(at);
        } else {
            // m_pending is left as is. Refresh follows with ReadAll, which clears it and rereads
            // everything.
            return false;
        }
        // Reset so the statement can be bound and stepped for the next rowid.
        sqlite3_reset(one.st);
    }
    m_pending.clear();
    // Every row that came or changed was read; one that left under a rowid
    // the hook did not name is still here, and shows as one row too many.
    Statement count(m_db, "SELECT count(*) FROM Contact");
    // A failed count statement also counts as a mismatch, leading to a full read.
    return count.st && sqlite3_step(count.st) == SQLITE_ROW &&
           sqlite3_column_int64(count.st, 0) == static_cast<std::int64_t>(m_rows.size());
}
