// Loopback round trips of the UA over the framed transport: a REGISTER that
// is challenged and then accepted (digest computed each time), and an INVITE
// until its 180 arrives from a second UA.
#include "SipTestPeer.h"

#include "src/sip/SipUdpTransport.h"
#include "src/sip/ua/SipUa.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Each UA has its own transport, limited to loopback. send101 is kept on for the caller and turned
// off for callee B.
SipUa* MakeUa(bool send101 = true)
{
    auto t = std::make_unique<SipUdpTransport>(true);
    t->SetLoopbackOnly(true);
    UaOptions o;
    o.localHost = "127.0.0.1";
    o.send101 = send101;
    o.autoAuthLimit = 1;
    SipUa* ua = nullptr;
    UaCreate(std::move(t), o, &ua);
    return ua;
}

// Adds 100 to waited for each wait, even one that returns early, so 5000 means at most 50 waits.
// Events of other types are consumed and dropped.
bool WaitFor(SipUa* ua, UaEventType type, int timeoutMs = 5000)
{
    UaEvent e;
    for (int waited = 0; waited < timeoutMs; waited += 100)
        if (UaEventWait(ua, 100, &e) && e.type == type)
            return true;
    return false;
}

void RegisterWithDigest(benchmark::State& state)
{
    SipUa* ua = MakeUa();
    UaAddCredentials(ua, {"10001", "", "pw", "bench"});
    SipTestPeer registrar;
    // Read by the server thread on each pass. It is set after the timed loop and before the join,
    // or the thread would never end.
    std::atomic<bool> stop{false};
    // The registrar challenges every first REGISTER and accepts the answered one.
    std::thread server([&] {
        // Numbers the nonces, so each challenge is new and the UA computes the digest again every
        // iteration.
        int n = 0;
        while (!stop) {
            // An empty result means nothing arrived within 100 ms, so stop is checked at least
            // that often.
            std::string reg = registrar.Receive(100);
            if (reg.empty() || reg.compare(0, 8, "REGISTER") != 0)
                continue;
            // A REGISTER without Authorization is the first try and gets the 401. The answered
            // retry gets the 200.
            if (SipTestPeer::Header(reg, "Authorization").empty())
                registrar.Reply(SipTestPeer::Answer(reg, 401, "Unauthorized", "",
                    "WWW-Authenticate: Digest realm=\"bench\", nonce=\"n" + std::to_string(n++) + "\", qop=\"auth\"\r\n"));
            else
                registrar.Reply(SipTestPeer::Answer(reg, 200, "OK", "r"));
        }
    });
    UaRegisterParams p;
    p.registrar = registrar.Uri();
    p.aor = "sip:10001@127.0.0.1";
    for (auto _ : state) {
        int rid = UaRegister(ua, p);
        if (!WaitFor(ua, UaEventType::RegistrationSuccess)) {
            state.SkipWithError("no registration");
            break;
        }
        // The registration is removed after each success, so the next iteration registers from the
        // start.
        UaRegisterRemove(ua, rid);
    }
    stop = true;
    server.join();
    // The UA is destroyed only after the registrar thread has been joined.
    UaDestroy(ua);
}
BENCHMARK(RegisterWithDigest)->Unit(benchmark::kMicrosecond)->UseRealTime();

void InviteToRinging(benchmark::State& state)
{
    SipUa* a = MakeUa();
    SipUa* b = MakeUa(false);
    std::atomic<bool> stop{false};
    // B rings at once on every new INVITE.
    std::thread callee([&] {
        // B answers every new INVITE with 180 at once. It polls every 50 ms so that it sees stop.
        UaEvent e;
        while (!stop)
            if (UaEventWait(b, 50, &e) && e.type == UaEventType::CallInvite)
                UaCallAnswer(b, e.cid, 180, "");
    });
    UaInviteParams p;
    // Aimed at B's own local port, so the INVITE goes to B directly.
    p.to = "sip:20002@127.0.0.1:" + std::to_string(UaLocalPort(b));
    p.from = "sip:10001@127.0.0.1";
    p.sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 15004 RTP/AVP 18\r\n";
    for (auto _ : state) {
        int cid = UaCallInvite(a, p);
        if (!WaitFor(a, UaEventType::CallRinging)) {
            state.SkipWithError("no ringing");
            break;
        }
        // Ending the call and waiting for its release are left out of the timing, so only INVITE
        // to 180 is measured, and no call is left over into the next iteration.
        state.PauseTiming();
        UaCallTerminate(a, cid);
        WaitFor(a, UaEventType::CallReleased);
        state.ResumeTiming();
    }
    stop = true;
    // The callee thread is joined before either UA is destroyed, since it still calls UaEventWait
    // on B.
    callee.join();
    UaDestroy(a);
    UaDestroy(b);
}
BENCHMARK(InviteToRinging)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
