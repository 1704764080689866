// Requests per second through the plain transport against a loopback server,
// and the cost of building and signing one request address.
#include "app/ZQValue.h"
#include "service/SignedRequest.h"
#include "service/ZQNet.h"
#include "store/request_sign.h"
#include "tests/service/LoopbackServer.h"

#include <benchmark/benchmark.h>

namespace {

// Each iteration makes a new ZQNet and sends one request to the loopback server, which replies
// with the wallet JSON.
void BM_ZQNetRequest(benchmark::State& state)
{
    servicetest::LoopbackServer server({servicetest::Reply::Json(R"({"result":0,"basicbalance":"12.50"})")});
    // gValue is shared global state, so the user agent is set before any request reads it.
    gValue.mUserAgent = "bench";
    const std::string url = server.Base() + "tarvo/user/wallet?auth_type=uid&nonce=0123456789ABCDEF&sign=x";
    std::string answer;
    for (auto _ : state) {
        ZQNet net;
        // Any status other than kNetOk ends the run as an error instead of timing failed requests.
        if (net.Request(answer, false, url, "") != kNetOk) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time is measured because the request waits on the server and the socket, not on this
// thread's CPU.
BENCHMARK(BM_ZQNetRequest)->UseRealTime();

void BM_SignOneRequest(benchmark::State& state)
{
    // The key file and every gValue field the signer reads are set once, before the timed loop.
    SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
    gValue.mUid.Set("1001");
    gValue.mVersion = "1.0.0";
    gValue.mPasswordMd5 = "23bf32501d754e3f05ac107491a9f941";
    gValue.mBrandId = "tarvo";
    gValue.mAgwHttp = "http://127.0.0.1:1/";
    // The benchmark argument (1 or 2) goes into the sign token's second field.
    gValue.mSign.Set(TSignToken {"", static_cast<int>(state.range(0)), 1});
    for (auto _ : state) {
        TRequestParams p;
        p.authType = "uid";
        p.data = "callee=13800000001";
        // Only the building and signing of the address is timed. Nothing is sent.
        benchmark::DoNotOptimize(BuildSignedUrl(p, "/call", false));
    }
}
BENCHMARK(BM_SignOneRequest)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
