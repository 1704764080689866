// The action log: which screens and buttons the user used, kept in action.dat
// in the data folder and uploaded by the "UserAction" task at most 1000
// records at a time. Each 72-byte record is enciphered on its own under the
// record key (store/zqrecordkey.h); the file is a plain sequence of records.
//
// Loaded at start-up; grows while the program runs; what was not uploaded is
// written back at exit. Every operation takes the list's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One record, the same 72 bytes in memory and, enciphered, on disk.
struct TAction {
    char uid[20];         // the account's uid, zero-terminated (at most 19 characters), empty before sign-in
    int32_t kind;         // always 1
    int32_t adpid;        // feature code
    int32_t adid;         // item code within the feature
    char reserved[32];    // zero
    int32_t usedtime;     // always 0
    int32_t ctime;        // time of the action, seconds since 1970
};
static_assert(sizeof(TAction) == 72, "action.dat records are 72 bytes");

constexpr size_t kActionTakeMax = 1000; // records one upload takes at most

// Where zqaction_add finds the signed-in account's uid (GBK). The global
// values object installs it at start-up; until then records carry no uid.
using ActionUidSource = std::string (*)();
void zqaction_set_uid_source(ActionUidSource source);

// The records of action.dat's bytes that read whole: deciphered, each holds
// what zqaction_add writes (a zero-terminated uid padded with zeros, kind 1,
// zero reserved bytes and usedtime). A damaged record, and a shorter tail,
// are dropped: their bytes are not usage to upload.
std::vector<TAction> zqaction_parse(std::string_view fileBytes);

// Keeps the path (GBK), empties the list and reads the file's records
// (zqaction_parse). Returns 0, or zqaction_save's result when the file
// cannot be opened (which creates it).
int zqaction_load(const char* path);

// Replaces the file with every record of the list; the list is kept.
// Returns 0, or -1 when the file cannot be written (its old content stays).
int zqaction_save();

// Appends a record for the feature and item, stamped with the uid and now.
void zqaction_add(int adpid, int adid);

// Empties out, then moves the oldest records (at most kActionTakeMax) from
// the list to out. They leave the list whatever becomes of their upload.
void zqaction_take(std::vector<TAction>& out);
