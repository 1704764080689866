// Private to store/: what the contact store's own modules share with it.
#pragma once

#include "store/TContact.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

// The lock every statement of the store runs under, and the connection it
// guards (null while the store is closed). Use the connection only while
// holding the lock.
std::recursive_mutex& zqcontact_mutex();
sqlite3* zqcontact_connection();

// The Contact rows of the given rowids, read as "SELECT * FROM Contact"
// reads them: rows[i] for rowids[i], nothing for a rowid that has no row
// (any longer), or while the store is closed.
void zqcontact_read_rowids(const std::int64_t* rowids, size_t count, std::vector<std::optional<TContact>>& rows);
