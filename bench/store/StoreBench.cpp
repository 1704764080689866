// The dial-pad search over a full address book, one search per keystroke,
// and number-location lookups.
#include "store/ContactSearch.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "store/zqlocation.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* kSurnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴"};
const char* kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰"};

// A contact.db of 10,000 contacts in a fresh temporary folder.
class AddressBook {
public:
    AddressBook()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvo-bench-XXXXXX").string();
        m_dir = mkdtemp(tmpl.data()) ? tmpl : "";
        zqcontact_open(m_dir + "/", ZQContactOptions{});
        ContactTransaction t;
        for (int i = 0; i < 10000; ++i) {
            TContact c;
            c.nickname = std::string(kSurnames[i % 10]) + kGiven[(i / 10) % 12] + kGiven[(i / 120) % 12];
            c.mobile = "13" + std::to_string(800000000 + i * 7919 % 100000000);
            c.fixphone = "0755" + std::to_string(2000000 + i);
            zqcontact_insert(c);
        }
        t.Commit();
    }
    ~AddressBook()
    {
        zqcontact_close();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

private:
    std::string m_dir;
};

AddressBook& Book()
{
    static AddressBook book;
    return book;
}

// Rows the dial pad's result list shows at once (328 pixels of 46-pixel rows).
constexpr int kShownRows = 8;

// One keystroke as the dial pad meets it: the search, then the rows the
// result list draws.
size_t Keystroke(DialMatch match, const std::string& typed)
{
    ContactList found;
    zqcontact_dial_search(match, typed, found);
    for (int i = 0; i < std::min(found.Count(), kShownRows); ++i)
        benchmark::DoNotOptimize(found.Row(i));
    return static_cast<size_t>(found.Count());
}

// The same keystroke read the plain way: the statement's rows, all of them.
size_t StatementKeystroke(DialMatch match, const std::string& typed)
{
    std::vector<TContact> list;
    zqcontact_query(zqcontact_dial_statement(match, typed), list);
    return list.size();
}

// Types the text a character at a time (of charBytes bytes); one search per keystroke.
void TypeAndSearch(benchmark::State& state, DialMatch match, const std::string& typed,
                   size_t (*keystroke)(DialMatch, const std::string&), size_t charBytes = 1)
{
    Book();
    size_t rows = 0;
    const size_t keys = typed.size() / charBytes;
    for (auto _ : state)
        for (size_t n = 1; n <= keys; ++n)
            rows += keystroke(match, typed.substr(0, n * charBytes));
    state.counters["keystrokes/s"] =
        benchmark::Counter(double(state.iterations() * keys), benchmark::Counter::kIsRate);
    state.counters["found/key"] = double(rows) / double(state.iterations() * keys);
}

// Typing "zhangw" letter by letter (the classified text is upper-cased).
void BM_DialSearchLetters(benchmark::State& state) { TypeAndSearch(state, DialMatch::kLetters, "ZHANGW", Keystroke); }
BENCHMARK(BM_DialSearchLetters)->Unit(benchmark::kMillisecond);

// Typing "1380001" digit by digit.
void BM_DialSearchNumber(benchmark::State& state) { TypeAndSearch(state, DialMatch::kNumber, "1380001", Keystroke); }
BENCHMARK(BM_DialSearchNumber)->Unit(benchmark::kMillisecond);

// Typing a name a character at a time.
void BM_DialSearchName(benchmark::State& state) { TypeAndSearch(state, DialMatch::kName, "张伟伟", Keystroke, 2); }
BENCHMARK(BM_DialSearchName)->Unit(benchmark::kMillisecond);

void BM_DialStatementLetters(benchmark::State& state)
{
    TypeAndSearch(state, DialMatch::kLetters, "ZHANGW", StatementKeystroke);
}
BENCHMARK(BM_DialStatementLetters)->Unit(benchmark::kMillisecond);

void BM_DialStatementNumber(benchmark::State& state)
{
    TypeAndSearch(state, DialMatch::kNumber, "1380001", StatementKeystroke);
}
BENCHMARK(BM_DialStatementNumber)->Unit(benchmark::kMillisecond);

// The first keystroke after a contact was edited: that row is read again.
void BM_DialSearchAfterAnEdit(benchmark::State& state)
{
    Book();
    for (auto _ : state) {
        state.PauseTiming();
        zqcontact_exec("UPDATE Contact SET remark = remark WHERE id = 3");
        state.ResumeTiming();
        benchmark::DoNotOptimize(Keystroke(DialMatch::kNumber, "1"));
    }
}
BENCHMARK(BM_DialSearchAfterAnEdit)->Unit(benchmark::kMillisecond);

// The first keystroke after sign-in, or after a rollback: the search columns are read whole.
void BM_DialSearchReadingTheBook(benchmark::State& state)
{
    Book();
    for (auto _ : state) {
        state.PauseTiming();
        { ContactTransaction rolledBack; }
        state.ResumeTiming();
        benchmark::DoNotOptimize(Keystroke(DialMatch::kNumber, "1"));
    }
}
BENCHMARK(BM_DialSearchReadingTheBook)->Unit(benchmark::kMillisecond);

// The whole address book in pinyin order, as the contact lists load it.
void BM_AddressBookByPinyin(benchmark::State& state)
{
    Book();
    for (auto _ : state) {
        std::vector<TContact> list;
        zqcontact_query(contact_sql::kDialContacts, list);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_AddressBookByPinyin)->Unit(benchmark::kMillisecond);

// Keys of a three-character name, as every insert computes them.
void BM_PinyinKeys(benchmark::State& state)
{
    std::string key;
    for (auto _ : state) {
        zqcontact_pinyin_key("张晓明", true, key);
        zqcontact_pinyin_key("张晓明", false, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_PinyinKeys);

void BM_LocationLookup(benchmark::State& state)
{
    static const int loaded = zqlocation_init(TARVO_POSITION_DAT);
    if (loaded != 0) {
        state.SkipWithError("position.dat did not load");
        return;
    }
    const char* numbers[] = {"13812345678", "008618912345678", "01088886666", "075512345678", "0012425551234",
                             "1259315912345678"};
    size_t found = 0;
    for (auto _ : state)
        for (const char* n : numbers)
            found += zqlocation_lookup(n).size();
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations() * std::size(numbers)),
                                                     benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_LocationLookup);

} // namespace

BENCHMARK_MAIN();
