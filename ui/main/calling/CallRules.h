// The plain rules the dial pad and the callback page share: which numbers may
// be dialled, the failure texts of the phone's call codes, the call clock,
// the call-history rows and the recent numbers of the number boxes.
#pragma once

#include "store/TContact.h"

#include <cstddef>
#include <string>
#include <vector>

// The dial pad's number check. Returns the message to show ("" when the number
// may be dialled) and sets *dialled to the number with every "+86" removed.
std::string CheckDialNumber(const std::string& number, std::string* dialled);

// The status text of a failed call's code (2303-2315), "" for any other.
std::string CallFailureText(int code);

// Seconds as "%02d:%02d:%02d" (hours, minutes, seconds).
std::string FormatCallClock(long long seconds);

// Now, local time, as "%m/%d %H:%M:%S".
std::string CallMoment();

// Appends the call to the History table. The store's result code.
int WriteHistoryRow(const THistory& row);

// The contact whose mobile or fixed number is the number; false when none.
bool FindContactByNumber(const std::string& number, TContact* contact);

// One recent number of a number box: its position in the box's list.
struct TRecallEntry {
    int index = 0;
    std::string number;
    std::string nickname;
};

// The newest rows of the History table (at most 20), newest first.
std::vector<THistory> LoadRecentHistory();
// The first `limit` rows with a number not seen in an earlier row.
std::vector<TRecallEntry> RecentEntries(const std::vector<THistory>& rows, std::size_t limit = 5);
// What the number box lists for an entry: the nickname, else the number.
inline const std::string& EntryLabel(const TRecallEntry& e) { return e.nickname.empty() ? e.number : e.nickname; }

// The operator's rates page.
std::string RatesAddress();

// The text without white space at either end.
std::string TrimSpace(const std::string& text);
