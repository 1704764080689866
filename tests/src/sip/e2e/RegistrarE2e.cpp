// Registration against the real registrar: the UA over the framed transport,
// through the operator double's relay to kamailio, which checks the digest,
// refuses periods below 7200 s with 423 and Min-Expires, and drops the binding
// on an unregistration. The refresh runs on an injected clock.
#include "UaTestSupport.h"

#include "tests/LoopbackHttp.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string Http(int port, const std::string& path)
{
    return tarvo_test::HttpExchange(port, "GET", path);
}

using tarvo_test::ParseJson;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The double, started with a bounded time-to-live and stopped at the end.
class OperatorDouble {
public:
    explicit OperatorDouble(const std::string& options)
    {
        std::string cmd = "python3 " TARVO_SOURCE_ROOT "/tools/operator/double.py start --state-dir " + m_dir.Path() +
                          " --ttl 120 " + options + " > " + m_dir.File("start.out") + " 2>&1";
        m_started = std::system(cmd.c_str()) == 0;
        state = ParseJson(ReadAll(m_dir.File("state.json")));
    }
    ~OperatorDouble()
    {
        std::string cmd = "python3 " TARVO_SOURCE_ROOT "/tools/operator/double.py stop --state-dir " + m_dir.Path() +
                          " > /dev/null 2>&1";
        (void)std::system(cmd.c_str());
    }
    bool Started() const { return m_started && state.isObject(); }
    int Port(const char* name) const { return state["ports"][name].asInt(); }
    std::string Log() const { return ReadAll(m_dir.File("start.out")); }
    // Messages the relay passed, oldest first (dir, first_line, text).
    Json::Value SipMessages() const { return ParseJson(Http(Port("control"), "/sip"))["messages"]; }
    // The messages' first lines, for failure output.
    std::string FirstLines() const
    {
        std::string out = "\n";
        for (const Json::Value& m : SipMessages())
            out += m["dir"].asString() + " " + m["first_line"].asString() + "\n";
        return out;
    }
    Json::Value state;

private:
    tarvo_test::TempDir m_dir;
    bool m_started = false;
};

// The next registration event (success or failure), skipping others.
bool NextRegistration(SipUa* ua, UaEvent* out, int timeoutMs = 8000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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
    for (const Json::Value& m : d.SipMessages())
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
    OperatorDouble d("--no-invite-auth --min-expires 7200");
    ASSERT_TRUE(d.Started()) << d.Log();
    const int relay = d.Port("sip_relay");
    const Json::Value& acc = d.state["account"];
    Account account{acc["uid"].asString(), acc["password_md5"].asString(), acc["sip_realm"].asString()};

    // A wrong digest password is refused by the registrar, however often it is retried.
    {
        FakeClock clock;
        Account wrong = account;
        wrong.digestPassword = "0123456789abcdef0123456789abcdef";
        UaPtr ua = MakeRegisteringUa(clock, wrong);
        ASSERT_GT(UaRegister(ua.get(), RegisterTo(relay, account.uid)), 0);
        UaEvent e;
        ASSERT_TRUE(NextRegistration(ua.get(), &e)) << d.FirstLines();
        EXPECT_EQ(e.type, UaEventType::RegistrationFailure);
        EXPECT_EQ(e.status, 401);
    }

    FakeClock clock;
    UaPtr ua = MakeRegisteringUa(clock, account);
    int rid = UaRegister(ua.get(), RegisterTo(relay, account.uid));
    ASSERT_GT(rid, 0);

    // 3600 s is too brief for this registrar: its 423 names 7200, which the UA asks for.
    UaEvent e;
    ASSERT_TRUE(NextRegistration(ua.get(), &e)) << d.FirstLines();
    ASSERT_EQ(e.type, UaEventType::RegistrationSuccess) << e.status << d.FirstLines();
    EXPECT_EQ(UaEventExpires(e), 7200);
    EXPECT_NE(UaEventHeader(e, "Contact").find("expires=7200"), std::string::npos) << UaEventText(e);
    bool saw423 = false, asked7200 = false;
    for (const Json::Value& m : d.SipMessages()) {
        std::string first = m["first_line"].asString();
        std::string text = m["text"].asString();
        saw423 = saw423 || (m["dir"].asString() == "to_client" && first.rfind("SIP/2.0 423", 0) == 0 &&
                            text.find("Min-Expires: 7200") != std::string::npos);
        asked7200 = asked7200 || (first.rfind("REGISTER ", 0) == 0 && text.find("Expires: 7200") != std::string::npos);
    }
    EXPECT_TRUE(saw423) << d.FirstLines();
    EXPECT_TRUE(asked7200) << d.FirstLines();

    // The refresh goes out at 90% of the period granted, not before.
    int before = CountRegistersFromClient(d);
    clock.nowMs += 6470 * 1000;
    UaWake(ua.get());
    EXPECT_FALSE(NextRegistration(ua.get(), &e, 500));
    EXPECT_EQ(CountRegistersFromClient(d), before);
    clock.nowMs += 11 * 1000;
    UaWake(ua.get());
    ASSERT_TRUE(NextRegistration(ua.get(), &e)) << d.FirstLines();
    ASSERT_EQ(e.type, UaEventType::RegistrationSuccess) << e.status << d.FirstLines();
    EXPECT_EQ(UaEventExpires(e), 7200);
    EXPECT_GT(CountRegistersFromClient(d), before);

    // Unregistration: the registrar drops the binding and lists no contact any more.
    ASSERT_EQ(UaRegisterUpdate(ua.get(), rid, 0), kUaOk);
    ASSERT_TRUE(NextRegistration(ua.get(), &e)) << d.FirstLines();
    ASSERT_EQ(e.type, UaEventType::RegistrationSuccess) << e.status << d.FirstLines();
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
