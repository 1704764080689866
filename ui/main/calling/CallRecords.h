// The rows behind the history page and the dial-pad lists, read from the
// contact store, and the rules that every one of those lists shares: which
// history rows are callback requests, which show the failure mark, which
// number of a contact is dialled. No window is needed for any of it.
#pragma once

#include "store/ContactList.h"
#include "store/TContact.h"

#include <string>
#include <vector>

// The duration text of a callback request's History row: the service
// accepted it, refused it, or its answer was lost after the request went
// out (the service may have placed the call).
inline constexpr const char* kCallbackAccepted = "1";
inline constexpr const char* kCallbackRefused = "0";
inline constexpr const char* kCallbackUnconfirmed = "?";

// A history row of a callback request (any of the three above).
bool IsCallbackRecord(const THistory& row);
// The failure mark: a direct call never answered ("00:00:00") or a refused callback ("0").
bool IsFailedRecord(const THistory& row);
// A callback request whose answer never came: neither mark, and the history
// page says "未确认" where a direct call shows its talk time.
bool IsUnconfirmedCallback(const THistory& row);
// The name a history row shows: its nickname, or "未知联系人" without a contact.
std::string HistoryDisplayName(const THistory& row);

// The family number a family call's row (IsFamilyCall) was to: the Family
// row of its id while that row holds the number called, else the row that
// holds it (the rows are made anew when the service's list changes). False
// for another row, or when no family row holds the number any more.
bool FamilyOfCall(const THistory& row, TFamily* family);

// What a history row hands the dial pad to call again: its contact, number
// type, keys, name and number; id, moment and duration start fresh, so a
// callback request called directly is not stored as another callback.
THistory RedialCopyOf(const THistory& row);

// The number a contact row puts into the number box: the mobile number, or
// the fixed number when there is none.
const std::string& ContactDialNumber(const TContact& contact);
// Which number SNPhone::Call dials: 1 the mobile number, 2 the fixed number.
int ContactDialIndex(const TContact& contact);

// The history page's statement for what the search box holds (GBK): records
// whose name, number or name keys start with the classified text, or every
// record for an empty or unclassifiable text; newest first.
std::string HistorySearchStatement(std::string text);
// The dial pad's contact search for the number box's text: names, keys or
// mobile numbers that start with it, fixed numbers that hold it anywhere;
// every contact for an unclassifiable text (a star or a hash key).
std::string DialSearchStatement(std::string text);

// The history page's records. Store failures are silent: a failed query
// leaves what it delivered, a failed delete leaves the rows.
class HistoryRecords {
public:
    // Reloads the records for the search text.
    void Load(const std::string& searchText);
    const std::vector<THistory>& Rows() const { return m_rows; }
    int Count() const { return static_cast<int>(m_rows.size()); }
    const THistory* Row(int index) const;

    // Deletes one record, every record of its number, or every record; the
    // caller reloads afterwards. 0 done, non-zero the store refused or the
    // index is not a record.
    int DeleteRecord(int index);
    int DeleteNumber(int index);
    static int DeleteAll();

private:
    std::vector<THistory> m_rows;
};

// The dial pad's lists: the address book in pinyin order, the three newest
// calls, and the contacts that match what is being dialled (the rows of
// DialSearchStatement, read as the list draws them).
std::vector<TContact> LoadDialContacts();
std::vector<THistory> LoadRecentCalls(); // at most kRecentCallCount rows
ContactList SearchDialContacts(std::string text);
constexpr int kRecentCallCount = 3;
