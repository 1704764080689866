/*
 * Answers the dial pad's search in one of two ways. When the typed text allows a byte comparison
 * that gives LIKE's answer (BytePattern) and the store's cached search columns refresh, Match
 * scans those columns and the result is a list of row ids read on demand. Otherwise the SQL
 * statement from zqcontact_dial_statement is run and its rows are read out whole. The cached path
 * runs under the store mutex; the statement runs only after that lock has been released.
 */
#include "store/ContactSearch.h"

#include "platform/Text.h"
#include "store/ContactStatements.h"
#include "store/LikeMatch_internal.h"
#include "store/SearchColumns_internal.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "store/zqcontact_internal.h"

#include <sqlite3.h>

namespace {

// GBK double-byte ranges: lead 0x81–0xFE, trail 0x40–0xFE without 0x7F.
bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// The LIKE pattern's fixed part as SQLite receives it, when comparing bytes
// of the copy gives the statement's answer: digits, letters, or whole GBK
// characters whose UTF-8 is well-formed and holds no wildcard. Anything else
// (half a character, a pattern past SQLite's length limit) is left to the
// statement, which answers it as it always has.
bool BytePattern(sqlite3* db, DialMatch match, const std::string& text, std::string& pattern)
{
    if (text.empty())
        return false;
    switch (match) {
    case DialMatch::kEvery:
        return false;
    case DialMatch::kNumber:
        for (char c : text)
            if (c < '0' || c > '9')
                return false;
        pattern = text;
        break;
    case DialMatch::kLetters:
        for (char c : text)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return false;
        pattern = text;
        break;
    case DialMatch::kName:
        // An odd byte count leaves half a character, so LIKE is left to decide; two characters are
        // four bytes, checked as lead/trail pairs.
        if (text.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < text.size(); i += 2)
            if (!IsGbkLead(static_cast<unsigned char>(text[i])) || !IsGbkTrail(static_cast<unsigned char>(text[i + 1])))
                return false;
        pattern = platform::GbkToUtf8(text);
        // The converted text must read back exactly in SQLite and hold no '%', '_' or NUL, or byte
        // comparison would differ from LIKE.
        if (!IsLikeExactUtf8(pattern) || pattern.find_first_of(std::string_view("%_\0", 3)) != std::string::npos)
            return false;
        break;
    }
    // "%P%" is the longest pattern of the three statements.
    return pattern.size() + 2 <= static_cast<size_t>(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
}

std::vector<std::int64_t> Match(const SearchColumns& columns, DialMatch match, std::string_view pattern)
{
    using C = SearchColumns;
    std::vector<std::int64_t> found;
    const size_t rows = columns.Rows();
    auto starts = [&](C::Column c, size_t row) {
        auto text = columns.Text(c, row);
        return text && LikeStartsWith(*text, pattern);
    };
    for (size_t row = 0; row < rows; ++row) {
        bool hit = false;
        switch (match) {
        // kEvery arrives with an empty pattern and keeps every row.
        case DialMatch::kEvery:
            hit = true;
            break;
        case DialMatch::kName:
            hit = starts(C::kNickname, row);
            break;
        case DialMatch::kNumber:
            // Mirrors kDialSearchNumber: a mobile prefix ('P%') or a fixphone anywhere ('%P%').
            // Digits need no case folding, so LikeContains is enough.
            if (starts(C::kMobile, row)) {
                hit = true;
            } else {
                auto fixphone = columns.Text(C::kFixphone, row);
                hit = fixphone && LikeContains(*fixphone, pattern);
            }
            break;
        case DialMatch::kLetters:
            hit = starts(C::kKuaipin, row) || starts(C::kPinyin, row);
            break;
        }
        if (hit)
            found.push_back(columns.Rowid(row));
    }
    return found;
}

} // namespace

std::string zqcontact_dial_statement(DialMatch match, const std::string& text)
{
    switch (match) {
    case DialMatch::kName:
        // The name statement has one %q; number and letters each fill two LIKE placeholders with
        // the same text.
        return SqlFormat(contact_sql::kDialSearchName, text);
    case DialMatch::kNumber:
        return SqlFormat(contact_sql::kDialSearchNumber, text, text);
    case DialMatch::kLetters:
        return SqlFormat(contact_sql::kDialSearchLetters, text, text);
    case DialMatch::kEvery:
        break;
    }
    return contact_sql::kDialAllContacts;
}

int zqcontact_dial_search(DialMatch match, const std::string& text, ContactList& found)
{
    {
        std::lock_guard lock(zqcontact_mutex());
        sqlite3* db = zqcontact_connection();
        if (!db) {
            // A closed store gives an empty list and 1, and the statement is not tried.
            found = ContactList();
            return 1;
        }
        SearchColumns& columns = ContactSearchColumns();
        std::string pattern;
        // kEvery needs no pattern, so BytePattern is skipped and pattern stays empty.
        const bool comparable = match == DialMatch::kEvery || BytePattern(db, match, text, pattern);
        // If the refresh fails, or a name search finds NamesExact false, control falls through to
        // the statement.
        if (comparable && columns.Refresh() && (match != DialMatch::kName || columns.NamesExact())) {
            found = ContactList::OfRowids(Match(columns, match, pattern));
            return 0;
        }
    }
    // Runs after the lock scope has ended; found holds whatever rows were read, even when rc
    // reports a failure.
    std::vector<TContact> rows;
    const int rc = zqcontact_query(zqcontact_dial_statement(match, text), rows);
    found = ContactList::OfRows(std::move(rows));
    return rc;
}
