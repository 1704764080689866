// Our UA's side of the SIP side-by-side bench (sip_side_by_side.py): plain SIP
// over UDP straight to a registrar and proxy, so that it meets the server
// exactly as any other SIP program does.
//
//   sip_round_trips --server 127.0.0.1:PORT --user U --password P --realm R
//                   --callee sip:callee@127.0.0.1:PORT --rounds N [--gap-ms G]
//
// Rounds of a new registration (challenged and answered), each followed by
// its unregistration, then rounds of a call until its 180, each cancelled and
// waited out, with G ms of quiet after each round. Prints one JSON object a line: first {"port":P}, then a sample
// per round {"measure":"register"|"invite","us":T} as the program saw it
// (from the call into the UA to the event), then {"done":true}. Exit 1 with
// {"error":...} when a round fails.
#include "src/sip/SipUdpTransport.h"
#include "src/sip/ua/SipUa.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

struct Args {
    std::string server, user, password, realm, callee;
    int rounds = 100;
    int gapMs = 0;
};

bool ParseArgs(int argc, char** argv, Args* a)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--server")
            a->server = v;
        else if (k == "--user")
            a->user = v;
        else if (k == "--password")
            a->password = v;
        else if (k == "--realm")
            a->realm = v;
        else if (k == "--callee")
            a->callee = v;
        else if (k == "--rounds")
            a->rounds = std::atoi(v.c_str());
        else if (k == "--gap-ms")
            a->gapMs = std::atoi(v.c_str());
        else
            return false;
    }
    return !a->server.empty() && !a->user.empty() && !a->callee.empty() && a->rounds > 0;
}

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Fail(const std::string& why)
{
    std::printf("{\"error\":\"%s\"}\n", why.c_str());
    std::fflush(stdout);
    std::exit(1);
}

// Waits for the next event about rid or cid (the other one -1); returns its type.
UaEventType Next(SipUa* ua, int rid, int cid, UaEvent* out)
{
    for (int waited = 0; waited < 10000; waited += 100) {
        UaEvent e;
        if (!UaEventWait(ua, 100, &e))
            continue;
        if ((rid >= 0 && e.rid == rid) || (cid >= 0 && e.cid == cid)) {
            UaEventType t = e.type;
            *out = std::move(e);
            return t;
        }
    }
    Fail("no answer within 10 s");
}

void RegisterRound(SipUa* ua, const UaRegisterParams& params)
{
    int64_t start = NowUs();
    int rid = UaRegister(ua, params);
    if (rid < 0)
        Fail("UaRegister refused");
    UaEvent e;
    if (Next(ua, rid, -1, &e) != UaEventType::RegistrationSuccess)
        Fail("registration failed: " + std::to_string(e.status));
    std::printf("{\"measure\":\"register\",\"us\":%lld}\n", static_cast<long long>(NowUs() - start));
    UaRegisterUpdate(ua, rid, 0);
    if (Next(ua, rid, -1, &e) != UaEventType::RegistrationSuccess)
        Fail("unregistration failed: " + std::to_string(e.status));
    UaRegisterRemove(ua, rid);
}

void InviteRound(SipUa* ua, const UaInviteParams& params)
{
    int64_t start = NowUs();
    int cid = UaCallInvite(ua, params);
    if (cid < 0)
        Fail("UaCallInvite refused");
    UaEvent e;
    for (;;) {
        UaEventType t = Next(ua, -1, cid, &e);
        if (t == UaEventType::CallRinging)
            break;
        if (t != UaEventType::CallProceeding)
            Fail("call ended before ringing: " + std::to_string(e.status));
    }
    std::printf("{\"measure\":\"invite\",\"us\":%lld}\n", static_cast<long long>(NowUs() - start));
    UaCallTerminate(ua, cid);
    while (Next(ua, -1, cid, &e) != UaEventType::CallReleased) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    Args a;
    if (!ParseArgs(argc, argv, &a)) {
        std::fprintf(stderr, "usage: %s --server HOST:PORT --user U --password P --realm R "
                             "--callee SIP-URI [--rounds N] [--gap-ms G]\n", argv[0]);
        return 2;
    }
    auto transport = std::make_unique<SipUdpTransport>(false);
    transport->SetLoopbackOnly(true);
    UaOptions o;
    o.localHost = "127.0.0.1";
    o.keepAliveMs = 0;
    o.autoAuthLimit = 1;
    o.userAgent = "Tarvo bench";
    SipUa* ua = nullptr;
    if (UaCreate(std::move(transport), o, &ua) != kUaOk)
        Fail("cannot open the SIP socket");
    UaAddCredentials(ua, {a.user, a.user, a.password, a.realm});
    std::printf("{\"port\":%d}\n", UaLocalPort(ua));
    std::fflush(stdout);

    UaRegisterParams reg;
    reg.registrar = "sip:" + a.server;
    reg.aor = "sip:" + a.user + "@" + a.server;
    auto gap = std::chrono::milliseconds(a.gapMs);
    for (int i = 0; i < a.rounds; i++) {
        RegisterRound(ua, reg);
        std::this_thread::sleep_for(gap);
    }

    UaInviteParams call;
    call.to = a.callee;
    call.from = reg.aor;
    call.sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio 15004 RTP/AVP 0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
               "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n";
    for (int i = 0; i < a.rounds; i++) {
        InviteRound(ua, call);
        std::this_thread::sleep_for(gap);
    }

    std::printf("{\"done\":true}\n");
    std::fflush(stdout);
    UaDestroy(ua);
    return 0;
}
