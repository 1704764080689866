/*
 * Drives SipSignalling against either a scripted SIP peer or a second UA, and checks which
 * call-control handlers fire, in what order and with which mapped values. Recorder implements each
 * SignallingHandlers callback by appending a name to its calls list and keeping the last status,
 * reason, kind and text. Nothing happens unless a test pumps: PumpUntil calls ProcessEvents until
 * the recorder has seen a given name. Recorder's sig pointer must be set after the SipSignalling
 * is built, because CallReceived answers incoming calls through it.
 */
#include "SipTestPeer.h"
#include "UaTestSupport.h"

#include "src/sip/SipOfferAnswer.h"
#include "src/sip/SipSignalling.h"
#include "tests/TimeScale.h"

#include <set>
#include <strings.h>
#include <unistd.h>

namespace {

// Returns true for any codec name; every local codec list in these tests is built with it.
struct AllCodecs : CodecSupport {
    bool IsCodecSupported(const std::string&) const override { return true; }
};

// Records what reaches call control; answers incoming calls as call control does (183 with SDP).
struct Recorder : SignallingHandlers {
    // Must point at the owning SipSignalling before any event is pumped, since CallReceived
    // dereferences it to run offer/answer and reply.
    SipSignalling* sig = nullptr;
    std::vector<std::string> calls;  // handler names in order
    // lastReason starts at -1 so a row can tell that no failure was recorded; lastStatus is
    // written by both CallTerminated and CallFailure, so it holds whichever came last.
    int lastStatus = 0, lastReason = -1;
    SipErrorKind lastKind = SipErrorKind::Other;
    std::string lastText;
    SipOp* lastOp = nullptr;
    // When false, CallReceived only records the op and leaves the incoming call unanswered.
    bool answerEarly = true;

    void CallReceived(SipOp* op) override
    {
        calls.push_back("received");
        lastOp = op;
        if (answerEarly) {
            op->local = SipLocalDescription("127.0.0.1", 15004, SipBuildCodecList(false, AllCodecs()));
            sig->RunOfferAnswer(op);
            // Only a result with no usable audio is declined for media reasons; the two-sided test
            // expects this to reach the caller as 415. Without a result the call still rings.
            if (op->haveResult && !SipHasUsableAudio(op->result))
                sig->CallDecline(op, SipDeclineReason::Media);
            else
                sig->CallNotifyRinging(op, true);
        }
    }
    void CallRinging(SipOp* op) override
    {
        calls.push_back("ringing");
        lastOp = op;
    }
    void CallAccepted(SipOp*) override { calls.push_back("accepted"); }
    void CallAck(SipOp*) override { calls.push_back("ack"); }
    void CallTerminated(SipOp*, const std::string&, int status) override
    {
        calls.push_back("terminated");
        lastStatus = status;
    }
    void CallFailure(SipOp*, SipErrorKind kind, int reason, const std::string& text, int status) override
    {
        calls.push_back("failure");
        lastKind = kind;
        lastReason = reason;
        lastText = text;
        lastStatus = status;
    }
    void CallReleased(SipOp*) override { calls.push_back("released"); }
    void AuthRequested(SipOp*, const std::string& realm, const std::string&) override
    {
        calls.push_back("auth:" + realm);
    }
    void AuthSuccess(SipOp*, const std::string&, const std::string&) override { calls.push_back("auth-ok"); }
    void RegisterSuccess(SipOp*, bool registered) override { calls.push_back(registered ? "registered" : "cleared"); }
    void RegisterFailure(SipOp*, SipErrorKind kind, int, const std::string& text, int status) override
    {
        calls.push_back("reg-failure");
        lastKind = kind;
        lastText = text;
        lastStatus = status;
    }

    // Linear search; true if the name appears anywhere in calls, whatever its position or count.
    bool Saw(const std::string& what) const
    {
        for (const auto& c : calls)
            if (c == what)
                return true;
        return false;
    }
};

// Pumps until `what` was handled; false after about 5 s.
bool PumpUntil(SipSignalling& sig, Recorder& rec, const std::string& what)
{
    // 500 rounds with a 10 ms sleep each give about 5 s, multiplied by the test time scale for
    // slower runs.
    for (int i = 0; i < 500 * tarvo_test::TimeScale(); ++i) {
        sig.ProcessEvents();
        if (rec.Saw(what))
            return true;
        usleep(10000);
    }
    return false;
}

// Members are built in declaration order: peer, ua, rec, then sig from the ua and recorder
// pointers. The constructor body then hands sig back to rec.
struct SignallingWithPeer : ::testing::Test {
    SipTestPeer peer;
    UaPtr ua = MakeUa();
    Recorder rec;
    SipSignalling sig{ua.get(), &rec};
    SignallingWithPeer() { rec.sig = &sig; }

    SipOp* StartCall()
    {
        SipOp* op = sig.NewOp();
        op->local = SipLocalDescription("127.0.0.1", 15004, SipBuildCodecList(false, AllCodecs()));
        EXPECT_EQ(sig.Call(op, "sip:10001@127.0.0.1", "sip:20002@127.0.0.1:" + std::to_string(peer.Port())), kUaOk);
        return op;
    }
};

// Each row answers one INVITE with a final failure. Call control must see exactly failure then
// released, with the row's reason code and passed-on status. The passed-on status can differ from
// the wire status: 503 goes on as 530, and 403 with a balance Reason text goes on as 402.
TEST_F(SignallingWithPeer, EveryFailureRowReachesCallControlMapped)
{
    struct Row {
        int status;
        const char* phrase;
        const char* reasonHeader;
        int reason;
        int passedOn;
    };
    const Row rows[] = {
        {403, "Forbidden", "SIP;text=\"balance is not enough\"", kSipReasonNoBalance, 402},
        {403, "Forbidden", "", kSipReasonForbidden, 403},
        {403, "Denied", "", kSipReasonProxyAuthFailed, 403},
        {404, "Not Found", "", kSipReasonNotFound, 404},
        {415, "Unsupported Media Type", "", kSipReasonMedia, 415},
        {480, "Temporarily Unavailable", "", kSipReasonTemporarilyUnavailable, 480},
        {486, "Busy Here", "", kSipReasonBusy, 486},
        {487, "User Invalid", "", kSipReasonAccountExpired, 503},
        {488, "User Freeze", "", kSipReasonAccountFrozen, 502},
        {503, "Service Unavailable", "", kSipReasonServerUnreachable, 530},
        {600, "Busy Everywhere", "", kSipReasonDoNotDisturb, 600},
        {603, "Decline", "", kSipReasonDeclined, 603},
    };
    // All rows share one fixture, so calls is cleared for each row. The ACK check at the end shows
    // the failure response was acknowledged before the next INVITE is sent.
    for (const auto& r : rows) {
        rec.calls.clear();
        StartCall();
        std::string invite = peer.ReceiveStarting("INVITE");
        ASSERT_FALSE(invite.empty()) << r.status;
        // An empty reasonHeader means no Reason line is sent at all, not an empty header.
        std::string extra = *r.reasonHeader ? std::string("Reason: ") + r.reasonHeader + "\r\n" : "";
        peer.Reply(SipTestPeer::Answer(invite, r.status, r.phrase, "x", extra));
        ASSERT_TRUE(PumpUntil(sig, rec, "released")) << r.status;
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"failure", "released"})) << r.status;
        EXPECT_EQ(rec.lastKind, SipErrorKind::Failure) << r.status;
        EXPECT_EQ(rec.lastReason, r.reason) << r.status << " " << r.phrase;
        EXPECT_EQ(rec.lastStatus, r.passedOn) << r.status << " " << r.phrase;
        ASSERT_FALSE(peer.ReceiveStarting("ACK").empty());
    }
}

TEST_F(SignallingWithPeer, RingingWithSdpThenAnsweredThenByeWithCause)
{
    SipOp* op = StartCall();
    std::string invite = peer.ReceiveStarting("INVITE");
    std::string allow;
    // Allow may be split over several header lines. Indexing by i until an empty result joins them
    // into one comma list for a single comparison.
    for (int i = 0; !SipTestPeer::Header(invite, "Allow", i).empty(); ++i)
        allow += (i ? ", " : "") + SipTestPeer::Header(invite, "Allow", i);
    EXPECT_EQ(allow, "INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, MESSAGE, SUBSCRIBE, INFO");
    EXPECT_EQ(SipTestPeer::Header(invite, "Subject"), "Phone call");
    // The offer lists payloads 106 107 18 101 in this order. The answer SDP below keeps only 18
    // and 101.
    EXPECT_NE(SipTestPeer::Body(invite).find("m=audio 15004 RTP/AVP 106 107 18 101"), std::string::npos);
    std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.9\r\ns=-\r\nc=IN IP4 127.0.0.9\r\nt=0 0\r\n"
                      "m=audio 7078 RTP/AVP 18 101\r\na=rtpmap:101 telephone-event/8000\r\n";
    // Contact gives the dialog a remote target for the ACK and later in-dialog requests.
    std::string contact = "Contact: <" + peer.Uri() + ">\r\n";
    peer.Reply(SipTestPeer::Answer(invite, 100, "Trying"));
    peer.Reply(SipTestPeer::Answer(invite, 183, "Session Progress", "y", contact, sdp));
    ASSERT_TRUE(PumpUntil(sig, rec, "ringing"));
    ASSERT_TRUE(op->haveResult);
    EXPECT_TRUE(SipHasUsableAudio(op->result));
    EXPECT_EQ(op->result.streams[0].port, 7078);
    EXPECT_EQ(op->result.streams[0].address, "127.0.0.9");
    peer.Reply(SipTestPeer::Answer(invite, 200, "OK", "y", contact, sdp));
    ASSERT_TRUE(PumpUntil(sig, rec, "accepted"));
    std::string ack = peer.ReceiveStarting("ACK");
    ASSERT_FALSE(ack.empty());
    EXPECT_TRUE(SipTestPeer::Body(ack).empty());  // the offer was ours: no SDP in the ACK

    // Built by hand as an in-dialog request: From and To are swapped from the ACK and the Call-ID
    // is reused. The Reason cause 551 must reach CallTerminated as the status.
    std::string bye = "BYE " + std::string("sip:10001@127.0.0.1:") + std::to_string(UaLocalPort(ua.get())) +
                      " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.Port()) + ";branch=z9hG4bKbye\r\n"
                      "From: " + SipTestPeer::Header(ack, "To") + "\r\nTo: " + SipTestPeer::Header(ack, "From") +
                      "\r\nCall-ID: " + SipTestPeer::Header(ack, "Call-ID") + "\r\nCSeq: 5 BYE\r\n"
                      "Reason: SIP;cause=551;text=\"Rtp timeout\"\r\nContent-Length: 0\r\n\r\n";
    peer.SendTo(bye, UaLocalPort(ua.get()));
    ASSERT_TRUE(PumpUntil(sig, rec, "released"));
    EXPECT_EQ(rec.lastStatus, 551);
    // A remote BYE is a normal termination, so no failure is reported.
    EXPECT_FALSE(rec.Saw("failure"));
}

// A 401 challenge reaches call control as AuthRequested with realm zz, and Authenticate resends
// with an Authorization header. Unregister sends Expires: 0, and a later 403 reaches call control
// as reg-failure.
TEST_F(SignallingWithPeer, ChallengedRegistrationAsksCallControlAndSucceedsWithItsCredentials)
{
    SipOp* op = sig.NewOp();
    ASSERT_EQ(sig.Register(op, peer.Uri(), "sip:10001@127.0.0.1", 3600), kUaOk);
    std::string reg = peer.ReceiveStarting("REGISTER");
    peer.Reply(SipTestPeer::Answer(reg, 401, "Unauthorized", "", "WWW-Authenticate: Digest realm=\"zz\", nonce=\"q\"\r\n"));
    ASSERT_TRUE(PumpUntil(sig, rec, "auth:zz"));
    EXPECT_EQ(op->authUser, "10001");
    ASSERT_EQ(sig.Authenticate(op, {"10001", "10001@127.0.0.1", "pw", "zz"}), kUaOk);
    reg = peer.ReceiveStarting("REGISTER");
    EXPECT_FALSE(SipTestPeer::Header(reg, "Authorization").empty());
    peer.Reply(SipTestPeer::Answer(reg, 200, "OK", "s"));
    ASSERT_TRUE(PumpUntil(sig, rec, "registered"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"auth:zz", "auth-ok", "registered"}));
    ASSERT_EQ(sig.Unregister(op), kUaOk);
    reg = peer.ReceiveStarting("REGISTER");
    EXPECT_EQ(SipTestPeer::Header(reg, "Expires"), "0");
    peer.Reply(SipTestPeer::Answer(reg, 200, "OK", "s"));
    ASSERT_TRUE(PumpUntil(sig, rec, "cleared"));
    // Cleared so the 403 phase is judged only on its own events; the same op is reused after
    // unregistration.
    rec.calls.clear();
    ASSERT_EQ(sig.Register(op, peer.Uri(), "sip:10001@127.0.0.1", 3600), kUaOk);
    reg = peer.ReceiveStarting("REGISTER");
    peer.Reply(SipTestPeer::Answer(reg, 403, "Forbidden"));
    ASSERT_TRUE(PumpUntil(sig, rec, "reg-failure"));
    EXPECT_EQ(rec.lastStatus, 403);
}

// The registrar asks for a longer period: the UA follows it three times in a
// row; the fourth 423 is the registration failing, told as any other refusal.
TEST_F(SignallingWithPeer, AFourthIntervalTooBriefInARowFailsTheRegistration)
{
    // Min-Expires doubles on each reply (7200, 14400, 28800, 57600). After the fourth 423 no
    // further REGISTER may follow.
    SipOp* op = sig.NewOp();
    ASSERT_EQ(sig.Register(op, peer.Uri(), "sip:10001@127.0.0.1", 3600), kUaOk);
    // The loop never calls ProcessEvents, so each retried REGISTER comes from the UA itself and
    // not from call control.
    for (int i = 0; i < 4; ++i) {
        std::string reg = peer.ReceiveStarting("REGISTER");
        ASSERT_FALSE(reg.empty()) << "REGISTER " << i + 1;
        peer.Reply(SipTestPeer::Answer(reg, 423, "Interval Too Brief", "",
                                       "Min-Expires: " + std::to_string(7200 << i) + "\r\n"));
    }
    ASSERT_TRUE(PumpUntil(sig, rec, "reg-failure"));
    EXPECT_EQ(rec.calls, std::vector<std::string>{"reg-failure"});
    EXPECT_EQ(rec.lastStatus, 423);
    EXPECT_EQ(rec.lastText, "Interval Too Brief");
    // The kind is Other here, unlike the Failure kind the call failure rows expect.
    EXPECT_EQ(rec.lastKind, SipErrorKind::Other);
    EXPECT_EQ(peer.ReceiveStarting("REGISTER", 300), "") << "no fifth REGISTER";
}

// Two layers over two UAs: an incoming call is answered 183 with SDP, the
// caller cancels; an offer of PCMU alone is declined with 415.
TEST(SipSignallingTwoSides, IncomingCallEarlyMediaCancelAndUnusableOffer)
{
    UaPtr a = MakeUa();
    UaPtr b = MakeUa();
    Recorder ra, rb;
    SipSignalling sa(a.get(), &ra), sb(b.get(), &rb);
    ra.sig = &sa;
    rb.sig = &sb;
    std::string bUri = "sip:20002@127.0.0.1:" + std::to_string(UaLocalPort(b.get()));

    SipOp* op = sa.NewOp();
    op->local = SipLocalDescription("127.0.0.1", 15010, SipBuildCodecList(false, AllCodecs()));
    ASSERT_EQ(sa.Call(op, "sip:10001@127.0.0.1", bUri), kUaOk);
    // Only sb is pumped here. b's Recorder answers from within CallReceived before a has handled
    // anything.
    ASSERT_TRUE(PumpUntil(sb, rb, "received"));
    ASSERT_TRUE(rb.lastOp->haveResult);
    EXPECT_TRUE(SipHasUsableAudio(rb.lastOp->result));
    // The caller's ringing with SDP: early media with our first codec.
    for (int i = 0; i < 500 * tarvo_test::TimeScale() && !ra.Saw("ringing") ; ++i) {
        sa.ProcessEvents();
        usleep(10000);
    }
    ASSERT_TRUE(ra.Saw("ringing"));
    // Keeps pumping after ringing until op's result holds usable audio, since seeing ringing alone
    // does not require the result to be ready yet.
    for (int i = 0; i < 500 * tarvo_test::TimeScale() && !(op->haveResult && SipHasUsableAudio(op->result)); ++i) {
        sa.ProcessEvents();
        usleep(10000);
    }
    ASSERT_TRUE(op->haveResult);
    EXPECT_EQ(op->result.streams[0].payloads[0].name, "SILK");
    ASSERT_EQ(sa.CallTerminate(op), kUaOk);
    ASSERT_TRUE(PumpUntil(sb, rb, "released"));
    EXPECT_TRUE(rb.Saw("terminated"));
    EXPECT_EQ(rb.lastStatus, -1);  // CANCEL without a Reason
    ASSERT_TRUE(PumpUntil(sa, ra, "released"));

    ra.calls.clear();
    rb.calls.clear();
    SipOp* pcmu = sa.NewOp();
    MediaDescription md;
    // A return of 0 from SdpRead is taken as success. This offer lists a single payload, so b's
    // Recorder declines it.
    ASSERT_EQ(SdpRead("v=0\r\nc=IN IP4 127.0.0.1\r\nm=audio 15012 RTP/AVP 0\r\n", &md), 0);
    pcmu->local = md;
    ASSERT_EQ(sa.Call(pcmu, "sip:10001@127.0.0.1", bUri), kUaOk);
    // Both sides are pumped in one loop: b must take the INVITE and decline it before a can see
    // the failure and release.
    for (int i = 0; i < 500 * tarvo_test::TimeScale() && !ra.Saw("released"); ++i) {
        sb.ProcessEvents();
        sa.ProcessEvents();
        usleep(10000);
    }
    ASSERT_TRUE(ra.Saw("released"));
    EXPECT_TRUE(rb.Saw("received"));
    // a sees b's media decline as 415 with kSipReasonMedia, the same pair as the 415 row of the
    // failure table.
    EXPECT_EQ(ra.lastStatus, 415);
    EXPECT_EQ(ra.lastReason, kSipReasonMedia);
}

} // namespace
