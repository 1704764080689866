// The dial-pad search over a full address book, one query per keystroke,
// and number-location lookups.
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "store/zqlocation.h"

#include <benchmark/benchmark.h>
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

// Typing "zhangw" letter by letter: one letters search per keystroke.
void BM_DialSearchLetters(benchmark::State& state)
{
    Book();
    const std::string typed = "zhangw";
    size_t rows = 0;
    for (auto _ : state) {
        for (size_t n = 1; n <= typed.size(); ++n) {
            std::vector<TContact> list;
            std::string prefix = typed.substr(0, n);
            zqcontact_query(SqlFormat(contact_sql::kDialSearchLetters, prefix, prefix), list);
            rows += list.size();
        }
    }
    state.counters["keystrokes/s"] = benchmark::Counter(double(state.iterations() * typed.size()),
                                                        benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_DialSearchLetters)->Unit(benchmark::kMillisecond);

// Typing "1380001" digit by digit: one number search per keystroke.
void BM_DialSearchNumber(benchmark::State& state)
{
    Book();
    const std::string typed = "1380001";
    size_t rows = 0;
    for (auto _ : state) {
        for (size_t n = 1; n <= typed.size(); ++n) {
            std::vector<TContact> list;
            std::string prefix = typed.substr(0, n);
            zqcontact_query(SqlFormat(contact_sql::kDialSearchNumber, prefix, prefix), list);
            rows += list.size();
        }
    }
    state.counters["keystrokes/s"] = benchmark::Counter(double(state.iterations() * typed.size()),
                                                        benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_DialSearchNumber)->Unit(benchmark::kMillisecond);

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
