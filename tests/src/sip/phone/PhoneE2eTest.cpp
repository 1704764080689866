// The phone end to end: the operator double's framing relay in front of
// kamailio (digest registration, proxy-authenticated INVITEs), sipp as the far
// end and as a caller, and its UDP echo servers for server detection.
#include "src/sip/RecordingMediaEngine.h"
#include "src/sip/Zuv.h"
#include "src/sip/ZQDetect.h"
#include "src/sip/ZuvStatus.h"
#include "src/sip/ua/SipLog.h"
#include "src/sip/zqphone.h"

#include "app/ZQValue.h"
#include "tests/LoopbackHttp.h"
#include "tests/OperatorDouble.h"
#include "tests/TempDir.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using tarvo_test::ParseJson;

// Collects the codes passed to OnUi, in order of arrival. Wait consumes the codes it scans: it
// finds the first match at or after `taken` and moves `taken` past it. For example, with codes [5,
// 7, 5] and taken 0, Wait(5) sets taken to 1 and a second Wait(5) matches index 2 and sets taken
// to 3.
struct UiLog {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<int> codes;
    size_t taken = 0;
    bool Wait(int code, int ms = 10000)
    {
        std::unique_lock<std::mutex> l(lock);
        // The timeout goes through tarvo_test::Scaled, so slow runs can stretch it. The predicate
        // rescans only the unconsumed tail each time the condition variable wakes.
        bool ok = cv.wait_for(l, tarvo_test::Scaled(std::chrono::milliseconds(ms)), [&] {
            for (size_t i = taken; i < codes.size(); ++i)
                if (codes[i] == code)
                    return true;
            return false;
        });
        // On success the same scan is repeated under the lock to find the matched index, because
        // the predicate cannot report where it matched.
        if (ok)
            for (size_t i = taken; i < codes.size(); ++i)
                if (codes[i] == code) {
                    taken = i + 1;
                    break;
                }
        return ok;
    }
    // Prints every code received so far, consumed or not, for assertion messages.
    std::string Dump()
    {
        std::lock_guard<std::mutex> g(lock);
        std::string s;
        for (int c : codes)
            s += std::to_string(c) + " ";
        return s;
    }
};

// One log is shared by every test here and is never cleared. A Wait therefore only looks past the
// last code an earlier Wait consumed.
UiLog g_ui;

// Installed as the UI callback by zqphone_register. It records the code under the lock and
// notifies after releasing it, so a woken Wait can take the lock at once.
int OnUi(int, int code, const char*)
{
    {
        std::lock_guard<std::mutex> g(g_ui.lock);
        g_ui.codes.push_back(code);
    }
    g_ui.cv.notify_all();
    return 0;
}

using tarvo_test::OperatorDouble;

// Counts the messages the relay logged as coming from the client whose first line starts with the
// given prefix. rfind with position 0 is a prefix test, so "REGISTER " matches only REGISTER
// requests.
int CountFromClient(const OperatorDouble& d, const std::string& firstLineStart)
{
    Json::Value sip = ParseJson(d.ControlText("GET", "/sip?text=0"));
    int n = 0;
    for (const Json::Value& m : sip["messages"])
        if (m["first_line"].asString().rfind(firstLineStart, 0) == 0 && m["dir"].asString() == "from_client")
            ++n;
    return n;
}

// Unlike CountFromClient, this needs an exact first-line match and accepts either direction.
bool SawFirstLine(const OperatorDouble& d, const std::string& line)
{
    Json::Value sip = ParseJson(d.ControlText("GET", "/sip?text=0"));
    for (const Json::Value& m : sip["messages"])
        if (m["first_line"].asString() == line)
            return true;
    return false;
}

// Builds diagnostic text from every logged message (direction, peer, first line) plus the double's
// call list. With PHONE_E2E_LOGS set, it also appends the tail of each log file the double
// reports.
std::string FirstLines(const OperatorDouble& d)
{
    Json::Value sip = ParseJson(d.ControlText("GET", "/sip?text=0"));
    std::string out = "\n";
    for (const Json::Value& m : sip["messages"])
        out += m["dir"].asString() + " " + m["peer"].asString() + " " + m["first_line"].asString() + "\n";
    out += d.ControlText("GET", "/sip/calls");
    if (std::getenv("PHONE_E2E_LOGS")) {
        for (const std::string& name : d.State()["logs"].getMemberNames()) {
            std::ifstream in(d.State()["logs"][name].asString());
            std::stringstream s;
            s << in.rdbuf();
            std::string t = s.str();
            // Keeps only the last 3000 characters of each log. A 5000-character log is cut from
            // offset 2000, and a shorter one is kept whole.
            out += "\n--- " + name + "\n" + t.substr(t.size() > 3000 ? t.size() - 3000 : 0);
        }
    }
    return out;
}

// Puts the stack on loopback before initialising the phone. A failed ASSERT here returns only from
// this helper, not from the calling test.
void StartPhone()
{
    ZuvNetwork net;
    net.localIp = "127.0.0.1";
    net.sipPort = 0;
    net.loopbackOnly = true;
    Zuv_set_network(net);
    char version[64] = {};
    // zqphone_init is handed a 64-byte buffer for the version it writes back.
    ASSERT_EQ(zqphone_init("tarvo", "1.0.0", version), 0);
}

TEST(PhoneEndToEnd, RegistersCallsHangsUpAndUnregistersThroughRelayAndKamailio)
{
    OperatorDouble d({.ttlSeconds = 180, .sipPeers = true});
    ASSERT_TRUE(d.Start()) << d.Log();
    int relay = d.Port("sip_relay");
    std::string uid = d.State()["account"]["uid"].asString();
    std::string password = d.State()["account"]["password"].asString();
    StartPhone();

    // The best server is set to the relay before registering, so signalling goes through the relay
    // rather than straight to kamailio.
    gValue.mBest.Set(TBestServer{"127.0.0.1", relay});
    ASSERT_EQ(zqphone_register("127.0.0.1", uid.c_str(), password.c_str(), OnUi), 0);
    ASSERT_TRUE(g_ui.Wait(PHONE_REG_OK)) << g_ui.Dump();
    // The test expects state 1 once registered, 4 during an answered call and 2 while an incoming
    // call rings.
    EXPECT_EQ(zqphone_state.load(), 1);

    // A call to a number: ringing with early media, answered, hung up here.
    ASSERT_EQ(zqphone_call("13800000009"), 0);
    ASSERT_TRUE(g_ui.Wait(PHONE_CALL_PROGRESS)) << g_ui.Dump();
    ASSERT_TRUE(g_ui.Wait(PHONE_CALL_ANSWERED)) << g_ui.Dump();
    EXPECT_EQ(zqphone_state.load(), 4);
    // The relay must have seen the dialled number with a leading 0 added, addressed to the relay's
    // own port.
    EXPECT_TRUE(SawFirstLine(d, "INVITE sip:013800000009@127.0.0.1:" + std::to_string(relay) + " SIP/2.0"));
    // Keeps the answered call up briefly before the local hangup.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Zuv_hangup_call(), 0);
    ASSERT_TRUE(g_ui.Wait(PHONE_HANGUP_LOCAL)) << g_ui.Dump();
    EXPECT_EQ(zqphone_state.load(), 1);

    // A call from outside rings (183 with SDP) until the caller cancels it.
    std::string r = d.ControlText("POST", "/sip/call-client", "{\"ring_ms\": 1500}");
    ASSERT_TRUE(g_ui.Wait(PHONE_INCOMING, 15000)) << r << g_ui.Dump();
    EXPECT_EQ(zqphone_state.load(), 2);
    ASSERT_TRUE(g_ui.Wait(PHONE_HANGUP_REMOTE, 15000)) << g_ui.Dump() << FirstLines(d);
    EXPECT_EQ(zqphone_state.load(), 1);
    // Polls the double's call list every 100 ms, up to 100 × TimeScale times. Once the caller has
    // stopped, its exit status must be 0, meaning it saw only its scripted messages.
    for (int i = 0; i < 100 * tarvo_test::TimeScale(); ++i) {
        Json::Value calls = ParseJson(d.ControlText("GET", "/sip/calls"));
        if (calls.size() > 0 && !calls[0]["running"].asBool()) {
            EXPECT_EQ(calls[0]["exit"].asInt(), 0) << "the caller saw something unscripted";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // Unregistering reports at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zqphone_unregister(), 0);
    ASSERT_TRUE(g_ui.Wait(PHONE_UNREG_OK, 1000)) << g_ui.Dump();
    // The unregister result must arrive in under a second, not after the server's exchange.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // A wrong password: kamailio challenges every REGISTER; the fourth challenge ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the unREGISTER's own challenge and answer
    // Clears the relay's message log so the count below covers only the wrong-password attempt.
    d.ControlText("POST", "/sip/reset");
    ASSERT_EQ(zqphone_register("127.0.0.1", uid.c_str(), "wrong-password", OnUi), 0);
    ASSERT_TRUE(g_ui.Wait(PHONE_REG_FORBIDDEN)) << g_ui.Dump();
    // Four REGISTERs are expected from the client before the phone reports PHONE_REG_FORBIDDEN.
    EXPECT_EQ(CountFromClient(d, "REGISTER "), 4);
    EXPECT_EQ(zqphone_uninit(), 0);
}

// Binds a UDP socket to loopback port 0, reads back the port the kernel picked and closes the
// socket, returning that port number for sipp to use.
int FreeUdpPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs sipp in the foreground (bounded by its own -timeout); true when it ended as scripted.
bool RunSipp(const std::string& args, const std::string& log = "/dev/null")
{
    // -timeout bounds each run, and -timeout_error makes hitting it a failure. All output goes to
    // the given log, and std::system's result is 0 only when sipp exits with status 0.
    std::string cmd = "sipp " + args + " -nostdin -timeout 20s -timeout_error -max_recv_loops 100 > " + log + " 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The operator's failure answers, from a far end behind kamailio, to their
// application codes. The far end is a sipp that took over the account's
// registration at kamailio, so the phone's INVITE to the account reaches it.
TEST(PhoneEndToEnd, FailureAnswersBehindKamailioMapToApplicationCodes)
{
    OperatorDouble d({.ttlSeconds = 180, .sipPeers = true});
    ASSERT_TRUE(d.Start()) << d.Log();
    int relay = d.Port("sip_relay"), kamailio = d.Port("kamailio");
    std::string uid = d.State()["account"]["uid"].asString();
    std::string password = d.State()["account"]["password"].asString();
    // The account's password_md5 value is what the far-end sipp passes as its -ap password when it
    // registers directly at kamailio.
    std::string digest = d.State()["account"]["password_md5"].asString();
    StartPhone();
    gValue.mBest.Set(TBestServer{"127.0.0.1", relay});
    ASSERT_EQ(zqphone_register("127.0.0.1", uid.c_str(), password.c_str(), OnUi), 0);
    ASSERT_TRUE(g_ui.Wait(PHONE_REG_OK)) << g_ui.Dump();

    // Several rows share status 403 and differ only in the reason phrase. The expected application
    // code therefore depends on the phrase as well as the status.
    struct Row {
        int status;
        const char* phrase;
        int code;
    } rows[] = {
        {403, "Forbidden", PHONE_CALL_AUTH_FAILED},
        {403, "Forbidden caller binding number", PHONE_CALL_BARRED},
        {403, "balance is not enough", PHONE_CALL_NO_BALANCE},
        {486, "Busy Here", PHONE_CALL_BUSY},
        {487, "User Invalid", PHONE_CALL_ACCOUNT_EXPIRED},
        {488, "User Freeze", PHONE_CALL_ACCOUNT_FROZEN},
        {404, "Not Found", PHONE_CALL_NOT_FOUND},
        {603, "Decline", PHONE_CALL_DECLINED},
        // A 503 cannot be shown here: kamailio, as any proxy, passes a 503 from behind it on as 500.
    };
    std::string dir = TARVO_SOURCE_ROOT "/tests/src/sip/phone/sipp/";
    tarvo_test::TempDir scratch;
    // Each row uses a fresh port. A sipp registers as the account at kamailio on that port, then a
    // second sipp on the same port answers the phone's INVITE with the row's status line.
    for (const Row& row : rows) {
        int port = FreeUdpPort();
        std::string common = " -i 127.0.0.1 -p " + std::to_string(port) + " -m 1";
        ASSERT_TRUE(RunSipp("127.0.0.1:" + std::to_string(kamailio) + " -sf " + dir + "register.xml -s " + uid +
                            " -au " + uid + " -ap " + digest + common))
            << row.status;
        // sipp reads the status line when it loads the scenario: write one per row.
        std::ifstream in(dir + "answer_failure.xml");
        std::stringstream xml;
        xml << in.rdbuf();
        std::string scenario = xml.str();
        // The template must contain STATUS_LINE, whose 11 characters are replaced with, for
        // example, "486 Busy Here".
        scenario.replace(scenario.find("STATUS_LINE"), 11, std::to_string(row.status) + " " + row.phrase);
        std::string file = scratch.File("answer_" + std::to_string(port) + ".xml");
        std::ofstream(file) << scenario;
        std::string farLog = scratch.File("far_" + std::to_string(port) + ".log");
        // The far end runs on its own thread because sipp blocks until its scenario ends. Its
        // errors go to a separate .err file next to its log.
        std::thread far([&] { RunSipp("-sf " + file + common + " -trace_err -error_file " + farLog + ".err", farLog); });
        // Gives the far-end sipp time to bind its port before the INVITE arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(Zuv_call(uid.c_str()), 0);
        bool got = g_ui.Wait(row.code, 10000);
        // Joined before its error file is read, so the file is complete when printed.
        far.join();
        if (!got) {
            std::ifstream l(farLog + ".err");
            std::stringstream t;
            t << l.rdbuf();
            ADD_FAILURE() << t.str();
        }
        ASSERT_TRUE(got) << row.status << " " << row.phrase << ": " << g_ui.Dump() << FirstLines(d);
    }
    EXPECT_EQ(zqphone_uninit(), 0);
}

// A far end that re-INVITEs without SDP gets our offer in the 200 and answers it in
// its ACK: the stream restarts with that answer, or, when nothing in it can be used,
// the call is ended (a BYE) and the screens hear that it is over. sipp is the far
// end, over plain SIP; the phone only knows its server, it does not register.
TEST(PhoneEndToEnd, ReinviteWithoutOfferIsAnsweredInTheAck)
{
    struct Row {
        const char* name;
        const char* answerMedia;  // the ACK's media line ("": an SDP with none)
        int restartPort;          // the port the stream restarts towards; 0: the call is ended
    } rows[] = {
        {"new port", "m=audio 40002 RTP/AVP 18", 40002},
        {"no common codec", "m=audio 40004 RTP/AVP 0", 0},
        {"no media line", "", 0},
    };
    // One scenario file serves every row. Only the ACK's media line changes, through -key
    // answer_media.
    std::string scenario = TARVO_SOURCE_ROOT "/tests/src/sip/phone/sipp/reinvite_without_offer.xml";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The callback given to Zuv_callback_register is a captureless lambda, so it reaches this
        // row's storage through a static pointer that is re-pointed at the start of each row.
        struct Events {
            std::mutex lock;
            std::vector<std::pair<int, int>> seen;  // (event, code)
        };
        static Events* events = nullptr;
        Events mine;
        events = &mine;
        RecordingMediaEngine engine;
        ZuvNetwork net;
        net.localIp = "127.0.0.1";
        net.sipPort = 0;
        // Plain unframed SIP, since sipp is addressed directly rather than through the relay.
        net.framed = false;
        net.loopbackOnly = true;
        Zuv_set_network(net);
        ASSERT_EQ(Zuv_load_media_engine(&engine), 0);
        ASSERT_EQ(Zuv_callback_register([](int event, int, const char*, int code) {
                      std::lock_guard<std::mutex> g(events->lock);
                      events->seen.push_back({event, code});
                      return 0;
                  }),
                  0);
        // Initialised only after the network, the recording media engine and the callback are in
        // place.
        ASSERT_EQ(Zuv_init(0, "windows", "tarvo", "1.0.0"), 0);
        auto saw = [&](int event) {
            std::lock_guard<std::mutex> g(mine.lock);
            for (auto& e : mine.seen)
                if (e.first == event)
                    return true;
            return false;
        };
        int port = FreeUdpPort();
        ASSERT_EQ(Zuv_register(("127.0.0.1:" + std::to_string(port)).c_str(), "1001", "tarvo123", "1001", 0), 0);
        tarvo_test::TempDir scratch;
        std::string farLog = scratch.File("far.log");
        bool farOk = false;
        std::thread far([&] {
            // The media line is wrapped in single quotes because it contains spaces and goes
            // through the shell. An empty value yields an SDP with no media line.
            farOk = RunSipp("-sf " + scenario + " -i 127.0.0.1 -p " + std::to_string(port) + " -m 1 -key answer_media '" +
                                row.answerMedia + "' -trace_err -error_file " + farLog + ".err",
                            farLog);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (std::getenv("PHONE_E2E_LOGS"))
            sip_log_set_handler([](const char* line) { std::fprintf(stderr, "%s", line); });
        ASSERT_EQ(Zuv_call("20002"), 0);
        auto lastStartPort = [&] {
            auto starts = engine.Starts();
            return starts.empty() ? 0 : starts.back().remoteRtpPort;
        };
        bool done = false;
        // Polls every 20 ms, up to 500 × TimeScale times (10 s at scale 1). A restart row is done
        // when the last stream start targets the new port, the engine reports state 4 and
        // kZuvCallUpdated was seen. Any other row is done once kZuvCallEnded is seen.
        for (int i = 0; i < 500 * tarvo_test::TimeScale() && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = row.restartPort ? lastStartPort() == row.restartPort && engine.GetState() == 4 && saw(kZuvCallUpdated)
                                   : saw(kZuvCallEnded);
        }
        EXPECT_TRUE(done);
        auto starts = engine.Starts();
        if (row.restartPort) {
            // Two starts are expected: the first answer's stream and the restart toward the ACK's
            // port.
            EXPECT_EQ(starts.size(), 2u);
            EXPECT_FALSE(saw(kZuvCallEnded));
        } else {
            EXPECT_EQ(starts.size(), 1u);
            auto calls = engine.Calls();
            // Searches the engine's call log backwards for the last StartAudio, then requires a
            // StopAudio somewhere after it, so the aborted call left no stream running.
            auto lastStart = std::find(calls.rbegin(), calls.rend(), "StartAudio");
            EXPECT_NE(std::find(calls.rbegin(), lastStart, "StopAudio"), lastStart) << "the stream still runs";
        }
        if (!starts.empty())
            EXPECT_EQ(starts.front().remoteRtpPort, 40000);  // the first answer's stream
        EXPECT_EQ(Zuv_hangup_call(), 0);  // the user hangs up (nothing left to end after an abort)
        far.join();
        std::ifstream err(farLog + ".err");
        std::stringstream errText;
        errText << err.rdbuf();
        EXPECT_TRUE(farOk) << "the far end saw something unscripted: " << errText.str();
        EXPECT_EQ(Zuv_uninit(), 0);
        // Unloaded after Zuv_uninit, before the next row loads a fresh engine.
        Zuv_unload_media_engine();
    }
}

TEST(PhoneEndToEnd, DetectionRanksTheDoublesEchoServers)
{
    OperatorDouble d({.ttlSeconds = 180, .sipPeers = false});
    ASSERT_TRUE(d.Start()) << d.Log();
    int echo0 = d.Port("echo", 0), echo1 = d.Port("echo", 1), relay = d.Port("sip_relay");
    // The double drops one probe to echo0 and delays replies from the relay by 120 ms.
    std::string knobs = "{\"probe_faults\": {\"" + std::to_string(echo0) + "\": {\"drop\": 1}, \"" +
                        std::to_string(relay) + "\": {\"delay_ms\": 120}}}";
    d.ControlText("POST", "/knobs", knobs);
    // Candidates are given in the order echo0, relay, echo1, and Candidates() is checked in that
    // order below.
    gValue.mSipServers.Set({{"127.0.0.1"}, {echo0, relay, echo1}});
    // Clears the previous best server so the detector's choice can be seen.
    gValue.mBest.Set({});
    ZQDetect detector;
    ZQDetectTiming timing;
    // A 500 ms reply timeout lets the dropped probe count as lost quickly. Probes are spaced 50 ms
    // apart.
    timing.replyTimeoutMs = 500;
    timing.gapMs = 50;
    detector.SetTiming(timing);
    std::mutex lock;
    std::condition_variable cv;
    int result = -1;
    // The notification may come from another thread, so the result is stored under the lock and
    // waiters are woken.
    detector.SetNotify([&](LPARAM l) {
        std::lock_guard<std::mutex> g(lock);
        result = static_cast<int>(l);
        cv.notify_all();
    });
    detector.Start(nullptr);
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(cv.wait_for(l, tarvo_test::Scaled(std::chrono::seconds(20)), [&] { return result >= 0; }));
    }
    EXPECT_EQ(result, 0);
    auto c = detector.Candidates();
    ASSERT_EQ(c.size(), 3u);
    // The dropped probe leaves echo0 one reply short of the other two candidates, which received 5
    // each.
    EXPECT_EQ(c[0].replies, 4);
    EXPECT_EQ(c[1].replies, 5);
    EXPECT_EQ(c[2].replies, 5);
    EXPECT_EQ(gValue.mBest.Get().mBestPort, echo1);  // all echoes and the smallest delay
}

} // namespace
