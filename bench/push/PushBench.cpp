// Cost of the push connection's per-packet work: reassembling a stream of
// pushed messages cut into receives of various sizes, and building a login.
#include "service/PushPacket.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each message is an 8-byte header whose last two bytes hold the payload length high byte first,
// then that many 'x' bytes. For example, payload 3000 (0x0BB8) gives the length bytes 0x0B, 0xB8.
std::string Stream(size_t packets, size_t payload)
{
    std::string one = {0x20, 0x01, 0x06, 0x01, 0, 0, static_cast<char>(payload >> 8),
                       static_cast<char>(payload & 0xFF)};
    one += std::string(payload, 'x');
    std::string out;
    for (size_t i = 0; i < packets; ++i)
        out += one;
    return out;
}

void BM_Reassemble(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    const std::string stream = Stream(64, static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        // A new assembler each iteration, so no partial message is carried over from the last
        // pass.
        PushPacketAssembler assembler;
        std::vector<std::string> out;
        // Cuts the stream into receives of piece bytes, the last possibly shorter, so headers and
        // payloads get split across Feed calls. With piece 1, every byte is fed alone.
        for (size_t pos = 0; pos < stream.size(); pos += piece) {
            const size_t n = std::min(piece, stream.size() - pos);
            assembler.Feed(reinterpret_cast<const unsigned char*>(stream.data()) + pos, n, out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Reassemble)->Args({4096, 200})->Args({4096, 3000})->Args({100, 3000})->Args({1, 200});

void BM_LoginPacket(benchmark::State& state)
{
    // Fixed client details, so each iteration builds the same login.
    const PushClientInfo info{"00-11-22-33-44-55", "tarvo", "1.0.0"};
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildPushLoginPacket(info, "1001", "tarvo123"));
}
BENCHMARK(BM_LoginPacket);

} // namespace

BENCHMARK_MAIN();
