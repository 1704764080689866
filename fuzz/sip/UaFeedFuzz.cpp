// Fuzz target: a whole UA taking in received messages (parse, transaction
// matching, automatic answers, dialog lookups for ACK, CANCEL and BYE, events).
// Its transport sends nowhere. The UA is renewed now and then, since every
// unanswered INVITE stays in it.
#include "src/sip/ua/SipUa.h"

#include <cstdint>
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

SipUa* g_ua = nullptr;
int g_fed = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_ua || ++g_fed % 2000 == 0) {
        UaDestroy(g_ua);
        UaOptions o;
        o.localHost = "127.0.0.1";
        o.keepAliveMs = 0;
        UaCreate(std::make_unique<NullTransport>(), o, &g_ua);
    }
    UaInjectMessage(g_ua, std::string(reinterpret_cast<const char*>(data), size), "127.0.0.1", 5080);
    UaEvent e;
    while (UaEventWait(g_ua, 0, &e)) {
        UaEventFrom(e);
        UaEventContact(e);
        UaEventHeader(e, "reason");
        std::string host;
        int port = 0;
        UaEventViaReceived(e, &host, &port);
        if (e.type == UaEventType::CallInvite)
            UaCallAnswer(g_ua, e.cid, 183, "v=0\r\n");
        if (e.type == UaEventType::MessageNew || e.type == UaEventType::CallMessageNew)
            UaAnswerRequest(g_ua, e.tid, 200);
    }
    return 0;
}
