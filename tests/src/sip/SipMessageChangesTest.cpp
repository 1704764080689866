/*
 * Tests the SIP flow record and the message changes hooked into the user agent. SipFlowBuffer
 * collects short records of the messages sent and received, staying under kFlowBufferLimit and
 * writing from its start again when a record would not fit. With a SipMessageChanges as the UA's
 * hooks, a REGISTER and an INVITE sent to SipTestPeer carry the brand in From and To and a Call-ID
 * ending in brand and user. The flow buffer given to the changes records the exchange.
 */
#include "SipTestPeer.h"
#include "UaTestSupport.h"

#include "src/sip/SipFlow.h"
#include "src/sip/SipMessageChanges.h"

#include <thread>

namespace {

TEST(SipFlowBuffer, RecordReachingTheLimitStartsOverAndOlderTextStays)
{
    SipFlowBuffer b;
    std::string a(2000, 'a');
    b.Append(a.data(), a.size());
    std::string c(994, 'c');  // ends at 2994: still fits
    b.Append(c.data(), c.size());
    EXPECT_EQ(b.Text().size(), 2994u);
    b.Append("XY", 2);  // would end at 2996: written at the start
    std::string t = b.Text();
    // Writing at the start overwrote only two bytes. The size stays 2994, the text begins with XY
    // followed by the older 'a's, and the 'c's still end it.
    ASSERT_EQ(t.size(), 2994u);
    EXPECT_EQ(t.substr(0, 3), "XYa");
    EXPECT_EQ(t.back(), 'c');
    b.Reset();
    EXPECT_EQ(b.Text(), "");
    // A single record longer than the limit does not make the text reach it.
    std::string huge(5000, 'h');
    b.Append(huge.data(), huge.size());
    EXPECT_LT(b.Text().size(), kFlowBufferLimit);
}

TEST(SipFlowBuffer, ConcurrentAppendsStayInside)
{
    SipFlowBuffer b;
    // Four threads append records of 100, 137, 174 and 211 bytes 500 times each, resetting now and
    // then. Clearing the vector joins every jthread before the size is checked.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&b, i] {
            std::string rec(100 + i * 37, static_cast<char>('a' + i));
            for (int n = 0; n < 500; ++n) {
                b.Append(rec.data(), rec.size());
                if (n % 97 == 0)
                    b.Reset();
            }
        });
    threads.clear();
    EXPECT_LT(b.Text().size(), kFlowBufferLimit);
}

TEST(SipMessageChanges, ClientInfoAndUserAgent)
{
    SipClientInfo i = SipMakeClientInfo("pc", nullptr, "3.2.1", "z_v2.4.1");
    // With no brand the brand id is "Unknow". The user agent joins platform, engine version, brand
    // and client version with underscores.
    EXPECT_EQ(i.brandId, "Unknow");
    EXPECT_EQ(SipUserAgentText(i), "pc_z_v2.4.1_Unknow_3.2.1");
    std::string longText(80, 'p');
    // The platform text is cut to 64 bytes.
    EXPECT_EQ(SipMakeClientInfo(longText.c_str(), "2", "1", "e").platform.size(), 64u);
    SipMessageChanges changes;
    // SipMessageChanges starts with the lower-case brand "unknow", and a null brand leaves it
    // unchanged.
    EXPECT_EQ(changes.Brand(), "unknow");
    changes.sip_set_brand(nullptr);
    EXPECT_EQ(changes.Brand(), "unknow");
}

// With brand 2 and user 10001, what the registrar and the callee see.
TEST(SipMessageChanges, BrandCallIdCSeqAndFlowRecordsOnTheWire)
{
    SipFlowBuffer flow;
    SipMessageChanges changes(&flow);
    changes.sip_set_brand("2");
    UaOptions o;
    o.hooks = &changes;
    o.userAgent = SipUserAgentText(SipMakeClientInfo("pc", "2", "3.2.1", "z_v2.4.1"));
    UaPtr ua = MakeUa(o);
    SipTestPeer peer;

    UaRegisterParams p;
    p.registrar = peer.Uri();
    p.aor = "sip:10001@127.0.0.1";
    ASSERT_GT(UaRegister(ua.get(), p), 0);
    std::string reg = peer.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg.empty());
    std::string from = SipTestPeer::Header(reg, "From");
    // From carries the brand and a tag; To carries the brand but no tag.
    EXPECT_NE(from.find(";brand=2"), std::string::npos);
    EXPECT_NE(from.find("tag="), std::string::npos);
    EXPECT_NE(SipTestPeer::Header(reg, "To").find(";brand=2"), std::string::npos);
    EXPECT_EQ(SipTestPeer::Header(reg, "To").find("tag="), std::string::npos);
    std::string callId = SipTestPeer::Header(reg, "Call-ID");
    // The Call-ID ends in '@' followed by the brand "2" and then the user "10001".
    EXPECT_EQ(callId.substr(callId.find('@')), "@210001");
    EXPECT_EQ(SipTestPeer::Header(reg, "CSeq"), "1 REGISTER");
    EXPECT_EQ(SipTestPeer::Header(reg, "User-Agent"), "pc_z_v2.4.1_2_3.2.1");

    // 401, credentials, then 403: the flow holds the whole exchange in order.
    peer.Reply(SipTestPeer::Answer(reg, 401, "Unauthorized", "", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e));
    // The credentials answer the 401. The retry is a second REGISTER, which the peer refuses with
    // 403.
    UaAddCredentials(ua.get(), {"10001", "", "pw", "r"});
    ASSERT_EQ(UaRegisterRetryAuth(ua.get(), e.rid), kUaOk);
    reg = peer.ReceiveStarting("REGISTER");
    peer.Reply(SipTestPeer::Answer(reg, 403, "Forbidden"));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e));
    // The test appends the error record itself. The flow then holds (S) for each message sent, (R)
    // for each answer received and (E) for the failure, joined by "->".
    std::string failure = SipFlowRecordFailure(403, "Registration failed");
    flow.Append(failure.data(), failure.size());
    EXPECT_EQ(flow.Text(), "(S)REGISTER->(R)401 Unauthorized->(S)REGISTER->(R)403 Forbidden->(E)403 Registration failed");

    UaInviteParams inv;
    inv.to = "sip:20002@127.0.0.1:" + std::to_string(peer.Port());
    inv.from = "sip:10001@127.0.0.1";
    // Reset so the flow holds only the INVITE exchange.
    flow.Reset();
    ASSERT_GT(UaCallInvite(ua.get(), inv), 0);
    std::string invite = peer.ReceiveStarting("INVITE");
    // The INVITE's CSeq starts at 20. Its Call-ID has the same ending but differs from the
    // REGISTER's.
    EXPECT_EQ(SipTestPeer::Header(invite, "CSeq"), "20 INVITE");
    std::string inviteCallId = SipTestPeer::Header(invite, "Call-ID");
    EXPECT_EQ(inviteCallId.substr(inviteCallId.find('@')), "@210001");
    EXPECT_NE(inviteCallId, callId);
    std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.5\r\ns=-\r\nc=IN IP4 127.0.0.5\r\nt=0 0\r\nm=audio 7078 RTP/AVP 18\r\n";
    peer.Reply(SipTestPeer::Answer(invite, 200, "OK", "t", "Contact: <sip:20002@127.0.0.1:5099>\r\n", sdp));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallAnswered, &e));
    // The sent INVITE records its request URI. The 200 OK records its Contact and the audio
    // address and port from its SDP.
    EXPECT_EQ(flow.Text(), "(S)INVITE[RURI:20002@127.0.0.1:" + std::to_string(peer.Port()) +
                               "]->(R)200 OK[contact:20002@127.0.0.1:5099][audio 127.0.0.5:7078]->");
}

} // namespace
