// Header getters on an event's message: headers the parser keeps in fields of
// their own and headers kept as they came are both found; absent ones are "".
#include "src/sip/ua/SipUa.h"

#include <sys/time.h>

#include <osipparser2/osip_parser.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kInvite[] =
    "INVITE sip:20002@127.0.0.1:5070 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK1\r\n"
    "From: <sip:10001@127.0.0.1>;tag=a\r\n"
    "To: <sip:20002@127.0.0.1>\r\n"
    "Call-ID: c1@127.0.0.1\r\n"
    "CSeq: 20 INVITE\r\n"
    "Call-Info: <sip:127.0.0.1>;answer-after=0\r\n"
    "Reason: Q.850;cause=16\r\n"
    "Reason: SIP;cause=200\r\n"
    "Subject: Phone call\r\n"
    "Content-Length: 0\r\n\r\n";

UaEvent EventOf(const char* text)
{
    UaEvent e;
    parser_init();  // the library's tables, set up by the first UA in the program
    osip_message_t* m = nullptr;
    EXPECT_EQ(osip_message_init(&m), 0);
    EXPECT_EQ(osip_message_parse(m, text, std::strlen(text)), 0);
    e.message.reset(m);
    return e;
}

TEST(UaEventHeader, FindsHeadersInFieldsAndInTheListAndNothingForAbsentOnes)
{
    UaEvent e = EventOf(kInvite);
    struct Case {
        const char* name;
        int pos;
        const char* value;
    } cases[] = {
        {"subject", 0, "Phone call"},                            // kept as it came
        {"REASON", 1, "SIP;cause=200"},                          // second of two, any case
        {"reason", 2, ""},                                       // no third
        {"call-info", 0, "<sip:127.0.0.1>;answer-after=0"},      // parsed into a field
        {"replaces", 0, ""},                                     // absent, kept as it would come
        {"record-route", 0, ""},                                 // absent, parsed into a field
    };
    for (const Case& c : cases)
        EXPECT_EQ(UaEventHeader(e, c.name, c.pos), c.value) << c.name << " " << c.pos;
}

} // namespace
