// Private to store/: what the contact store's own modules share with it.
#pragma once

#include "store/TContact.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

// Which list a query fills; the row callback's context.
struct ContactRowSink {
    char kind;  // 'c' TContact, 'h' THistory, 'f' TFamily
    void* list; // std::vector of that record
};

// sqlite3_exec row callback: a row of 11, 9 or 3 columns becomes a TContact,
// THistory or TFamily and is appended when the sink's list is of that kind;
// other rows are skipped. Always asks SQLite to go on.
int zqcontact_on_row(void* sink, int count, char** values, char** names);

// The lock every statement of the store runs under, and the connection it
// guards (null while the store is closed). Use the connection only while
// holding the lock.
std::recursive_mutex& zqcontact_mutex();
sqlite3* zqcontact_connection();

// The Contact rows of the given rowids, read as "SELECT * FROM Contact"
// reads them: rows[i] for rowids[i], nothing for a rowid that has no row
// (any longer), or while the store is closed.
void zqcontact_read_rowids(const std::int64_t* rowids, size_t count, std::vector<std::optional<TContact>>& rows);
