// Fuzz target: SIP message intake as the UA does it (parse, check the headers
// a transaction needs, read the getters and flow records that events use).
#include <sys/time.h>

#include <osip2/osip.h>
#include <osipparser2/osip_parser.h>

#include "src/sip/SipFlow.h"
#include "src/sip/SipFailure.h"
#include "src/sip/ua/UaDigest.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (parser_init(), true);
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    osip_event_t* evt = osip_parse(text.data(), text.size());
    if (evt) {
        if (evt->sip) {
            SipFlowRecordReceived(evt->sip);
            SipFlowRecordSent(evt->sip);
            osip_header_t* h = nullptr;
            if (osip_message_header_get_byname(evt->sip, "reason", 0, &h) >= 0 && h && h->hvalue)
                SipHangupStatus(h->hvalue, 0);
        }
        osip_event_free(evt);
    }
    UaChallenge c;
    if (UaParseChallenge(text, &c))
        UaAuthorizationValue(c, "u", "p", "REGISTER", "sip:x", 1, "c");
    return 0;
}
