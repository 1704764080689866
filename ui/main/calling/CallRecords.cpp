/*
 * Reads the history page's and the dial pad's rows from the contact store and applies the rules
 * those lists share. The THistory predicates decide only by the duration text, so a row's kind
 * depends on which marker it was written with. GetSearchType classifies search text as a name,
 * number or letter match, which becomes a store statement or a dial search. Anything else falls
 * back to every row. HistoryRecords keeps the rows of its last Load, and its deletes act on the
 * store alone, so callers must Load again to see the change.
 */
#include "ui/main/calling/CallRecords.h"

#include "app/zqutil.h"
#include "store/ContactSearch.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"

#include <algorithm>

bool IsCallbackRecord(const THistory& row)
{
    return row.duration == kCallbackAccepted || row.duration == kCallbackRefused ||
           row.duration == kCallbackUnconfirmed;
}

bool IsFailedRecord(const THistory& row)
{
    // A refused callback counts as failed, but an unconfirmed one ("?") does not.
    return row.duration == "00:00:00" || row.duration == kCallbackRefused;
}

bool IsUnconfirmedCallback(const THistory& row)
{
    return row.duration == kCallbackUnconfirmed;
}

std::string HistoryDisplayName(const THistory& row)
{
    return row.contactID != 0 ? row.nickname : std::string("未知联系人");
}

bool FamilyOfCall(const THistory& row, TFamily* family)
{
    if (!IsFamilyCall(row) || row.number.empty())
        return false;
    std::vector<TFamily> rows;
    zqcontact_query(contact_sql::kAllFamily, rows);
    const auto holds = [&](const TFamily& f) { return f.phonenumber == row.number; };
    // The preferred row is the one whose id maps to the call's contactID and still holds the
    // number called. If the list was rebuilt and that number now sits under another id, the second
    // search, by number alone, finds it.
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const TFamily& f) { return FamilyCallId(f.id) == row.contactID && holds(f); });
    if (it == rows.end())
        it = std::find_if(rows.begin(), rows.end(), holds);
    if (it == rows.end())
        return false;
    if (family)
        *family = *it;
    return true;
}

THistory RedialCopyOf(const THistory& row)
{
    THistory copy;
    copy.contactID = row.contactID;
    copy.numberType = row.numberType;
    copy.kuaipin = row.kuaipin;
    copy.pinyin = row.pinyin;
    copy.nickname = row.nickname;
    copy.number = row.number;
    return copy;
}

const std::string& ContactDialNumber(const TContact& contact)
{
    // Returns a reference into contact, so the contact must outlive its use. The choice matches
    // ContactDialIndex, since both are keyed on an empty mobile number.
    return contact.mobile.empty() ? contact.fixphone : contact.mobile;
}

int ContactDialIndex(const TContact& contact)
{
    return contact.mobile.empty() ? 2 : 1;
}

std::string HistorySearchStatement(std::string text)
{
    // The box gives at most 63 bytes; a double-byte character is not split.
    size_t cut = 0;
    while (cut < text.size()) {
        // A byte at or above 0x80 is taken as the lead byte of a two-byte character. For example,
        // 62 ASCII bytes followed by such a character stop at 62, because 64 would pass the limit.
        const size_t len = static_cast<unsigned char>(text[cut]) >= 0x80 ? 2 : 1;
        if (cut + len > 63)
            break;
        cut += len;
    }
    text.resize(std::min(cut, text.size()));
    const std::string type = GetSearchType(text);
    if (!text.empty()) {
        if (type == "name")
            return SqlFormat(contact_sql::kSearchHistoryName, text);
        if (type == "number")
            return SqlFormat(contact_sql::kSearchHistoryNumber, text);
        if (type == "kuaipin")
            return SqlFormat(contact_sql::kSearchHistoryLetters, text, text);
    }
    return contact_sql::kHistoryNewestFirst;
}

namespace {

// Classifies the number box's text and trims it to what is compared.
DialMatch ClassifyDialText(std::string& text)
{
    const std::string type = GetSearchType(text);
    if (!text.empty()) {
        if (type == "name")
            return DialMatch::kName;
        if (type == "number")
            return DialMatch::kNumber;
        if (type == "kuaipin")
            return DialMatch::kLetters;
    }
    return DialMatch::kEvery;
}

} // namespace

std::string DialSearchStatement(std::string text)
{
    const DialMatch match = ClassifyDialText(text);
    return zqcontact_dial_statement(match, text);
}

void HistoryRecords::Load(const std::string& searchText)
{
    m_rows.clear();
    zqcontact_query(HistorySearchStatement(searchText), m_rows);
}

const THistory* HistoryRecords::Row(int index) const
{
    // An out-of-range index gives null, which the delete methods turn into result 1 without
    // touching the store.
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_rows[static_cast<size_t>(index)];
}

int HistoryRecords::DeleteRecord(int index)
{
    const THistory* row = Row(index);
    return row ? zqcontact_exec(SqlFormat(contact_sql::kDeleteHistoryRow, row->id)) : 1;
}

int HistoryRecords::DeleteNumber(int index)
{
    const THistory* row = Row(index);
    return row ? zqcontact_exec(SqlFormat(contact_sql::kDeleteHistoryOfNumber, row->number)) : 1;
}

int HistoryRecords::DeleteAll()
{
    return zqcontact_exec(contact_sql::kDeleteAllHistory);
}

std::vector<TContact> LoadDialContacts()
{
    std::vector<TContact> rows;
    zqcontact_query(contact_sql::kDialContacts, rows);
    return rows;
}

std::vector<THistory> LoadRecentCalls()
{
    std::vector<THistory> rows;
    zqcontact_query(contact_sql::kDialHistory, rows);
    // Rows beyond kRecentCallCount (3) are dropped after the query, not in it.
    if (rows.size() > static_cast<size_t>(kRecentCallCount))
        rows.resize(kRecentCallCount);
    return rows;
}

ContactList SearchDialContacts(std::string text)
{
    const DialMatch match = ClassifyDialText(text);
    ContactList found;
    zqcontact_dial_search(match, text, found);
    return found;
}
