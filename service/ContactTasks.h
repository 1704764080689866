// Request operations of the calling, contact and family-number tasks: the
// callback call, the contact count, download and backup, and the account's
// family number. "DownloadContact" and "CheckFamilyNumber" write contact.db
// from their worker thread inside one ContactTransaction, so no statement of
// the UI thread lands among their reads and inserts.
#pragma once

#include "service/TaskRun.h"

#include <json/value.h>

#include <string>
#include <vector>

int TaskRecall(TaskRun& run);             // "Recall": the service calls both ends
int TaskCheckContact(TaskRun& run);       // "CheckContact": mContactNum
int TaskDownloadContact(TaskRun& run);    // "DownloadContact": new rows of Contact
int TaskUploadContact(TaskRun& run);      // "UploadContact": head only
int TaskCheckFamilyNumber(TaskRun& run);  // "CheckFamilyNumber": mFamilyNumberList, rows of Family
int TaskAddFamilyNumber(TaskRun& run);    // "AddFamilyNumber": mFamilyNumberList
int TaskModifyFamilyNumber(TaskRun& run); // "ModifyFamilyNumber": mFamilyNumberList

// The request data of the tasks that carry a number a screen set in gValue,
// read when the task starts (TaskTable.h): the screen may set the next one
// while this task's worker still runs.
std::string InputRecall();             // "callee=" mCallee
std::string InputAddFamilyNumber();    // "number=" mFamilyNumber
std::string InputModifyFamilyNumber(); // "old_number=" mFamilyNumberList "&new_number=" mFamilyNumberNew

// The result of "DownloadContact" when the answer came but its contacts
// could not be stored (store closed, damaged or not writable).
inline constexpr int kDownloadNotStored = 102;

// Writes the "contactlist" of a download answer into the open contact store
// (one transaction); the number of contacts inserted, or
// kContactsNotStored when the store could not take them.
inline constexpr int kContactsNotStored = -1;
int StoreDownloadedContacts(const Json::Value& answer);
// What the family check's answer tells: the account's family numbers in the
// service's order, each once, and how many it may hold.
struct FamilyCheckAnswer {
    std::vector<std::string> numbers; // digits; the service sends them as strings ("139...") or as numbers
    int maxNumbers = 0;               // "max_num"; 0 when the answer does not say
};
// Reads "number_list" and "max_num". An entry that is not a number (null,
// an object, a fraction, a text with other than digits, blanks and dashes)
// is skipped; blanks and dashes are dropped, as the store drops them.
FamilyCheckAnswer ReadFamilyCheckAnswer(const Json::Value& answer);
// Brings the Family table in line with the service's numbers (one
// transaction): each number no row holds is added, named "亲情号"; the
// rows of older numbers stay; no numbers at all empty the table (the
// account has none).
// changesSeen: the user's family-number changes counted when the check
// started (FamilyChangesByUser); when the user has changed one since, the
// answer is older than that change and stores nothing. -1: store always.
void StoreFamilyNumbers(const std::vector<std::string>& serviceNumbers, long long changesSeen = -1);
// The family-number form counts each change it sends (an add, a change, a
// new name), so that a check started before it does not undo it.
void NoteFamilyChangeByUser();
long long FamilyChangesByUser();
// "CheckFamilyNumber"'s input: the count of the user's changes at its start.
std::string InputCheckFamilyNumber();
