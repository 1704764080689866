// The phone from its facade down to the wire, against a scripted server on
// loopback: registration, calls, failures, hang-ups from both sides.
#include "PhoneTestSupport.h"

#include "src/sip/SipSdp.h"

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "tests/TempDir.h"
#include "tests/ThreadSleeps.h"
#include "tests/TimeScale.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

namespace {

using PhoneCall = PhoneFixture;

using tarvo_test::SleepsByThread;

// Registered and without a call, the phone's threads sleep until there is
// work: none of them wakes every few ms to find nothing to do. A dial after
// the rest still goes out at once.
TEST_F(PhoneCall, RegisteredPhoneSleepsAtRestAndWakesForADial)
{
    // At rest the user agent sleeps until its next timer: the registration's
    // refresh and the keep-alive are seconds away, a transaction that has
    // just finished ends once, and a lock met on the way (often under the
    // sanitizers) adds a sleep now and then. A loop that looks at its socket
    // every 100 ms sleeps 10 times a second, one that wakes every 10 ms 100.
    constexpr long kMostSleepsInASecond = 5;
    // The thread sanitizer's runtime has a thread of its own that wakes ten
    // times a second: under it, one thread may go over.
#if defined(__SANITIZE_THREAD__)
    constexpr int kRuntimeThreads = 1;
#else
    constexpr int kRuntimeThreads = 0;
#endif
    Register();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto before = SleepsByThread();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto after = SleepsByThread();
    int awake = 0;
    std::string which;
    for (const auto& [tid, count] : after) {
        auto it = before.find(tid);
        if (it != before.end() && tid != gettid() && count - it->second > kMostSleepsInASecond) {
            ++awake;
            which += " thread " + std::to_string(tid) + " woke " + std::to_string(count - it->second) + " times;";
        }
    }
    EXPECT_LE(awake, kRuntimeThreads) << "in 1 s:" << which;
    auto start = std::chrono::steady_clock::now();
    std::string invite = Dial("13800000001");
    EXPECT_FALSE(invite.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(Zuv_hangup_call(), 0);
}

TEST_F(PhoneCall, CallToNumberRingsAnswersAndHangsUpHere)
{
    Register();
    std::string invite = Dial("13800000001");
    ASSERT_FALSE(invite.empty());
    EXPECT_EQ(invite.substr(0, invite.find("\r\n")),
              "INVITE sip:013800000001@127.0.0.1:" + std::to_string(server.Port()) + " SIP/2.0");
    EXPECT_EQ(zqphone_state.load(), 3);
    EXPECT_NE(ContactOf(invite).find("@127.0.0.1:"), std::string::npos);

    // The port our SDP offers is the one the engine is told to bind.
    MediaDescription offer;
    ASSERT_EQ(SdpRead(SipTestPeer::Body(invite), &offer), 0);
    ASSERT_EQ(offer.streams.size(), 1u);
    EXPECT_EQ(offer.address, "127.0.0.1");
    int offeredPort = offer.streams[0].port;

    server.Reply(SipTestPeer::Answer(invite, 183, "Session Progress", "far", FarContact(), kFarSdp));
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_PROGRESS)) << UiRecorder::Get().Dump();
    engine->Emit(kMediaEventFirstRtp, 0, "first rtp");
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_RINGING)) << UiRecorder::Get().Dump();
    server.Reply(SipTestPeer::Answer(invite, 200, "OK", "far", FarContact(), kFarSdp));
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_ANSWERED)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 4);
    ASSERT_FALSE(server.ReceiveStarting("ACK").empty());

    auto starts = engine->Starts();
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().localRtpPort, offeredPort);
    EXPECT_EQ(starts.back().remoteIp, "127.0.0.1");
    EXPECT_EQ(starts.back().remoteRtpPort, 40000);
    EXPECT_EQ(starts.back().payloadType, 18);
    // Our G.729 offer says "annexb=no": silence goes out as ordinary frames.
    EXPECT_FALSE(starts.back().silenceScheme);
    EXPECT_TRUE(engine->Has("SetState 4"));

    // A quality report leaves the state alone.
    engine->Emit(kMediaEventQuality, 1, "quality good");
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_QUALITY_GOOD));
    EXPECT_EQ(zqphone_state.load(), 4);

    // A folder that cannot be written (here: not there at all) starts no
    // recording whose files would stay empty; a writable one records.
    tarvo_test::TempDir rec;
    auto recordings = [&] {
        int n = 0;
        for (auto& c : engine->Calls())
            n += c.rfind("StartRecord " + rec.Path() + "/", 0) == 0;
        return n;
    };
    EXPECT_EQ(zqphone_record_start((rec.Path() + "/gone").c_str()), 3);
    EXPECT_EQ(recordings(), 0);
    EXPECT_EQ(zqphone_record_start(rec.Path().c_str()), 0);
    auto calls = engine->Calls();
    bool recorded = false;
    for (auto& c : calls)
        recorded = recorded || c.rfind("StartRecord " + rec.Path() + "/1001-", 0) == 0;
    EXPECT_TRUE(recorded);

    EXPECT_EQ(Zuv_hangup_call(), 0);
    std::string bye = server.ReceiveStarting("BYE");
    ASSERT_FALSE(bye.empty());
    server.Reply(SipTestPeer::Answer(bye, 200, "OK"));
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_HANGUP_LOCAL)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 1);
    EXPECT_TRUE(engine->Has("StopAudio"));
}

// The engine must end up connected after the answer: its checks for one-way audio and
// RTP time-out only run in the connected state, and (re)starting the stream puts it back
// to "started". So the connected state has to follow the stream's restart, also when
// the far end answers on hold.
struct AnswerCase {
    const char* name;
    const char* direction;  // the a= line the far end's answer carries, or ""
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
class PhoneAnswer : public PhoneFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PhoneAnswer, EngineIsConnectedAfterTheStreamRestarts)
{
    Register();
    std::string invite = Dial("13800000001");
    ASSERT_FALSE(invite.empty());
    server.Reply(SipTestPeer::Answer(invite, 183, "Session Progress", "far", FarContact(), kFarSdp));
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_PROGRESS)) << UiRecorder::Get().Dump();
    std::string answer = std::string(kFarSdp) + GetParam().direction;
    server.Reply(SipTestPeer::Answer(invite, 200, "OK", "far", FarContact(), answer));
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_ANSWERED)) << UiRecorder::Get().Dump();
    ASSERT_FALSE(server.ReceiveStarting("ACK").empty());

    EXPECT_EQ(engine->GetState(), 4);
    auto calls = engine->Calls();
    auto lastStart = std::find(calls.rbegin(), calls.rend(), "StartAudio");
    auto lastConnected = std::find(calls.rbegin(), calls.rend(), "SetState 4");
    ASSERT_NE(lastStart, calls.rend());
    ASSERT_NE(lastConnected, calls.rend());
    // Reverse iterators: the nearer the end, the smaller the distance.
    EXPECT_LT(std::distance(calls.rbegin(), lastConnected), std::distance(calls.rbegin(), lastStart));
}

INSTANTIATE_TEST_SUITE_P(Answers, PhoneAnswer,
                         ::testing::Values(AnswerCase{"SendRecv", ""},
                                           AnswerCase{"FarEndHolds", "a=sendonly\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A far-end re-INVITE with a new description restarts the stream towards the far end's
// new port, and the engine is connected again afterwards, or its checks would stay off
// for the rest of the call.
TEST_F(PhoneCall, FarEndReinviteRestartsTheStreamConnected)
{
    Register();
    std::string invite = Dial("13800000004");
    ASSERT_FALSE(invite.empty());
    Answer(invite);
    std::string sdp = kFarSdp;
    sdp.replace(sdp.find("40000"), 5, "40002");
    std::string from = SipTestPeer::Header(invite, "To") + ";tag=far";
    std::string reinvite = "INVITE " + ContactOf(invite) + " SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(server.Port()) + ";branch=z9hG4bKre1\r\n"
                           "From: " + from + "\r\n"
                           "To: " + SipTestPeer::Header(invite, "From") + "\r\n"
                           "Call-ID: " + SipTestPeer::Header(invite, "Call-ID") + "\r\n"
                           "CSeq: 2 INVITE\r\nMax-Forwards: 70\r\n" + FarContact() +
                           "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                           "\r\n\r\n" + sdp;
    size_t startsBefore = engine->Starts().size();
    server.SendTo(reinvite, std::stoi(ContactOf(invite).substr(ContactOf(invite).rfind(':') + 1)));
    ASSERT_FALSE(server.ReceiveStarting("SIP/2.0 200").empty());
    // The 200 goes out before the stream restarts: wait for the restart to finish.
    for (int i = 0; i < 100 * tarvo_test::TimeScale() && (engine->Starts().size() == startsBefore || engine->GetState() != 4); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(engine->Starts().size(), startsBefore);
    EXPECT_EQ(engine->Starts().back().remoteIp, "127.0.0.1");
    EXPECT_EQ(engine->Starts().back().remoteRtpPort, 40002);
    EXPECT_EQ(engine->GetState(), 4);
    EXPECT_EQ(zqphone_state.load(), 4);
}

// Far-end hang-ups: the Reason of the BYE tells why; an RTP time-out ends the call here.
TEST_F(PhoneCall, FarEndHangupsGiveTheirReasons)
{
    Register();
    struct Row {
        std::string reason;  // Reason header line of the BYE, "" for none
        int code;
    } rows[] = {
        {"", PHONE_HANGUP_REMOTE},
        {"Reason: Q.850;cause=550;text=\"no balance\"\r\n", PHONE_HANGUP_NO_BALANCE},
        {"Reason: Q.850;cause=551;text=\"rtp\"\r\n", PHONE_HANGUP_RTP_TIMEOUT},
    };
    for (const Row& row : rows) {
        std::string invite = Dial("13800000002");
        ASSERT_FALSE(invite.empty());
        Answer(invite);
        server.SendTo(FarBye(invite, row.reason), std::stoi(ContactOf(invite).substr(ContactOf(invite).rfind(':') + 1)));
        ASSERT_TRUE(UiRecorder::Get().WaitCode(row.code)) << row.reason << UiRecorder::Get().Dump();
        EXPECT_FALSE(server.ReceiveStarting("SIP/2.0 200").empty());
        EXPECT_EQ(zqphone_state.load(), 1);
    }
    // No RTP from the far end: the phone ends the call itself.
    std::string invite = Dial("13800000003");
    Answer(invite);
    engine->Emit(kMediaEventRtpTimeout, 0, "rtp timeout");
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_HANGUP_RTP_TIMEOUT)) << UiRecorder::Get().Dump();
    EXPECT_FALSE(server.ReceiveStarting("BYE").empty());
}

// The operator's failure answers, each to its application code.
TEST_F(PhoneCall, FailureAnswersMapToApplicationCodes)
{
    Register();
    struct Row {
        int status;
        std::string phrase, reason;
        int code;
    } rows[] = {
        {403, "Forbidden", "", PHONE_CALL_AUTH_FAILED},
        {403, "Forbidden caller binding number", "", PHONE_CALL_BARRED},
        {403, "balance is not enough", "", PHONE_CALL_NO_BALANCE},
        {404, "Not Found", "", PHONE_CALL_NOT_FOUND},
        {480, "Temporarily Unavailable", "", PHONE_CALL_DECLINED},
        {486, "Busy Here", "", PHONE_CALL_BUSY},
        {487, "User Invalid", "", PHONE_CALL_ACCOUNT_EXPIRED},
        {488, "User Freeze", "", PHONE_CALL_ACCOUNT_FROZEN},
        {503, "Service Unavailable", "", PHONE_CALL_UNREACHABLE},
        {603, "Decline", "", PHONE_CALL_DECLINED},
        {402, "Payment Required", "", PHONE_CALL_NO_BALANCE},
        {408, "Request Timeout", "", PHONE_CALL_TIMEOUT},
    };
    for (const Row& row : rows) {
        std::string invite = Dial("13800000004");
        ASSERT_FALSE(invite.empty()) << row.status;
        server.Reply(SipTestPeer::Answer(invite, row.status, row.phrase, "far", row.reason));
        ASSERT_TRUE(UiRecorder::Get().WaitCode(row.code)) << row.status << " " << row.phrase << " "
                                                          << UiRecorder::Get().Dump();
        EXPECT_EQ(zqphone_state.load(), 1) << row.status;
        // Let the transaction's ACK arrive before the next call.
        server.ReceiveStarting("ACK", 1000);
    }
}

TEST_F(PhoneCall, BadNumbersNeverLeaveThePhone)
{
    Register();
    EXPECT_EQ(zqphone_call("12345"), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_BAD_NUMBER, 1000));
    EXPECT_EQ(zqphone_state.load(), 1);
    EXPECT_TRUE(server.ReceiveStarting("INVITE", 300).empty());
    // "8000" goes out as it is.
    std::string invite = Dial("8000");
    EXPECT_EQ(invite.substr(0, 13), "INVITE sip:80");
    EXPECT_NE(invite.find("INVITE sip:8000@"), std::string::npos);
    EXPECT_EQ(zqphone_call("13800000009"), 2);  // not idle
}

// Challenges that cannot be answered end as an authentication failure: the fourth 401
// of a server that keeps challenging, or the first one for a realm that is not the
// server's own (the account's password is never offered there).
TEST_F(PhoneCall, UnanswerableChallengesFailTheRegistration)
{
    struct Row {
        const char* realm;
        int registers;  // REGISTERs the server sees
    } rows[] = {{"127.0.0.1", 4}, {"elsewhere.test", 1}};
    gValue.mBest.Set(TBestServer{"127.0.0.1", server.Port()});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.realm);
        ASSERT_EQ(zqphone_register("127.0.0.1", "1001", "wrong", &UiRecorder::Callback), 0);
        EXPECT_EQ(ServeRegister(100, false, row.realm), row.registers);
        ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_REG_FORBIDDEN)) << UiRecorder::Get().Dump();
        EXPECT_EQ(zqphone_state.load(), 0);
    }
}

TEST_F(PhoneCall, ChallengedRegistrationSucceedsAndCallChallengesAreCapped)
{
    Register(2);
    std::string invite = Dial("13800000005");
    int invites = 0;
    while (!invite.empty() && invites < 10) {
        ++invites;
        server.Reply(SipTestPeer::Answer(invite, 407, "Proxy Authentication Required", "p",
                                         "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"x" +
                                             std::to_string(invites) + "\"\r\n"));
        invite = server.ReceiveStarting("INVITE", 1000);
    }
    EXPECT_EQ(invites, 4);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_AUTH_FAILED)) << UiRecorder::Get().Dump();
}

// A hang-up here of a call nothing has answered yet (the server is silent)
// ends it at once and says so: the screens are not left waiting.
TEST_F(PhoneCall, HangupOfAnUnansweredCallIsReported)
{
    Register();
    std::string invite = Dial("13800000007");
    ASSERT_FALSE(invite.empty());
    EXPECT_EQ(Zuv_hangup_call(), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_HANGUP_LOCAL)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 1);
}

// An INVITE from anyone rings with 183 and SDP but the microphone stays closed;
// a second one while it rings is busy; the caller's CANCEL ends it.
TEST_F(PhoneCall, IncomingCallRingsWithoutMediaUntilCancelled)
{
    Register();
    std::string target = "sip:1001@127.0.0.1:" + std::to_string(Zuv_sip_port());
    auto invite = [&](const std::string& callId, const std::string& branch) {
        return "INVITE " + target + " SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(server.Port()) + ";branch=" + branch + "\r\n"
               "From: <sip:02000@127.0.0.1>;tag=caller\r\nTo: <sip:1001@127.0.0.1>\r\n"
               "Call-ID: " + callId + "\r\nCSeq: 1 INVITE\r\nMax-Forwards: 70\r\n"
               "Contact: <sip:02000@127.0.0.1:" + std::to_string(server.Port()) + ">\r\n"
               "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sizeof kFarSdp - 1) + "\r\n\r\n" +
               kFarSdp;
    };
    server.SendTo(invite("in1", "z9hG4bKin1"), Zuv_sip_port());
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_INCOMING)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 2);
    std::string progress = server.ReceiveStarting("SIP/2.0 183");
    ASSERT_FALSE(progress.empty());
    EXPECT_NE(SipTestPeer::Body(progress).find("m=audio"), std::string::npos);
    EXPECT_TRUE(engine->Starts().empty());

    server.SendTo(invite("in2", "z9hG4bKin2"), Zuv_sip_port());
    EXPECT_FALSE(server.ReceiveStarting("SIP/2.0 486").empty());

    std::string cancel = "CANCEL " + target + " SIP/2.0\r\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(server.Port()) + ";branch=z9hG4bKin1\r\n"
                         "From: <sip:02000@127.0.0.1>;tag=caller\r\nTo: <sip:1001@127.0.0.1>\r\n"
                         "Call-ID: in1\r\nCSeq: 1 CANCEL\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    server.SendTo(cancel, Zuv_sip_port());
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_HANGUP_REMOTE)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 1);
    EXPECT_TRUE(engine->Starts().empty());
}

// A call that arrives for an account that has signed out (its un-REGISTER
// lost, or the call already on its way) is refused with 480 and leaves the
// phone unregistered and idle: the next account's registration is then taken
// as a registration, not as a refresh during a call. Before any account has
// registered, the same.
TEST_F(PhoneCall, AnIncomingCallWithNoAccountRegisteredIsRefused)
{
    auto invite = [&](const std::string& callId) {
        std::string target = "sip:1001@127.0.0.1:" + std::to_string(Zuv_sip_port());
        return "INVITE " + target + " SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(server.Port()) + ";branch=z9hG4bK" + callId + "\r\n"
               "From: <sip:02000@127.0.0.1>;tag=caller\r\nTo: <sip:1001@127.0.0.1>\r\n"
               "Call-ID: " + callId + "\r\nCSeq: 1 INVITE\r\nMax-Forwards: 70\r\n"
               "Contact: <sip:02000@127.0.0.1:" + std::to_string(server.Port()) + ">\r\n"
               "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sizeof kFarSdp - 1) + "\r\n\r\n" +
               kFarSdp;
    };
    Register();
    ASSERT_EQ(zqphone_unregister(), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_UNREG_OK, 1000)) << UiRecorder::Get().Dump();
    ASSERT_FALSE(server.ReceiveStarting("REGISTER").empty());

    server.SendTo(invite("late1"), Zuv_sip_port());
    EXPECT_FALSE(server.ReceiveStarting("SIP/2.0 480").empty());
    EXPECT_FALSE(UiRecorder::Get().WaitCode(PHONE_INCOMING, 300)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 0);
    EXPECT_EQ(Zuv_current_call_state(), -1);
    EXPECT_TRUE(engine->Starts().empty());
}

TEST_F(PhoneCall, UnregisterReportsAtOnceWithoutAnAnswer)
{
    Register();
    EXPECT_EQ(zqphone_unregister(), 0);
    EXPECT_EQ(zqphone_state.load(), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_UNREG_OK, 1000)) << UiRecorder::Get().Dump();
    std::string unreg = server.ReceiveStarting("REGISTER");
    ASSERT_FALSE(unreg.empty());
    EXPECT_NE(unreg.find("Expires: 0"), std::string::npos);
}

// Signing out after the server refused the account: there is no binding to
// clear, so nothing goes out, and the server's refusal of an un-REGISTER
// (still in progress at the sign-out) is no second "registration failed".
TEST_F(PhoneCall, SignOutAfterARefusalSendsNothingAndReportsNoSecondRefusal)
{
    gValue.mBest.Set(TBestServer{"127.0.0.1", server.Port()});
    ASSERT_EQ(zqphone_register("127.0.0.1", "1001", "tarvo123", &UiRecorder::Callback), 0);
    std::string reg = server.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg.empty());
    server.Reply(SipTestPeer::Answer(reg, 403, "Forbidden", "r1"));
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_REG_FORBIDDEN)) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_unregister(), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_UNREG_OK, 1000)) << UiRecorder::Get().Dump();
    EXPECT_EQ(server.ReceiveStarting("REGISTER", 500), "") << "an un-REGISTER for a refused account";
    EXPECT_FALSE(UiRecorder::Get().WaitCode(PHONE_REG_FORBIDDEN, 300)) << UiRecorder::Get().Dump();

    // A REGISTER not yet answered at the sign-out is cleared; the server
    // refuses that too, and the user, signed out, hears nothing of it.
    ASSERT_EQ(zqphone_register("127.0.0.1", "1001", "tarvo123", &UiRecorder::Callback), 0);
    ASSERT_FALSE(server.ReceiveStarting("REGISTER").empty());
    EXPECT_EQ(zqphone_unregister(), 0);
    std::string unreg = server.ReceiveStarting("REGISTER", 2000);
    ASSERT_FALSE(unreg.empty());
    EXPECT_NE(unreg.find("Expires: 0"), std::string::npos);
    server.Reply(SipTestPeer::Answer(unreg, 403, "Forbidden", "r2"));
    EXPECT_FALSE(UiRecorder::Get().WaitCode(PHONE_REG_FORBIDDEN, 500)) << UiRecorder::Get().Dump();
}

// After the sign-out, nothing of the signed-out account's registrations or
// calls moves the phone: a late answer to its REGISTER, the retry of a
// REGISTER the registrar refused, the media's time-out of its ended call.
// Each leaves the phone unregistered, tells the screens nothing and sends
// nothing (the retry comes 1 s after a refusal here, 1200 s in the program).
struct PhoneLateEvents;
struct LateEvent {
    const char* name;
    void (*before)(PhoneLateEvents&);  // up to the sign-out
    void (*late)(PhoneLateEvents&);    // after it
};

void PrintTo(const LateEvent& e, std::ostream* os)
{
    *os << e.name;
}

struct PhoneLateEvents : PhoneFixture, ::testing::WithParamInterface<LateEvent> {
    PhoneLateEvents() { registerRetryS = 1; }
    using PhoneFixture::Answer;
    using PhoneFixture::Dial;
    using PhoneFixture::engine;
    using PhoneFixture::Register;
    using PhoneFixture::server;

    // The next message that is no copy of one received before (the UA
    // sends an unanswered request again); "" after timeoutMs.
    std::string NextNew(int timeoutMs)
    {
        for (;;) {
            std::string m = server.Receive(timeoutMs);
            if (m.empty())
                return m;
            std::string key = m.substr(0, m.find('\r')) + SipTestPeer::Header(m, "Call-ID") +
                              SipTestPeer::Header(m, "CSeq");
            if (m_seen.insert(key).second)
                return m;
        }
    }

    // The REGISTER the registrar refuses with 503, told to the screens.
    void RegisterRefused()
    {
        gValue.mBest.Set(TBestServer{"127.0.0.1", server.Port()});
        ASSERT_EQ(zqphone_register("127.0.0.1", "1001", "tarvo123", &UiRecorder::Callback), 0);
        std::string reg = server.ReceiveStarting("REGISTER");
        ASSERT_FALSE(reg.empty());
        server.Reply(SipTestPeer::Answer(reg, 503, "Service Unavailable", "r1"));
        ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_REG_SERVER_ERROR)) << UiRecorder::Get().Dump();
    }

    std::string held;  // a REGISTER left unanswered at the sign-out

private:
    std::set<std::string> m_seen;  // request line, Call-ID and CSeq of what came
};

const LateEvent kLateEvents[] = {
    {"AnOkToARegisterInFlightAtTheSignOut",
     [](PhoneLateEvents& t) {
         t.RegisterRefused();
         t.held = t.NextNew(3000);  // the retry, held
         ASSERT_EQ(t.held.rfind("REGISTER ", 0), 0u) << t.held;
     },
     [](PhoneLateEvents& t) {
         // It may have been taken: the sign-out clears it.
         std::string unreg = t.NextNew(2000);
         ASSERT_EQ(unreg.rfind("REGISTER ", 0), 0u) << "no un-REGISTER for the REGISTER in flight: " << unreg;
         EXPECT_EQ(SipTestPeer::Header(unreg, "Expires"), "0");
         t.server.Reply(SipTestPeer::Answer(t.held, 200, "OK", "r1",
                                            "Contact: " + SipTestPeer::Header(t.held, "Contact") +
                                                ";expires=3600\r\nExpires: 3600\r\n"));
         t.server.Reply(SipTestPeer::Answer(unreg, 200, "OK", "r1"));
     }},
    {"TheRetryOfARefusedRegister", [](PhoneLateEvents& t) { t.RegisterRefused(); }, [](PhoneLateEvents&) {}},
    {"TheMediaTimeOutOfTheCallTheSignOutEnded",
     [](PhoneLateEvents& t) {
         t.Register();
         t.Answer(t.Dial("13800000009"));
     },
     [](PhoneLateEvents& t) {
         for (int i = 0; i < 2; ++i) {  // the call's BYE and the un-REGISTER
             std::string m = t.NextNew(2000);
             ASSERT_FALSE(m.empty());
             t.server.Reply(SipTestPeer::Answer(m, 200, "OK"));
         }
         t.engine->Emit(0, 3, "Channel[0]RTP recv timeout");
         // A quality report after it is told as ever: once it is, the time-out has been handled.
         t.engine->Emit(3, 2, "uplink_Lostrate=9 dnlink_Lostrate=20 rttMs=80");
         ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_QUALITY_POOR)) << UiRecorder::Get().Dump();
     }},
};

TEST_P(PhoneLateEvents, ChangesNothing)
{
    GetParam().before(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(zqphone_unregister(), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_UNREG_OK, 1000)) << UiRecorder::Get().Dump();
    const size_t told = UiRecorder::Get().Codes().size();
    GetParam().late(*this);
    ASSERT_FALSE(HasFatalFailure());
    // Past the retry's time, and more: nothing leaves, nothing is told.
    EXPECT_EQ(NextNew(tarvo_test::ScaledMs(2500)), "") << "sent after the sign-out";
    std::vector<int> codes = UiRecorder::Get().Codes();
    codes.erase(codes.begin(), codes.begin() + std::min(told, codes.size()));
    codes.erase(std::remove(codes.begin(), codes.end(), static_cast<int>(PHONE_QUALITY_POOR)), codes.end());
    EXPECT_EQ(codes, std::vector<int>{}) << UiRecorder::Get().Dump();
    EXPECT_EQ(zqphone_state.load(), 0);
    EXPECT_EQ(Zuv_current_call_state(), -1);
}

INSTANTIATE_TEST_SUITE_P(AfterTheSignOut, PhoneLateEvents, ::testing::ValuesIn(kLateEvents),
                         [](const ::testing::TestParamInfo<LateEvent>& info) { return std::string(info.param.name); });

// Run under ThreadSanitizer: the user hangs up on the UI thread while the far end's BYE arrives.
TEST_F(PhoneCall, HangupHereWhileFarEndHangsUp)
{
    Register();
    for (int round = 0; round < 3; ++round) {
        std::string invite = Dial("13800000006");
        ASSERT_FALSE(invite.empty());
        Answer(invite);
        int port = std::stoi(ContactOf(invite).substr(ContactOf(invite).rfind(':') + 1));
        std::thread far([&] { server.SendTo(FarBye(invite), port); });
        zqphone_state = 1;  // as the call-state panel does before hanging up
        Zuv_hangup_call();
        far.join();
        // Either side's end is reported once; the phone is idle and the call is gone.
        for (int i = 0; i < 100 * tarvo_test::TimeScale() && Zuv_current_call_state() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Zuv_current_call_state(), -1);
        std::string m;
        while (!(m = server.Receive(300)).empty()) {
            if (m.rfind("BYE", 0) == 0)
                server.Reply(SipTestPeer::Answer(m, 200, "OK"));
        }
    }
}

TEST_F(PhoneCall, UninitDuringALiveCallEndsIt)
{
    Register();
    std::string invite = Dial("13800000007");
    Answer(invite);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zqphone_uninit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(server.ReceiveStarting("BYE", 1000).empty());
    EXPECT_EQ(Zuv_current_call_state(), -1);
}

// vps.log is the phone facade's: the lines of call control, the signalling layer and
// the transport (one or more per SIP event) are kept nowhere, or a day of calls would
// fill the file.
TEST_F(PhoneCall, VpsLogHoldsNoCallControlLines)
{
    tarvo_test::TempDir dir;
    zqlog_init((dir.Path() + "/").c_str());
    Register();
    std::string invite = Dial("13800000008");
    Answer(invite);
    zqphone_state = 1;
    EXPECT_EQ(Zuv_hangup_call(), 0);
    ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_HANGUP_LOCAL)) << UiRecorder::Get().Dump();
    zqlog_uninit();
    std::string log;
    ASSERT_TRUE(platform::ReadFile(dir.File("vps.log"), log));
    EXPECT_NE(log.find("softphone_callback :"), std::string::npos);  // the facade's own lines stay
    for (const char* line : {"linphone process event get a message", "moving from state", "Doing SDP offer/answer",
                             "Contact has been fixed", "Cleaning cid", "Registration sucessful"})
        EXPECT_EQ(log.find(line), std::string::npos) << line;
}

} // namespace
