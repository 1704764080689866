/*
 * Registration tests against a local SipTestPeer acting as registrar. The UA's timers read a
 * FakeClock: tests move clock.nowMs forward, then call UaWake so the UA checks its timers again.
 * Each exchange reads the UA's REGISTER with ReceiveStarting, answers it with Reply(Answer(...)),
 * then reads the outcome as a UaEvent through WaitFor. Start must run before any REGISTER is read,
 * since it creates the UA and the registration whose rid the tests pass back. Digest answers are
 * checked both against fixed values and by recomputing them from the Authorization header's own
 * fields.
 */
#include "SipTestPeer.h"
#include "UaTestSupport.h"

#include "src/sip/ua/UaDigest.h"
#include "store/md5.h"

namespace {

// Digest fields of an Authorization header, unquoted.
std::string Field(const std::string& auth, const std::string& name)
{
    // A match must begin the string or follow a space or comma. Otherwise "nonce=" would first hit
    // inside `cnonce="x"`, whose preceding character is 'c', and return the wrong field.
    size_t p = auth.find(name + "=");
    while (p != std::string::npos && p > 0 && auth[p - 1] != ' ' && auth[p - 1] != ',')
        p = auth.find(name + "=", p + 1);
    if (p == std::string::npos)
        return {};
    p += name.size() + 1;
    // A quoted value runs to the next quote, so commas inside it, as in qop="auth,auth-int", stay
    // part of the value.
    if (auth[p] == '"') {
        size_t e = auth.find('"', p + 1);
        return auth.substr(p + 1, e - p - 1);
    }
    // An unquoted value ends at the first comma or space, or at the end of the string. For example
    // `nc=00000001, cnonce=...` gives "00000001".
    size_t e = auth.find_first_of(", ", p);
    return auth.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Every test that uses this fixture reuses the one clock, registrar and ua; rid stays 0 until
// Start registers.
struct RegisterFixture : ::testing::Test {
    FakeClock clock;
    SipTestPeer registrar;
    UaPtr ua;
    int rid = 0;

    // autoAuth becomes autoAuthLimit. With 0, a 401 reaches the owner as RegistrationFailure. With
    // N, the UA answers N challenges by itself before it reports one.
    void Start(int autoAuth = 0)
    {
        UaOptions o;
        o.clockMs = clock.Fn();
        o.autoAuthLimit = autoAuth;
        o.userAgent = "test-ua";
        ua = MakeUa(o);
        UaRegisterParams p;
        p.registrar = registrar.Uri();
        // The address of record carries the registrar's own port.
        p.aor = "sip:10001@127.0.0.1:" + std::to_string(registrar.Port());
        p.expires = 3600;
        rid = UaRegister(ua.get(), p);
        ASSERT_GT(rid, 0);
    }
};

TEST(UaDigest, KnownAnswers)
{
    // RFC 2617's example, qop=auth.
    UaChallenge c;
    ASSERT_TRUE(UaParseChallenge("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                                 "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
                                 &c));
    // From the offered list "auth,auth-int" the parser keeps only "auth".
    EXPECT_EQ(c.qop, "auth");
    EXPECT_EQ(c.opaque, "5ccc069c403ebaf9f0171e9517f40e41");
    // With qop, the response also covers the nonce count "00000001" and the client nonce
    // "0a4f113b" passed here.
    EXPECT_EQ(UaDigestResponse(c, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "00000001", "0a4f113b"),
              "6629fae49393a05397450978507c4ef1");
    // Without qop: MD5(HA1:nonce:HA2).
    c.qop.clear();
    // Once qop is cleared, the empty nc and cnonce drop out and the expected value is the
    // three-part form built by hand.
    std::string ha1 = Md5Hex("Mufasa:testrealm@host.com:Circle Of Life");
    std::string ha2 = Md5Hex("GET:/dir/index.html");
    EXPECT_EQ(UaDigestResponse(c, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "", ""),
              Md5Hex(ha1 + ":dcd98b7102dd2f0e8b11d0f600bfb0c093:" + ha2));
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // Only Digest challenges are accepted, and of those not one that asks for SHA-256.
    EXPECT_FALSE(UaParseChallenge("Basic realm=\"x\"", &c));
    EXPECT_FALSE(UaParseChallenge("Digest realm=\"x\", nonce=\"n\", algorithm=SHA-256", &c));
}

TEST_F(RegisterFixture, ChallengeAnsweredWithCredentialsThenRefreshAndUnregister)
{
    Start();
    std::string reg1 = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg1.empty());
    EXPECT_EQ(SipTestPeer::Header(reg1, "Expires"), "3600");
    EXPECT_EQ(SipTestPeer::Header(reg1, "User-Agent"), "test-ua");
    EXPECT_TRUE(SipTestPeer::Header(reg1, "Authorization").empty());
    registrar.Reply(SipTestPeer::Answer(reg1, 401, "Unauthorized", "", 
                                        "WWW-Authenticate: Digest realm=\"tarvo\", nonce=\"abc123\", qop=\"auth\"\r\n"));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e));
    EXPECT_EQ(e.status, 401);
    EXPECT_EQ(UaEventRealm(e), "tarvo");
    // Retrying before any credentials exist fails with kUaErrNoCredentials. After credentials for
    // realm "tarvo" are added, the same call succeeds.
    EXPECT_EQ(UaRegisterRetryAuth(ua.get(), rid), kUaErrNoCredentials);
    ASSERT_EQ(UaAddCredentials(ua.get(), {"10001", "10001@127.0.0.1", "s3cret", "tarvo"}), kUaOk);
    ASSERT_EQ(UaRegisterRetryAuth(ua.get(), rid), kUaOk);

    std::string reg2 = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg2.empty());
    std::string auth = SipTestPeer::Header(reg2, "Authorization");
    ASSERT_FALSE(auth.empty());
    // The retry belongs to the same registration: same Call-ID, and CSeq goes from 1 to 2.
    EXPECT_EQ(SipTestPeer::Header(reg2, "Call-ID"), SipTestPeer::Header(reg1, "Call-ID"));
    EXPECT_EQ(SipTestPeer::Header(reg2, "CSeq"), "2 REGISTER");
    // The registrar's own check of the digest.
    std::string uri = Field(auth, "uri");
    std::string ha1 = Md5Hex("10001:tarvo:s3cret");
    std::string ha2 = Md5Hex("REGISTER:" + uri);
    // The expected response uses the qop=auth form, with nc and cnonce taken from the header the
    // UA sent.
    EXPECT_EQ(Field(auth, "response"),
              Md5Hex(ha1 + ":abc123:" + Field(auth, "nc") + ":" + Field(auth, "cnonce") + ":auth:" + ha2));
    EXPECT_EQ(Field(auth, "username"), "10001");
    // The password itself never appears in the header.
    EXPECT_EQ(auth.find("s3cret"), std::string::npos);
    registrar.Reply(SipTestPeer::Answer(reg2, 200, "OK", "srv", "Expires: 3600\r\n"));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));
    EXPECT_EQ(UaEventExpires(e), 3600);

    // Nothing before 90% of the period; the refresh right after it.
    clock.nowMs += 3239 * 1000;
    UaWake(ua.get());
    // The 300 ms time-out allows a short wait in which no REGISTER may arrive.
    EXPECT_TRUE(registrar.ReceiveStarting("REGISTER", 300).empty());
    clock.nowMs += 2 * 1000;
    UaWake(ua.get());
    std::string reg3 = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg3.empty());
    EXPECT_EQ(SipTestPeer::Header(reg3, "CSeq"), "3 REGISTER");
    EXPECT_EQ(SipTestPeer::Header(reg3, "Call-ID"), SipTestPeer::Header(reg1, "Call-ID"));
    // The refresh reuses the Call-ID, takes CSeq 3 and already carries an Authorization header,
    // without a new challenge.
    EXPECT_FALSE(SipTestPeer::Header(reg3, "Authorization").empty());
    registrar.Reply(SipTestPeer::Answer(reg3, 200, "OK", "srv"));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));

    // Updating the expiry to 0 sends the unregistration, which is reported as a success with
    // expiry 0.
    ASSERT_EQ(UaRegisterUpdate(ua.get(), rid, 0), kUaOk);
    std::string unreg = registrar.ReceiveStarting("REGISTER");
    EXPECT_EQ(SipTestPeer::Header(unreg, "Expires"), "0");
    registrar.Reply(SipTestPeer::Answer(unreg, 200, "OK", "srv"));
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));
    EXPECT_EQ(UaEventExpires(e), 0);
    // No refresh of an unregistration.
    clock.nowMs += 7200 * 1000;
    UaWake(ua.get());
    EXPECT_TRUE(registrar.ReceiveStarting("REGISTER", 300).empty());
}

TEST_F(RegisterFixture, AutomaticAnswerWithoutQopStopsAtItsLimit)
{
    Start(2);
    // The credentials leave realm empty, yet the digest below uses the challenge's realm "r1".
    ASSERT_EQ(UaAddCredentials(ua.get(), {"10001", "", "pw", ""}), kUaOk);
    std::string last;
    // Sequence with limit 2: REGISTER 0 unauthenticated, then challenged with n0; REGISTER 1
    // answers n0 and is challenged with n1; REGISTER 2 answers n1 and is challenged with n2. That
    // third challenge goes past the limit and ends in failure.
    for (int i = 0; i < 3; ++i) {
        std::string reg = registrar.ReceiveStarting("REGISTER");
        ASSERT_FALSE(reg.empty()) << i;
        if (i > 0) {
            std::string auth = SipTestPeer::Header(reg, "Authorization");
            EXPECT_EQ(Field(auth, "qop"), "");
            std::string ha1 = Md5Hex("10001:r1:pw");
            std::string ha2 = Md5Hex("REGISTER:" + Field(auth, "uri"));
            // The challenge carried no qop, so the response is MD5(HA1:nonce:HA2) with the nonce
            // of the previous round, n(i-1).
            EXPECT_EQ(Field(auth, "response"), Md5Hex(ha1 + ":n" + std::to_string(i - 1) + ":" + ha2));
        }
        registrar.Reply(SipTestPeer::Answer(
            reg, 401, "Unauthorized", "", "WWW-Authenticate: Digest realm=\"r1\", nonce=\"n" + std::to_string(i) + "\"\r\n"));
    }
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e));
    EXPECT_EQ(e.status, 401);
}

// A registrar that did not see our request in time repeats its answer. The
// transaction that got the first copy is gone by then: the copies change
// nothing, neither the challenge (answered once) nor the 200 (one event).
TEST_F(RegisterFixture, RepeatedAnswersOfAFinishedRequestChangeNothing)
{
    Start(1);
    ASSERT_EQ(UaAddCredentials(ua.get(), {"10001", "", "pw", ""}), kUaOk);
    std::string reg1 = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg1.empty());
    std::string challenge =
        SipTestPeer::Answer(reg1, 401, "Unauthorized", "", "WWW-Authenticate: Digest realm=\"r1\", nonce=\"n1\"\r\n");
    registrar.Reply(challenge);
    std::string reg2 = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg2.empty());
    EXPECT_EQ(SipTestPeer::Header(reg2, "CSeq"), "2 REGISTER");
    // This copy of the challenge arrives after REGISTER 2 was already sent. It must not trigger a
    // third REGISTER.
    registrar.Reply(challenge);
    std::string ok = SipTestPeer::Answer(reg2, 200, "OK", "srv", "Expires: 3600\r\n");
    registrar.Reply(ok);
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));
    // Three more copies of the 200 for a finished request arrive. Afterwards no REGISTER is sent
    // and no further event is queued.
    for (int repeat = 0; repeat < 3; ++repeat)
        registrar.Reply(ok);
    EXPECT_TRUE(registrar.ReceiveStarting("REGISTER", 300).empty());
    EXPECT_FALSE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e, 300));
    EXPECT_FALSE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e, 0));

    // The registration itself goes on: the refresh is answered as before.
    clock.nowMs += 3241 * 1000;
    UaWake(ua.get());
    std::string reg3 = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg3.empty());
    EXPECT_EQ(SipTestPeer::Header(reg3, "CSeq"), "3 REGISTER");
    registrar.Reply(SipTestPeer::Answer(reg3, 200, "OK", "srv"));
    EXPECT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));
}

TEST_F(RegisterFixture, IntervalTooBriefFollowsMinExpiresOrDoubles)
{
    Start();
    std::string reg = registrar.ReceiveStarting("REGISTER");
    registrar.Reply(SipTestPeer::Answer(reg, 423, "Interval Too Brief", "", "Min-Expires: 7200\r\n"));
    reg = registrar.ReceiveStarting("REGISTER");
    ASSERT_FALSE(reg.empty());
    // The retry after a 423 takes its expiry from Min-Expires.
    EXPECT_EQ(SipTestPeer::Header(reg, "Expires"), "7200");
    registrar.Reply(SipTestPeer::Answer(reg, 423, "Interval Too Brief"));
    reg = registrar.ReceiveStarting("REGISTER");
    // A 423 without Min-Expires doubles the last expiry: 7200 becomes 14400.
    EXPECT_EQ(SipTestPeer::Header(reg, "Expires"), "14400");
    registrar.Reply(SipTestPeer::Answer(reg, 200, "OK", "x"));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));
    EXPECT_EQ(UaEventExpires(e), 14400);
}

TEST_F(RegisterFixture, FailedAttemptIsRetriedAfter1200Seconds)
{
    Start();
    std::string reg = registrar.ReceiveStarting("REGISTER");
    registrar.Reply(SipTestPeer::Answer(reg, 403, "Forbidden"));
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e));
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.reasonPhrase, "Forbidden");
    // At 1199 s after the 403 nothing is sent yet. One more second reaches the 1200 s retry.
    clock.nowMs += 1199 * 1000;
    UaWake(ua.get());
    EXPECT_TRUE(registrar.ReceiveStarting("REGISTER", 300).empty());
    clock.nowMs += 1000;
    UaWake(ua.get());
    EXPECT_FALSE(registrar.ReceiveStarting("REGISTER").empty());
}

// Ending a registration (the sign-out): one the registrar refused holds no
// binding and is forgotten, its retry never comes; one that may be bound, or
// whose REGISTER is still unanswered, gets one un-REGISTER and nothing after.
TEST_F(RegisterFixture, AnEndedRegistrationSendsNothingButItsUnregister)
{
    // Each row is one case of ending a registration: how the first REGISTER is answered, the bound
    // flag passed to UaRegisterEnd, and whether an un-REGISTER is expected.
    struct Row {
        const char* name;
        int answer;  // to the first REGISTER; 0: left unanswered
        bool bound;
        bool unregisters;
    };
    const Row rows[] = {
        {"refused", 403, false, false},
        {"registered", 200, true, true},
        {"in flight", 0, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Start();
        std::string reg = registrar.ReceiveStarting("REGISTER");
        ASSERT_FALSE(reg.empty());
        // A REGISTER that is not the first one sent again (unanswered, the UA repeats it).
        auto nextRegister = [&](int timeoutMs) {
            for (;;) {
                std::string m = registrar.ReceiveStarting("REGISTER", timeoutMs);
                if (m.empty() || SipTestPeer::Header(m, "CSeq") != SipTestPeer::Header(reg, "CSeq"))
                    return m;
            }
        };
        UaEvent e;
        if (r.answer) {
            registrar.Reply(SipTestPeer::Answer(reg, r.answer, r.answer == 200 ? "OK" : "Forbidden", "srv"));
            ASSERT_TRUE(WaitFor(ua.get(), r.answer == 200 ? UaEventType::RegistrationSuccess
                                                          : UaEventType::RegistrationFailure,
                                &e));
        }
        // r.bound tells the UA whether a binding may exist at the registrar.
        ASSERT_EQ(UaRegisterEnd(ua.get(), rid, r.bound), kUaOk);
        if (r.unregisters) {
            std::string unreg = nextRegister(3000);
            ASSERT_FALSE(unreg.empty());
            EXPECT_EQ(SipTestPeer::Header(unreg, "Expires"), "0");
            // In the "in flight" row, the first REGISTER is answered only after the un-REGISTER
            // has gone out. This late 200 must not revive the registration.
            if (!r.answer)
                registrar.Reply(SipTestPeer::Answer(reg, 200, "OK", "srv", "Expires: 3600\r\n"));
            registrar.Reply(SipTestPeer::Answer(unreg, 200, "OK", "srv"));
        }
        // Past every refresh and retry.
        clock.nowMs += 7200 * 1000;
        UaWake(ua.get());
        EXPECT_EQ(nextRegister(300), "");
    }
}

TEST_F(RegisterFixture, KeepAliveGoesUnframedToTheRegistrar)
{
    UaOptions o;
    o.keepAliveMs = 100;
    // The UA is built without a fake clock, so the 100 ms keep-alive interval runs in real time.
    ua = MakeUa(o);
    UaRegisterParams p;
    p.registrar = registrar.Uri();
    p.aor = "sip:10001@127.0.0.1";
    ASSERT_GT(UaRegister(ua.get(), p), 0);
    ASSERT_FALSE(registrar.ReceiveStarting("REGISTER").empty());
    // The second argument makes Receive accept a raw datagram. The keep-alive is these exact four
    // bytes, not a SIP message.
    std::string ka = registrar.Receive(3000, true);
    ASSERT_EQ(ka.size(), 4u);
    EXPECT_EQ(ka, std::string("jaK\0", 4));
}

} // namespace
