// MD5 and RC4 throughput (bytes per second, shown as MB/s by Google
// Benchmark) of the program's own routines and of OpenSSL's, side by side.
//   build/bench/digest/digest_bench --benchmark_filter=.
#include "store/md5.h"
#include "store/rc4.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Data(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; ++i)
        d[i] = static_cast<unsigned char>(i * 31 + 7);
    return d;
}

const std::string kKey = "Moss grows under oaks.";

void BM_Md5Own(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    char out[kMd5HexSize];
    for (auto _ : state) {
        md5_hex(data.size(), out, data.data());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Md5OpenSsl(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Rc4Own(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        rc4_crypt(reinterpret_cast<const unsigned char*>(kKey.data()), data.data(), data.size(), kKey.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The legacy RC4 calls: in OpenSSL 3 the EVP RC4 cipher lives in the legacy
// provider, which a default installation does not load.
void BM_Rc4OpenSsl(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        RC4_KEY key;
        RC4_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
        RC4(&key, data.size(), data.data(), data.data());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// 72 and 1028 bytes are the record sizes of action.dat and errlog.dat.
BENCHMARK(BM_Md5Own)->Arg(64)->Arg(1028)->Arg(1 << 20);
BENCHMARK(BM_Md5OpenSsl)->Arg(64)->Arg(1028)->Arg(1 << 20);
BENCHMARK(BM_Rc4Own)->Arg(72)->Arg(1028)->Arg(1 << 20);
BENCHMARK(BM_Rc4OpenSsl)->Arg(72)->Arg(1028)->Arg(1 << 20);

BENCHMARK_MAIN();
