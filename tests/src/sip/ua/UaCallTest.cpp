/*
 * Drives the SIP user agent's call and request functions in two setups: two UAs on loopback
 * calling each other, and one UA facing a SipTestPeer that plays the far end and lets the test
 * read every message on the wire. Each test makes calls through the Ua* functions and checks the
 * outcome through events, which WaitFor takes from the UA's queue one type at a time.
 * SipTestPeer::Answer copies the request's Via, From, To, Call-ID and CSeq into each scripted
 * reply, so replies match the UA's transactions with no further setup. The wire checks fix the
 * numbering rules: the first INVITE of a call has CSeq 20, the next request in that dialog has 21,
 * and an ACK keeps the number of the INVITE it acknowledges.
 */
#include "SipTestPeer.h"
#include "UaTestSupport.h"

#include "src/sip/ua/UaDigest.h"

#include <sys/time.h>

#include <osipparser2/osip_parser.h>

#include <atomic>
#include <thread>

namespace {

// The offer lists G729 (18) and telephone-event (101) on port 15004. The answer keeps only 18, on
// port 15006. Tests compare event bodies with these arrays byte for byte.
const char kOffer[] = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                      "m=audio 15004 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\n";
const char kAnswer[] = "v=0\r\no=- 2 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                       "m=audio 15006 RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\n";

// Two UAs on loopback, both on the framed transport: A calls B.
struct TwoUas : ::testing::Test {
    UaPtr a = MakeUa();
    UaPtr b = MakeUa();

    // B's request URI carries the port B actually bound, read back from the UA, so A's INVITE
    // reaches B without a fixed port.
    std::string BUri() { return "sip:20002@127.0.0.1:" + std::to_string(UaLocalPort(b.get())); }

    // Returns UaCallInvite's result as it is. A positive value is the call id, and a refused
    // argument gives kUaErrArgument, as the injection test shows.
    int Invite(const std::string& sdp = kOffer)
    {
        UaInviteParams p;
        p.to = BUri();
        p.from = "sip:10001@127.0.0.1";
        p.subject = "Phone call";
        p.sdp = sdp;
        return UaCallInvite(a.get(), p);
    }
};

TEST_F(TwoUas, CallRingsWithEarlyMediaIsAnsweredAndEndsWithBye)
{
    // The call id on each side is local to that UA. cidA and cidB are checked separately, and the
    // event for one side never carries the other side's id.
    int cidA = Invite();
    ASSERT_GT(cidA, 0);
    UaEvent e;
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallInvite, &e));
    int cidB = e.cid;
    EXPECT_EQ(e.body, kOffer);
    EXPECT_EQ(UaEventHeader(e, "subject"), "Phone call");
    // B's automatic 101 carries a To tag: A has an early dialog at once.
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallRinging, &e));
    EXPECT_EQ(e.status, 101);

    // An empty body gives a plain 180, so A's ringing event has an empty body. The 183 below
    // carries kAnswer, which shows up as early media with an application/sdp content type.
    ASSERT_EQ(UaCallAnswer(b.get(), cidB, 180, ""), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallRinging, &e));
    EXPECT_EQ(e.status, 180);
    EXPECT_TRUE(e.body.empty());
    ASSERT_EQ(UaCallAnswer(b.get(), cidB, 183, kAnswer), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallRinging, &e));
    EXPECT_EQ(e.status, 183);
    EXPECT_EQ(e.body, kAnswer);
    EXPECT_EQ(e.contentType, "application/sdp");

    // After the 200, A sends the ACK itself through UaCallAck. B's CallAck event is what proves
    // the ACK arrived.
    ASSERT_EQ(UaCallAnswer(b.get(), cidB, 200, kAnswer), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallAnswered, &e));
    EXPECT_EQ(e.cid, cidA);
    EXPECT_EQ(e.status, 200);
    ASSERT_EQ(UaCallAck(a.get(), cidA, ""), kUaOk);
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallAck, &e));
    EXPECT_EQ(e.cid, cidB);

    // An INFO inside the dialog, answered by its receiver.
    int tid = UaCallRequest(a.get(), cidA, "INFO", "application/dtmf-relay", "Signal=5\r\nDuration=160\r\n");
    // A positive value is the INFO's transaction id. The answer on the far side is matched back to
    // it through CallMessageAnswered.
    ASSERT_GT(tid, 0);
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallMessageNew, &e));
    EXPECT_EQ(e.cid, cidB);
    EXPECT_EQ(e.method, "INFO");
    // B answers with the transaction id from its CallMessageNew event, not with the call id.
    ASSERT_EQ(UaAnswerRequest(b.get(), e.tid, 200), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallMessageAnswered, &e));
    EXPECT_EQ(e.tid, tid);
    EXPECT_EQ(e.status, 200);

    // B hangs up. A sees the BYE as CallClosed first, and both sides then release the call.
    ASSERT_EQ(UaCallTerminate(b.get(), cidB), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallClosed, &e));
    EXPECT_EQ(e.cid, cidA);
    EXPECT_EQ(e.method, "BYE");
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallReleased, &e));
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallReleased, &e));
    // Once the call is released its id is gone, so a second terminate finds nothing.
    EXPECT_EQ(UaCallTerminate(a.get(), cidA), kUaErrNotFound);
}

// Terminating a call that has had its 183 sends a CANCEL. B sees CallCancelled, and A gets the 487
// for its INVITE as a request failure before the release.
TEST_F(TwoUas, CancelAfterRingingGives487ToTheCaller)
{
    int cidA = Invite();
    UaEvent e;
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallInvite, &e));
    int cidB = e.cid;
    ASSERT_EQ(UaCallAnswer(b.get(), cidB, 183, kAnswer), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallRinging, &e));
    ASSERT_EQ(UaCallTerminate(a.get(), cidA), kUaOk);
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallCancelled, &e));
    EXPECT_EQ(e.cid, cidB);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallRequestFailure, &e));
    EXPECT_EQ(e.status, 487);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallReleased, &e));
    EXPECT_EQ(e.cid, cidA);
}

// UaCallAnswer gets no phrase, only a status and an empty body. The caller still reads "Busy
// Here", so the phrase is filled in from the status 486.
TEST_F(TwoUas, BusyAnswerReachesTheCallerAsRequestFailure)
{
    Invite();
    UaEvent e;
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::CallInvite, &e));
    ASSERT_EQ(UaCallAnswer(b.get(), e.cid, 486, ""), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallRequestFailure, &e));
    EXPECT_EQ(e.status, 486);
    EXPECT_EQ(e.reasonPhrase, "Busy Here");
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::CallReleased, &e));
}

// Each case puts a line break, or a quote that would end a quoted parameter, into a text field.
// Each one is refused with kUaErrArgument instead of being written into a header: the To URI, the
// subject, a custom header value with a bare LF, a username that would close its quoted parameter,
// a realm with an escaped quote, and a Contact with CRLF.
TEST_F(TwoUas, TextsThatWouldStartAHeaderOfTheirOwnAreRefused)
{
    UaInviteParams p;
    p.to = BUri() + "\r\nX-Injected: 1";
    p.from = "sip:10001@127.0.0.1";
    EXPECT_EQ(UaCallInvite(a.get(), p), kUaErrArgument);
    p.to = BUri();
    p.subject = "hi\r\nX-Injected: 1";
    EXPECT_EQ(UaCallInvite(a.get(), p), kUaErrArgument);
    p.subject.clear();
    p.headers = {{"X-Ok", "1\nX-Injected: 1"}};
    EXPECT_EQ(UaCallInvite(a.get(), p), kUaErrArgument);
    EXPECT_EQ(UaAddCredentials(a.get(), {"10001\", response=\"x", "", "pw", ""}), kUaErrArgument);
    UaChallenge c;
    EXPECT_FALSE(UaParseChallenge("Digest realm=\"a\\\"b\", nonce=\"n\"", &c));
    UaRegisterParams r;
    r.registrar = "sip:127.0.0.1:5060";
    r.aor = "sip:10001@127.0.0.1";
    r.contact = "sip:x@y\r\nX-Injected: 1";
    EXPECT_EQ(UaRegister(a.get(), r), kUaErrArgument);
}

TEST_F(TwoUas, OptionsOutsideADialog)
{
    UaRequestParams p;
    p.method = "OPTIONS";
    p.to = BUri();
    p.from = "sip:10001@127.0.0.1";
    int tid = UaRequest(a.get(), p);
    ASSERT_GT(tid, 0);
    UaEvent e;
    ASSERT_TRUE(WaitFor(b.get(), UaEventType::MessageNew, &e));
    EXPECT_EQ(e.method, "OPTIONS");
    // A cid of -1 marks a request that belongs to no call.
    EXPECT_EQ(e.cid, -1);
    ASSERT_EQ(UaAnswerRequest(b.get(), e.tid, 200), kUaOk);
    ASSERT_TRUE(WaitFor(a.get(), UaEventType::MessageAnswered, &e));
    EXPECT_EQ(e.tid, tid);
    EXPECT_EQ(e.status, 200);
}

// A scripted far end shows what goes on the wire.
struct UaAndPeer : ::testing::Test {
    SipTestPeer peer;
    UaPtr ua = MakeUa();

    int Invite()
    {
        UaInviteParams p;
        p.to = "sip:20002@127.0.0.1:" + std::to_string(peer.Port());
        p.from = "sip:10001@127.0.0.1";
        p.sdp = kOffer;
        return UaCallInvite(ua.get(), p);
    }
    int UaPort() { return UaLocalPort(ua.get()); }
};

// The UA holds the CANCEL until it sees a provisional answer. The 700 ms window may only hold
// INVITE retransmissions, which ReceiveStarting skips.
TEST_F(UaAndPeer, CancelWaitsForTheFirstProvisionalAnswer)
{
    int cid = Invite();
    std::string invite = peer.ReceiveStarting("INVITE");
    ASSERT_FALSE(invite.empty());
    ASSERT_EQ(UaCallTerminate(ua.get(), cid), kUaOk);
    // No CANCEL before a 1xx (INVITE retransmissions may come).
    EXPECT_TRUE(peer.ReceiveStarting("CANCEL", 700).empty());
    // The 180 releases the held CANCEL. The CANCEL then matches the INVITE's Call-ID and top Via
    // branch and reuses its CSeq number 20.
    peer.Reply(SipTestPeer::Answer(invite, 180, "Ringing", "t1", "Contact: <" + peer.Uri() + ">\r\n"));
    std::string cancel = peer.ReceiveStarting("CANCEL");
    ASSERT_FALSE(cancel.empty());
    EXPECT_EQ(SipTestPeer::Header(cancel, "Call-ID"), SipTestPeer::Header(invite, "Call-ID"));
    EXPECT_EQ(SipTestPeer::Header(cancel, "Via"), SipTestPeer::Header(invite, "Via"));
    EXPECT_EQ(SipTestPeer::Header(cancel, "CSeq"), "20 CANCEL");
    peer.Reply(SipTestPeer::Answer(cancel, 200, "OK", "t1"));
    // The 487 closes the INVITE transaction, and the UA acknowledges it on its own.
    peer.Reply(SipTestPeer::Answer(invite, 487, "Request Terminated", "t1"));
    EXPECT_FALSE(peer.ReceiveStarting("ACK").empty());
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallReleased, &e));
}

// The ACK of a 2xx keeps CSeq 20 and carries the body passed to UaCallAck. A second copy of the
// same 200 is ACKed again without any new call from the application. The BYE that follows is
// numbered 21 and is sent to the Contact the 200 gave.
TEST_F(UaAndPeer, RetransmittedOkIsAckedAgainAndByeCarriesTheDialog)
{
    int cid = Invite();
    std::string invite = peer.ReceiveStarting("INVITE");
    ASSERT_FALSE(invite.empty());
    EXPECT_EQ(SipTestPeer::Header(invite, "CSeq"), "20 INVITE");
    std::string ok = SipTestPeer::Answer(invite, 200, "OK", "t2", "Contact: <" + peer.Uri() + ">\r\n", kAnswer);
    peer.Reply(ok);
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallAnswered, &e));
    ASSERT_EQ(UaCallAck(ua.get(), cid, kOffer), kUaOk);
    std::string ack = peer.ReceiveStarting("ACK");
    ASSERT_FALSE(ack.empty());
    EXPECT_EQ(SipTestPeer::Header(ack, "CSeq"), "20 ACK");
    EXPECT_EQ(SipTestPeer::Body(ack), kOffer);
    EXPECT_NE(SipTestPeer::Header(ack, "To").find("tag=t2"), std::string::npos);
    peer.Reply(ok);
    std::string again = peer.ReceiveStarting("ACK");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(SipTestPeer::Header(again, "CSeq"), "20 ACK");

    ASSERT_EQ(UaCallTerminate(ua.get(), cid), kUaOk);
    std::string bye = peer.ReceiveStarting("BYE");
    ASSERT_FALSE(bye.empty());
    EXPECT_EQ(SipTestPeer::Header(bye, "CSeq"), "21 BYE");
    // The request line must start with "BYE " followed by the peer's URI, which is the Contact
    // from the 200 rather than the original To address.
    EXPECT_EQ(bye.compare(0, 4 + peer.Uri().size(), "BYE " + peer.Uri()), 0);
    peer.Reply(SipTestPeer::Answer(bye, 200, "OK"));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallReleased, &e));
}

// The 407 is ACKed by the transaction layer at once, and the application sees it as a request
// failure. UaCallRetryAuth sends the INVITE again in the same call with CSeq 21 and a
// Proxy-Authorization header for the challenge's realm.
TEST_F(UaAndPeer, ChallengedInviteIsResentWithProxyAuthorization)
{
    UaAddCredentials(ua.get(), {"10001", "", "pw", "op"});
    int cid = Invite();
    std::string invite = peer.ReceiveStarting("INVITE");
    peer.Reply(SipTestPeer::Answer(invite, 407, "Proxy Authentication Required", "p",
                                   "Proxy-Authenticate: Digest realm=\"op\", nonce=\"xyz\"\r\n"));
    EXPECT_FALSE(peer.ReceiveStarting("ACK").empty());
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallRequestFailure, &e));
    EXPECT_EQ(e.status, 407);
    ASSERT_EQ(UaCallRetryAuth(ua.get(), cid), kUaOk);
    std::string second = peer.ReceiveStarting("INVITE");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(SipTestPeer::Header(second, "CSeq"), "21 INVITE");
    EXPECT_EQ(SipTestPeer::Header(second, "Call-ID"), SipTestPeer::Header(invite, "Call-ID"));
    EXPECT_NE(SipTestPeer::Header(second, "Proxy-Authorization").find("realm=\"op\""), std::string::npos);
    peer.Reply(SipTestPeer::Answer(second, 404, "Not Found", "p2"));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallRequestFailure, &e));
    EXPECT_EQ(e.status, 404);
}

// A challenge the UA answers by itself: the request with credentials leaves
// first and the ACK of the 407 right after it; the record of sent messages
// follows the order on the wire.
TEST(UaAutoAuth, AnsweredInviteLeavesBeforeTheAckOfTheChallenge)
{
    // Records each sent message's method and CSeq number in send order. Messages without a CSeq
    // number are skipped.
    struct Recorder : UaMessageHooks {
        std::vector<std::string> sent;  // method and CSeq number of each
        void OnSent(const osip_message* m, const std::string&, int) override
        {
            if (m->sip_method && m->cseq && m->cseq->number)
                sent.push_back(std::string(m->sip_method) + " " + m->cseq->number);
        }
    } hooks;
    SipTestPeer peer;
    UaOptions o;
    // With autoAuthLimit set to 1, the UA answers one challenge by itself, so no
    // CallRequestFailure for the 407 reaches the test.
    o.autoAuthLimit = 1;
    o.hooks = &hooks;
    UaPtr ua = MakeUa(o);
    UaAddCredentials(ua.get(), {"10001", "", "pw", "op"});
    UaInviteParams p;
    p.to = "sip:20002@127.0.0.1:" + std::to_string(peer.Port());
    p.from = "sip:10001@127.0.0.1";
    p.sdp = kOffer;
    ASSERT_GT(UaCallInvite(ua.get(), p), 0);
    std::string invite = peer.ReceiveStarting("INVITE");
    ASSERT_FALSE(invite.empty());
    peer.Reply(SipTestPeer::Answer(invite, 407, "Proxy Authentication Required", "p",
                                   "Proxy-Authenticate: Digest realm=\"op\", nonce=\"xyz\"\r\n"));
    // These two plain Receive calls read datagrams in arrival order. The INVITE carrying the
    // credentials must come first, and the ACK of the 407 right after it.
    std::string second = peer.Receive();
    std::string ack = peer.Receive();
    ASSERT_EQ(second.rfind("INVITE ", 0), 0u) << second;
    EXPECT_EQ(SipTestPeer::Header(second, "CSeq"), "21 INVITE");
    EXPECT_NE(SipTestPeer::Header(second, "Proxy-Authorization").find("nonce=\"xyz\""), std::string::npos);
    ASSERT_EQ(ack.rfind("ACK ", 0), 0u) << ack;
    EXPECT_EQ(SipTestPeer::Header(ack, "CSeq"), "20 ACK");
    EXPECT_EQ(SipTestPeer::Header(ack, "Via"), SipTestPeer::Header(invite, "Via"));
    peer.Reply(SipTestPeer::Answer(second, 404, "Not Found", "p2"));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallRequestFailure, &e));
    EXPECT_EQ(e.status, 404);
    ua.reset();  // the hooks are read on the UA's thread until it stops
    // ACK 21 is the transaction layer's ACK of the 404 that answers the second INVITE.
    std::vector<std::string> expected = {"INVITE 20", "INVITE 21", "ACK 20", "ACK 21"};
    EXPECT_EQ(hooks.sent, expected);
}

// The ACK of a failure answer is built by the transaction layer, not by the
// dialog code: it must still carry what every request of ours carries, and a
// repeated failure answer (our ACK was lost) gets the same ACK again, also
// once the transaction has finished and only waits out its timer.
TEST(UaFailureAck, CarriesMaxForwardsAndUserAgentAndIsRepeatedWithTheAnswer)
{
    SipTestPeer peer;
    UaOptions o;
    o.userAgent = "Tarvo test";
    UaPtr ua = MakeUa(o);
    UaInviteParams p;
    p.to = "sip:20002@127.0.0.1:" + std::to_string(peer.Port());
    p.from = "sip:10001@127.0.0.1";
    p.sdp = kOffer;
    UaCallInvite(ua.get(), p);
    std::string invite = peer.ReceiveStarting("INVITE");
    ASSERT_FALSE(invite.empty());
    // The busy answer is kept as a string so the same bytes can be sent again below.
    std::string busy = SipTestPeer::Answer(invite, 486, "Busy Here", "b1");
    peer.Reply(busy);
    std::string ack = peer.ReceiveStarting("ACK");
    ASSERT_FALSE(ack.empty());
    EXPECT_EQ(SipTestPeer::Header(ack, "Max-Forwards"), "70");
    EXPECT_EQ(SipTestPeer::Header(ack, "User-Agent"), "Tarvo test");
    EXPECT_EQ(SipTestPeer::Header(ack, "Via"), SipTestPeer::Header(invite, "Via"));
    EXPECT_EQ(SipTestPeer::Header(ack, "CSeq"), "20 ACK");
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallRequestFailure, &e));
    EXPECT_EQ(e.status, 486);
    // Each repeat of the 486 must produce an ACK identical byte for byte to the first. This holds
    // for both repeats, including the later one, when the transaction may already be waiting out
    // its timer.
    for (int repeat = 0; repeat < 2; ++repeat) {
        peer.Reply(busy);
        EXPECT_EQ(peer.ReceiveStarting("ACK"), ack) << "repeat " << repeat;
    }
    // Answered once: the repeats reach the owner no more.
    EXPECT_FALSE(WaitFor(ua.get(), UaEventType::CallRequestFailure, &e, 300));
}

TEST_F(UaAndPeer, IncomingInviteAnswered183ThenCancelledGets200And487)
{
    // The INVITE is written by hand, with rport in its Via. Content-Length uses sizeof kOffer - 1
    // so the array's terminating NUL is not counted.
    std::string invite = "INVITE sip:10001@127.0.0.1:" + std::to_string(UaPort()) + " SIP/2.0\r\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.Port()) + ";branch=z9hG4bKin1;rport\r\n"
                         "From: <sip:30003@127.0.0.1>;tag=f1\r\nTo: <sip:10001@127.0.0.1>\r\n"
                         "Call-ID: in1@127.0.0.1\r\nCSeq: 1 INVITE\r\nContact: <" + peer.Uri() + ">\r\n"
                         "Max-Forwards: 70\r\nContent-Type: application/sdp\r\nContent-Length: " +
                         std::to_string(sizeof kOffer - 1) + "\r\n\r\n" + kOffer;
    peer.SendTo(invite, UaPort());
    std::string r101 = peer.ReceiveStarting("SIP/2.0 101");
    ASSERT_FALSE(r101.empty());
    std::string to = SipTestPeer::Header(r101, "To");
    ASSERT_NE(to.find("tag="), std::string::npos);
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallInvite, &e));
    std::string host;
    int port = 0;
    // The event reports the address the INVITE came from. The port must be the peer's own socket
    // port.
    ASSERT_TRUE(UaEventViaReceived(e, &host, &port));
    EXPECT_EQ(port, peer.Port());
    ASSERT_EQ(UaCallAnswer(ua.get(), e.cid, 183, kAnswer), kUaOk);
    std::string r183 = peer.ReceiveStarting("SIP/2.0 183");
    ASSERT_FALSE(r183.empty());
    EXPECT_EQ(SipTestPeer::Header(r183, "To"), to);  // one dialog: the same tag
    EXPECT_EQ(SipTestPeer::Body(r183), kAnswer);

    // The CANCEL reuses the INVITE's branch z9hG4bKin1, its Call-ID and its CSeq number 1, so it
    // matches the pending INVITE transaction.
    std::string cancel = "CANCEL sip:10001@127.0.0.1:" + std::to_string(UaPort()) + " SIP/2.0\r\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.Port()) + ";branch=z9hG4bKin1;rport\r\n"
                         "From: <sip:30003@127.0.0.1>;tag=f1\r\nTo: <sip:10001@127.0.0.1>\r\n"
                         "Call-ID: in1@127.0.0.1\r\nCSeq: 1 CANCEL\r\nMax-Forwards: 70\r\n"
                         "Reason: Q.850;cause=16;text=\"Normal\"\r\nContent-Length: 0\r\n\r\n";
    peer.SendTo(cancel, UaPort());
    std::string got200 = peer.Receive();
    std::string got487 = peer.Receive();
    // The 200 to the CANCEL and the 487 to the INVITE may arrive in either order. The one that
    // contains "CANCEL" is taken as the 200.
    if (got200.find("CANCEL") == std::string::npos)
        std::swap(got200, got487);
    EXPECT_EQ(got200.compare(0, 14, "SIP/2.0 200 OK"), 0);
    EXPECT_EQ(SipTestPeer::Header(got200, "CSeq"), "1 CANCEL");
    EXPECT_EQ(got487.compare(0, 11, "SIP/2.0 487"), 0);
    EXPECT_EQ(SipTestPeer::Header(got487, "CSeq"), "1 INVITE");
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallCancelled, &e));
    EXPECT_EQ(UaEventHeader(e, "reason"), "Q.850;cause=16;text=\"Normal\"");

    // A second INVITE, answered busy by its owner.
    std::string second = invite;
    // A new Call-ID and a new branch make this a second call rather than a retransmission of the
    // cancelled INVITE. The lengths are 4 for "in1@" and 10 for "z9hG4bKin1".
    second.replace(second.find("in1@"), 4, "in2@");
    second.replace(second.find("z9hG4bKin1"), 10, "z9hG4bKin2");
    peer.SendTo(second, UaPort());
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallInvite, &e));
    ASSERT_EQ(UaCallAnswer(ua.get(), e.cid, 486, ""), kUaOk);
    EXPECT_FALSE(peer.ReceiveStarting("SIP/2.0 486").empty());
}

// The BYE arrives while the call is still unanswered. Its To carries the tag from the UA's 101, so
// it matches that dialog. The UA answers 200 and passes the Reason header on in the CallClosed
// event.
TEST_F(UaAndPeer, ByeKeepsItsReasonHeader)
{
    std::string base = "sip:10001@127.0.0.1:" + std::to_string(UaPort());
    std::string via = "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.Port());
    std::string invite = "INVITE " + base + " SIP/2.0\r\n" + via + ";branch=z9hG4bKb1\r\n"
                         "From: <sip:30003@127.0.0.1>;tag=f9\r\nTo: <sip:10001@127.0.0.1>\r\n"
                         "Call-ID: b1@127.0.0.1\r\nCSeq: 1 INVITE\r\nContact: <" + peer.Uri() + ">\r\n"
                         "Content-Length: 0\r\n\r\n";
    peer.SendTo(invite, UaPort());
    std::string r101 = peer.ReceiveStarting("SIP/2.0 101");
    std::string to = SipTestPeer::Header(r101, "To");
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallInvite, &e));
    std::string bye = "BYE " + base + " SIP/2.0\r\n" + via + ";branch=z9hG4bKb2\r\n"
                      "From: <sip:30003@127.0.0.1>;tag=f9\r\nTo: " + to + "\r\n"
                      "Call-ID: b1@127.0.0.1\r\nCSeq: 2 BYE\r\nReason: SIP;cause=550;text=\"No balance\"\r\n"
                      "Content-Length: 0\r\n\r\n";
    peer.SendTo(bye, UaPort());
    EXPECT_FALSE(peer.ReceiveStarting("SIP/2.0 200").empty());
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallClosed, &e));
    EXPECT_EQ(UaEventHeader(e, "reason"), "SIP;cause=550;text=\"No balance\"");
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallReleased, &e));
}

// The far end changes the call: the UA's 200 to the re-INVITE is repeated until the ACK.
TEST_F(UaAndPeer, ReinviteIsAnsweredAndItsOkRepeatedUntilTheAck)
{
    int cid = Invite();
    std::string invite = peer.ReceiveStarting("INVITE");
    peer.Reply(SipTestPeer::Answer(invite, 200, "OK", "t3", "Contact: <" + peer.Uri() + ">\r\n", kAnswer));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallAnswered, &e));
    ASSERT_EQ(UaCallAck(ua.get(), cid, ""), kUaOk);
    std::string ack = peer.ReceiveStarting("ACK");
    ASSERT_FALSE(ack.empty());

    // The far end's dialog headers are the ACK's own, swapped. Its From is our To, which carries
    // tag t3, and its To is our From.
    std::string dialog = "From: " + SipTestPeer::Header(ack, "To") + "\r\nTo: " + SipTestPeer::Header(ack, "From") +
                         "\r\nCall-ID: " + SipTestPeer::Header(ack, "Call-ID") + "\r\n";
    std::string target = "sip:10001@127.0.0.1:" + std::to_string(UaPort());
    std::string via = "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.Port());
    // CSeq 2 counts the far end's own requests, apart from the UA's 20 and 21.
    std::string reinvite = "INVITE " + target + " SIP/2.0\r\n" + via + ";branch=z9hG4bKre1\r\n" + dialog +
                           "CSeq: 2 INVITE\r\nContact: <" + peer.Uri() + ">\r\nContent-Type: application/sdp\r\n"
                           "Content-Length: " + std::to_string(sizeof kOffer - 1) + "\r\n\r\n" + kOffer;
    peer.SendTo(reinvite, UaPort());
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallReinvite, &e));
    EXPECT_EQ(e.cid, cid);
    EXPECT_EQ(e.body, kOffer);
    ASSERT_EQ(UaCallAnswer(ua.get(), cid, 200, kAnswer), kUaOk);
    std::string ok1 = peer.ReceiveStarting("SIP/2.0 200");
    ASSERT_FALSE(ok1.empty());
    EXPECT_EQ(SipTestPeer::Header(ok1, "CSeq"), "2 INVITE");
    EXPECT_EQ(SipTestPeer::Body(ok1), kAnswer);
    // The UA's 200 is sent again within 2 s because no ACK has arrived yet.
    std::string ok2 = peer.ReceiveStarting("SIP/2.0 200", 2000);
    ASSERT_FALSE(ok2.empty());  // repeated: no ACK yet
    // The ACK of a 2xx gets a branch of its own, z9hG4bKre2, and is matched by the dialog headers
    // and CSeq 2.
    std::string ack2 = "ACK " + target + " SIP/2.0\r\n" + via + ";branch=z9hG4bKre2\r\n" + dialog +
                       "CSeq: 2 ACK\r\nContent-Length: 0\r\n\r\n";
    peer.SendTo(ack2, UaPort());
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallAck, &e));
    EXPECT_EQ(e.cid, cid);
    // Quiet after the ACK (one repeat may already have been on its way).
    peer.ReceiveStarting("SIP/2.0 200", 300);
    // After the ACK, 1.5 s must pass with no further 200.
    EXPECT_TRUE(peer.ReceiveStarting("SIP/2.0 200", 1500).empty());
}

TEST_F(UaAndPeer, RouteSendsTheInviteThroughTheProxyAndByeFollowsRecordRoute)
{
    UaInviteParams p;
    p.to = "sip:20002@127.0.0.2:5999";  // never reached: the proxy is the next hop
    p.from = "sip:10001@127.0.0.1";
    p.route = peer.Uri();
    int cid = UaCallInvite(ua.get(), p);
    std::string invite = peer.ReceiveStarting("INVITE");
    ASSERT_FALSE(invite.empty());
    // The 32 characters include the space after the URI, so the URI must end exactly there.
    EXPECT_EQ(invite.compare(0, 32, "INVITE sip:20002@127.0.0.2:5999 "), 0);
    EXPECT_NE(SipTestPeer::Header(invite, "Route").find(peer.Uri()), std::string::npos);
    std::string rr = "Record-Route: <" + peer.Uri() + ";lr>\r\nContact: <sip:20002@127.0.0.2:5999>\r\n";
    peer.Reply(SipTestPeer::Answer(invite, 200, "OK", "t4", rr, kAnswer));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallAnswered, &e));
    ASSERT_EQ(UaCallAck(ua.get(), cid, ""), kUaOk);
    // The ACK's request URI is the Contact from the 200, yet it still reaches the peer through the
    // route.
    EXPECT_EQ(peer.ReceiveStarting("ACK").compare(0, 29, "ACK sip:20002@127.0.0.2:5999 "), 0);
    ASSERT_EQ(UaCallTerminate(ua.get(), cid), kUaOk);
    std::string bye = peer.ReceiveStarting("BYE");
    ASSERT_FALSE(bye.empty());
    EXPECT_NE(SipTestPeer::Header(bye, "Route").find(peer.Uri()), std::string::npos);
}

// Several threads use one UA at once while another answers: every call ends
// released, and the thread sanitizer sees the lock at work.
TEST_F(TwoUas, CallsFromSeveralThreadsAtOnce)
{
    // 4 threads of 5 calls each make 20 INVITEs from A. The callee thread answers every INVITE it
    // sees with 486.
    constexpr int kThreads = 4, kCallsEach = 5;
    std::atomic<bool> stop{false};
    std::jthread callee([&] {
        UaEvent e;
        while (!stop)
            if (UaEventWait(b.get(), 20, &e) && e.type == UaEventType::CallInvite)
                UaCallAnswer(b.get(), e.cid, 486, "");
    });
    std::vector<std::jthread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < kCallsEach; ++i)
                EXPECT_GT(Invite(), 0);
        });
    // Clearing the vector destroys each jthread, which joins it. All 20 invites have therefore
    // been sent before the counting starts.
    callers.clear();
    int released = 0;
    UaEvent e;
    // Waits up to 10 s in 50 ms steps until 20 CallReleased events are counted. Events of other
    // types are read and dropped.
    for (int waited = 0; released < kThreads * kCallsEach && waited < 10000; waited += 50)
        if (UaEventWait(a.get(), 50, &e) && e.type == UaEventType::CallReleased)
            ++released;
    stop = true;
    EXPECT_EQ(released, kThreads * kCallsEach);
}

} // namespace
