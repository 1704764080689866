// The error log: serious events of the phone layer (its level-4 log lines),
// kept in errlog.dat in the data folder until the error-report service asks
// for them. Each 1028-byte record is enciphered on its own under the record
// key (store/zqrecordkey.h); the file is a plain sequence of records.
//
// The file outlives only an abnormal end of the program: at a normal exit
// the list is cleared and the file deleted; a successful upload takes off
// only the records it sent (zqerrlog_remove_sent).
//
// Records loaded at start-up stay in the error list (they are what the
// upload sends) and are already in the file; a save appends only records
// that are not on disk yet, then keeps just the loaded ones in the list.
//
// Every operation takes the list's lock; any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One record, the same 1028 bytes in memory and, enciphered, on disk.
struct TErrLog {
    int32_t level;      // the phone layer's log level (little-endian on disk)
    char summary[512];  // GBK; zero-terminated and zero-filled, or 512 bytes without terminator
    char detail[512];   // GBK; same rule
};
static_assert(sizeof(TErrLog) == 1028, "errlog.dat records are 1028 bytes");

constexpr int64_t kErrLogSizeLimit = 0x1400000; // bytes: a larger errlog.dat is deleted before the next save

// Keeps the path (GBK), empties the list and reads every whole record of the
// file; a shorter tail is ignored and the file is not changed. Returns 0, or
// zqerrlog_save's result when the file cannot be opened (which creates it).
int zqerrlog_load(const char* path);

// Appends the records not yet on disk to the file (deleting it first when it
// is larger than kErrLogSizeLimit). Returns 0, or -1 when the file cannot be
// opened or written; then the unwritten records stay in the list.
int zqerrlog_save();

// Adds a record (texts cut to 512 bytes) and saves at once.
void zqerrlog_add(int level, const char* summary, const char* detail);

// Empties the list. Callers then delete the file (zqerrlog_path).
void zqerrlog_clear();

// After an upload of `sent` (a copy zqerrlog_list gave): takes those records
// off the front of the list and of the file, and nothing else, so records
// added meanwhile (the phone goes on logging during the upload), or kept in
// the file since start-up, stay for the next upload. A file left with no
// record is deleted.
void zqerrlog_remove_sent(const std::vector<TErrLog>& sent);

// A copy of the error list, oldest first, for the upload.
std::vector<TErrLog> zqerrlog_list();

// The path that zqerrlog_load kept (GBK), empty before it ran.
std::string zqerrlog_path();
