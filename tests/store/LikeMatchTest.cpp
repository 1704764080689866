// The byte comparisons of the dial pad's search give SQLite's own LIKE answer,
// checked against SQLite on texts built from well-formed and broken UTF-8,
// mixed-case letters, digits and NUL bytes.
#include "store/LikeMatch_internal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

class Like {
public:
    Like()
    {
        sqlite3_open(":memory:", &m_db);
        // Both operands are bound on each call, ?1 the text and ?2 the pattern, so every caller
        // writes its own wildcards into the pattern.
        sqlite3_prepare_v2(m_db, "SELECT ?1 LIKE ?2", -1, &m_st, nullptr);
    }
    ~Like()
    {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
    }
    bool operator()(const std::string& text, const std::string& pattern)
    {
        // An explicit byte length keeps NUL bytes and broken UTF-8 in the value SQLite compares,
        // while the matcher sees only AsCopied's bytes; SQLITE_TRANSIENT has SQLite take its own
        // copy before the call returns.
        sqlite3_bind_text(m_st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_st, 2, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        // A SELECT without FROM gives one row, and any other step result is recorded as a test
        // failure.
        EXPECT_EQ(sqlite3_step(m_st), SQLITE_ROW);
        const bool match = sqlite3_column_int(m_st, 0) != 0;
        // Resetting returns the statement to its start, so the next call can bind new values and
        // step it again.
        sqlite3_reset(m_st);
        return match;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
};

// What the store's copy holds of a text: the bytes before the first NUL.
std::string_view AsCopied(const std::string& text) { return std::string_view(text.c_str()); }

// Joins 1 to most pieces, each drawn uniformly with repeats; with most 2 over the digit pieces the
// result could be "3" or "81".
std::string Join(std::mt19937& rng, const std::vector<std::string>& pieces, int most)
{
    std::string s;
    const int n = std::uniform_int_distribution<int>(1, most)(rng);
    for (int i = 0; i < n; ++i)
        s += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
    return s;
}

const std::vector<std::string> kWellFormed = {"a", "Z", "z", "h", "1", "3", "0", "\xE5\xBC\xA0" /* 张 */,
                                              "\xE4\xB8\x89" /* 三 */, "\xC3\xA9", "\xC3\x89", "\xF0\x9F\x98\x80", "?"};
// "%" and "_" go only into texts, never into patterns, so SQLite reads them there as plain
// characters rather than wildcards.
const std::vector<std::string> kBroken = {"\xE5\xBC", "\x80", "\xC0\x81", "\xED\xA0\x80", "\xEF\xBF\xBE",
                                          "\xEF\xBF\xBD", "\xF4\x90\x80\x80", "\xFF", std::string(1, '\0'), "%", "_"};

TEST(LikeMatch, PrefixAndPartComparisonsAnswerAsSqliteLike)
{
    // A fixed seed draws the same 20000 cases on every run, so a failure reproduces.
    std::mt19937 rng(20261214);
    std::vector<std::string> any = kWellFormed;
    any.insert(any.end(), kBroken.begin(), kBroken.end());
    const std::vector<std::string> digits = {"0", "1", "3", "8"};
    Like like;
    int prefixMatches = 0, partMatches = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = Join(rng, any, 6);
        // Odd rounds draw patterns from the well-formed pieces and even rounds from digits, so
        // every even round also reaches the contains check.
        const std::string pattern = Join(rng, i % 2 ? kWellFormed : digits, 2);
        ASSERT_TRUE(IsLikeExactUtf8(pattern));
        const bool ascii = std::all_of(pattern.begin(), pattern.end(), [](char c) { return (c & 0x80) == 0; });
        // The prefix answer is asserted only for an ASCII pattern or an exact copied text; SQLite
        // still compares the whole text, NUL bytes included.
        if (ascii || IsLikeExactUtf8(AsCopied(text))) {
            const bool want = like(text, pattern + "%");
            EXPECT_EQ(LikeStartsWith(AsCopied(text), pattern), want) << "'" << text << "' LIKE '" << pattern << "%'";
            prefixMatches += want;
        }
        // Odd-round patterns built only from "1", "3" and "0" also pass this digit test.
        if (pattern.find_first_not_of("0123456789") == std::string::npos) {
            const bool want = like(text, "%" + pattern + "%");
            EXPECT_EQ(LikeContains(AsCopied(text), pattern), want) << "'" << text << "' LIKE '%" << pattern << "%'";
            partMatches += want;
        }
    }
    // Requiring over 100 hits keeps a generator that only ever misses from passing trivially.
    EXPECT_GT(prefixMatches, 100); // the texts hit as well as miss
    EXPECT_GT(partMatches, 100);
}

TEST(LikeMatch, OnlyTextsSqliteReadsCharacterForCharacterAreExact)
{
    struct Case {
        std::string text;
        bool exact;
    } const cases[] = {
        {"", true},
        {"zhang san 13800", true},
        {"\xE5\xBC\xA0\xE4\xB8\x89", true},          // 张三
        {"\xF0\x9F\x98\x80", true},                  // U+1F600
        {"\xEF\xBF\xBD", true},                      // U+FFFD itself
        {"\xE5\xBC", false},                         // cut short
        {"\xE5\xBC" "A", false},                     // cut short before ASCII
        {"\x80", false},                             // a lone trail byte
        {"\xC0\x81", false},                         // overlong
        {"\xE0\x80\xAF", false},                     // overlong '/'
        {"\xED\xA0\x80", false},                     // a surrogate
        {"\xEF\xBF\xBE", false},                     // U+FFFE, read as U+FFFD
        {"\xEF\xBF\xBF", false},                     // U+FFFF
        {"\xF4\x90\x80\x80", false},                 // past U+10FFFF
        {"\xFE", false},
    };
    // A failing case prints the raw text bytes.
    for (const Case& c : cases)
        EXPECT_EQ(IsLikeExactUtf8(c.text), c.exact) << c.text;
}

} // namespace
