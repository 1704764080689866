// Fuzz target: a whole UA taking in received messages (parse, transaction
// matching, automatic answers, dialog lookups for ACK, CANCEL and BYE, events).
//
// One input is a short conversation: up to three messages separated by NUL
// bytes (an INVITE, then its ACK, CANCEL or BYE), fed to a fresh UA, so a
// finding replays from its input alone. The UA runs without a thread of its
// own, on the fuzzer's, and its transport sends nowhere. A UA per input also
// leaves the heap as it found it: libFuzzer scans the whole heap for leaks
// after any input that does not, which a long-lived UA holding its
// transactions made the main cost of every input.
#include "src/sip/ua/SipUa.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

class NullTransport : public UaTransport {
public:
    int Open(int) override { return 0; }
    void Close() override {}
    int Fd() const override { return -1; }
    int LocalPort() const override { return 5070; }
    int Send(const char*, size_t, const std::string&, int) override { return 0; }
    int Read(std::string*, std::string*, int*) override { return 0; }
    void KeepAlive() override {}
};

// Takes what the UA reported and answers it as an owner would.
void Drain(SipUa* ua)
{
    UaEvent e;
    while (UaEventWait(ua, 0, &e)) {
        UaEventFrom(e);
        UaEventContact(e);
        UaEventHeader(e, "reason");
        std::string host;
        int port = 0;
        UaEventViaReceived(e, &host, &port);
        if (e.type == UaEventType::CallInvite)
            UaCallAnswer(ua, e.cid, 183, "v=0\r\n");
        if (e.type == UaEventType::CallReinvite)
            UaCallAnswer(ua, e.cid, 200, "v=0\r\n");
        if (e.type == UaEventType::MessageNew || e.type == UaEventType::CallMessageNew)
            UaAnswerRequest(ua, e.tid, 200);
    }
    UaRunTurn(ua);  // sends the answers queued above
}

// Three messages make every exchange the UA keeps state for (an INVITE, its
// ACK or CANCEL, then a BYE); each more made every input dearer (a whole
// parse, a transaction and an answer) without reaching further.
constexpr int kMessages = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UaOptions o;
    o.localHost = "127.0.0.1";
    o.keepAliveMs = 0;
    o.ownThread = false;
    SipUa* ua = nullptr;
    if (UaCreate(std::make_unique<NullTransport>(), o, &ua) != kUaOk)
        return 0;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    for (int i = 0; i < kMessages && p < end; ++i) {
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', end - p));
        const char* stop = nul ? nul : end;
        UaInjectMessage(ua, std::string(p, stop), "127.0.0.1", 5080);
        Drain(ua);
        p = nul ? nul + 1 : end;
    }
    UaDestroy(ua);
    return 0;
}
