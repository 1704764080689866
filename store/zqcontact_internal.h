// Private to store/: the contact store's row callback.
#pragma once

// Which list a query fills; the row callback's context.
struct ContactRowSink {
    char kind;  // 'c' TContact, 'h' THistory, 'f' TFamily
    void* list; // std::vector of that record
};

// sqlite3_exec row callback: a row of 11, 9 or 3 columns becomes a TContact,
// THistory or TFamily and is appended when the sink's list is of that kind;
// other rows are skipped. Always asks SQLite to go on.
int zqcontact_on_row(void* sink, int count, char** values, char** names);
