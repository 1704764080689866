// Registration against the real registrar: the UA over the framed transport,
// through the operator double's relay to kamailio, which checks the digest,
// refuses periods below 7200 s with 423 and Min-Expires, and drops the binding
// on an unregistration. The refresh runs on an injected clock.
#include "UaTestSupport.h"

#include "tests/OperatorDouble.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using tarvo_test::OperatorDouble;

// Messages the relay passed, oldest first (dir, first_line, text).
Json::Value SipMessages(const OperatorDouble& d)
{
    return d.Control("GET", "/sip")["messages"];
}

// The messages' first lines, for failure output.
std::string FirstLines(const OperatorDouble& d)
{
    std::string out = "\n";
    for (const Json::Value& m : SipMessages(d))
        out += m["dir"].asString() + " " + m["first_line"].asString() + "\n";
    return out;
}

// The next registration event (success or failure), skipping others.
bool NextRegistration(SipUa* ua, UaEvent* out, int timeoutMs = 8000)
{
    auto end = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::milliseconds(timeoutMs));
    while (std::chrono::steady_clock::now() < end) {
        UaEvent e;
        if (UaEventWait(ua, 50, &e) &&
            (e.type == UaEventType::RegistrationSuccess || e.type == UaEventType::RegistrationFailure)) {
            *out = std::move(e);
            return true;
        }
    }
    return false;
}

int CountRegistersFromClient(const OperatorDouble& d)
{
    int n = 0;
    for (const Json::Value& m : SipMessages(d))
        if (m["dir"].asString() == "from_client" && m["first_line"].asString().rfind("REGISTER ", 0) == 0)
            ++n;
    return n;
}

struct Account {
    std::string uid, digestPassword, realm;
};

UaPtr MakeRegisteringUa(FakeClock& clock, const Account& account)
{
    UaOptions o;
    o.clockMs = clock.Fn();
    o.autoAuthLimit = 3;
    o.keepAliveMs = 0;
    o.userAgent = "tarvo-e2e";
    UaPtr ua = MakeUa(o);
    UaCredentials c;
    c.username = account.uid;
    c.userId = account.uid;
    c.password = account.digestPassword;
    c.realm = account.realm;
    EXPECT_EQ(UaAddCredentials(ua.get(), c), kUaOk);
    return ua;
}

UaRegisterParams RegisterTo(int relay, const std::string& uid)
{
    UaRegisterParams p;
    p.registrar = "sip:127.0.0.1:" + std::to_string(relay);
    p.aor = "sip:" + uid + "@127.0.0.1:" + std::to_string(relay);
    p.expires = 3600;
    return p;
}

TEST(RegistrarEndToEnd, DigestMinExpiresRefreshAndUnregister)
{
    OperatorDouble d({.ttlSeconds = 120, .sipPeers = true, .extraArgs = "--no-invite-auth --min-expires 7200"});
    ASSERT_TRUE(d.Start()) << d.Log();
    const int relay = d.Port("sip_relay");
    const Json::Value& acc = d.State()["account"];
    Account account{acc["uid"].asString(), acc["password_md5"].asString(), acc["sip_realm"].asString()};

    // A wrong digest password is refused by the registrar, however often it is retried.
    {
        FakeClock clock;
        Account wrong = account;
        wrong.digestPassword = "0123456789abcdef0123456789abcdef";
        UaPtr ua = MakeRegisteringUa(clock, wrong);
        ASSERT_GT(UaRegister(ua.get(), RegisterTo(relay, account.uid)), 0);
        UaEvent e;
        ASSERT_TRUE(NextRegistration(ua.get(), &e)) << FirstLines(d);
        EXPECT_EQ(e.type, UaEventType::RegistrationFailure);
        EXPECT_EQ(e.status, 401);
    }

    FakeClock clock;
    UaPtr ua = MakeRegisteringUa(clock, account);
    int rid = UaRegister(ua.get(), RegisterTo(relay, account.uid));
    ASSERT_GT(rid, 0);

    // 3600 s is too brief for this registrar: its 423 names 7200, which the UA asks for.
    UaEvent e;
    ASSERT_TRUE(NextRegistration(ua.get(), &e)) << FirstLines(d);
    ASSERT_EQ(e.type, UaEventType::RegistrationSuccess) << e.status << FirstLines(d);
    EXPECT_EQ(UaEventExpires(e), 7200);
    EXPECT_NE(UaEventHeader(e, "Contact").find("expires=7200"), std::string::npos) << UaEventText(e);
    bool saw423 = false, asked7200 = false;
    for (const Json::Value& m : SipMessages(d)) {
        std::string first = m["first_line"].asString();
        std::string text = m["text"].asString();
        saw423 = saw423 || (m["dir"].asString() == "to_client" && first.rfind("SIP/2.0 423", 0) == 0 &&
                            text.find("Min-Expires: 7200") != std::string::npos);
        asked7200 = asked7200 || (first.rfind("REGISTER ", 0) == 0 && text.find("Expires: 7200") != std::string::npos);
    }
    EXPECT_TRUE(saw423) << FirstLines(d);
    EXPECT_TRUE(asked7200) << FirstLines(d);

    // The refresh goes out at 90% of the period granted, not before.
    int before = CountRegistersFromClient(d);
    clock.nowMs += 6470 * 1000;
    UaWake(ua.get());
    EXPECT_FALSE(NextRegistration(ua.get(), &e, 500));
    EXPECT_EQ(CountRegistersFromClient(d), before);
    clock.nowMs += 11 * 1000;
    UaWake(ua.get());
    ASSERT_TRUE(NextRegistration(ua.get(), &e)) << FirstLines(d);
    ASSERT_EQ(e.type, UaEventType::RegistrationSuccess) << e.status << FirstLines(d);
    EXPECT_EQ(UaEventExpires(e), 7200);
    EXPECT_GT(CountRegistersFromClient(d), before);

    // Unregistration: the registrar drops the binding and lists no contact any more.
    ASSERT_EQ(UaRegisterUpdate(ua.get(), rid, 0), kUaOk);
    ASSERT_TRUE(NextRegistration(ua.get(), &e)) << FirstLines(d);
    ASSERT_EQ(e.type, UaEventType::RegistrationSuccess) << e.status << FirstLines(d);
    EXPECT_EQ(UaEventExpires(e), 0);
    EXPECT_EQ(UaEventHeader(e, "Contact"), "") << UaEventText(e);

    // No refresh follows an unregistration.
    before = CountRegistersFromClient(d);
    clock.nowMs += 8000 * 1000;
    UaWake(ua.get());
    EXPECT_FALSE(NextRegistration(ua.get(), &e, 500));
    EXPECT_EQ(CountRegistersFromClient(d), before);
}

}  // namespace
