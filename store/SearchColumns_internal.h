// Private to store/: a copy in memory of the Contact columns that the dial
// pad's search compares, in rowid order (the order a scan of the table gives),
// so that a keystroke compares short byte strings in memory (about 180 bytes
// a contact) instead of stepping SQLite through the whole table and
// converting every row it finds.
//
// The copy follows the table:
//   - the connection's update hook notes the rowids of changed Contact rows;
//     before the next search those rows alone are read again (a row that is
//     gone leaves the copy), and the copy's row count is checked against the
//     table's, which shows a row that left under another rowid unnoticed (an
//     UPDATE of the id, a row REPLACE removed);
//   - the copy is read whole again after a rollback (it may undo changes the
//     copy holds), after more changed rows than are worth reading one by one,
//     when the connection's change count moved more than the hook saw ("DELETE
//     FROM Contact" empties the table without calling the hook), when another
//     connection committed (PRAGMA data_version) and when a table or index
//     changed (PRAGMA schema_version).
// Changes to other tables (History, Family) leave the copy alone.
//
// Every member is used with the store's lock held (zqcontact_mutex).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SearchColumns {
public:
    enum Column { kNickname, kMobile, kFixphone, kKuaipin, kPinyin, kColumnCount };

    SearchColumns() = default;
    SearchColumns(const SearchColumns&) = delete;
    SearchColumns& operator=(const SearchColumns&) = delete;

    // The store opened a connection: hooks go on it, the copy is read at the next Refresh.
    void Attach(sqlite3* db);
    // The store is about to close the connection: its statements are finalised, the copy dropped.
    void Detach();

    // Brings the copy up to date. False when the table is not one this copy
    // can stand for (not the program's own eleven columns, an index on it
    // that may change the order of a search, a read that failed): the caller
    // then runs the statement itself.
    bool Refresh();
    // Every nickname is UTF-8 that compares byte for byte as LIKE compares it.
    bool NamesExact() const { return m_oddNames == 0; }

    size_t Rows() const { return m_rows.size(); }
    std::int64_t Rowid(size_t row) const { return m_rows[row].rowid; }
    // The column's text as LIKE sees it (up to its first NUL); nothing for a
    // value LIKE never matches (NULL, and a BLOB where SQLite was built so).
    std::optional<std::string_view> Text(Column column, size_t row) const
    {
        const Row& r = m_rows[row];
        if (!(r.present & (1u << column)))
            return std::nullopt;
        return std::string_view(r.text[column]);
    }

private:
    struct Row {
        std::int64_t rowid = 0;
        std::string text[kColumnCount]; // UTF-8 as stored
        std::uint8_t present = 0;       // bit per column: the value can match
        bool oddName = false;           // the nickname is not IsLikeExactUtf8
    };
    // Changed rows read one by one; more than these and the whole table is read.
    static constexpr size_t kMaxPending = 256;

    static void OnUpdate(void* self, int op, const char* database, const char* table, long long rowid);
    static void OnRollback(void* self);
    bool Versions(int& data, int& schema);
    bool Unseen();
    void ReadAll();
    bool ReadPending();
    void FillRow(sqlite3_stmt* st, Row& row) const;

    sqlite3* m_db = nullptr;                // the store's connection while attached
    sqlite3_stmt* m_versions = nullptr;     // data_version and schema_version, prepared on first use
    bool m_blobsNeverMatch = false;         // SQLite built with LIKE_DOESNT_MATCH_BLOBS
    bool m_stale = true;                    // read the whole table before the next search
    bool m_usable = false;                  // the copy stands for the table
    std::vector<std::int64_t> m_pending;    // rowids of Contact rows changed since
    std::uint64_t m_hooked = 0;             // row changes the update hook saw, any table
    std::uint64_t m_hookedAtRead = 0;
    std::int64_t m_changesAtRead = 0;       // sqlite3_total_changes64 then
    int m_dataAtRead = 0, m_schemaAtRead = 0;
    std::vector<Row> m_rows;                // ascending rowids
    size_t m_oddNames = 0;                  // rows with oddName
};

// The one copy, belonging to the contact store's connection.
SearchColumns& ContactSearchColumns();
