/*
 * Drives the UA API directly against sipp scenarios run as child processes. The tests cover digest
 * registration, a call with early media and a BYE with Reason, each failure response mapped
 * through SipMapCallFailure, and an incoming call that is cancelled while a second INVITE gets
 * 486. Each test takes a free loopback UDP port, starts Sipp on it, waits for UA events, then
 * requires sipp to exit 0, printing its output on failure. Sipp's destructor kills the child if
 * Wait never reaped it.
 */
#include "UaTestSupport.h"

#include "src/sip/SipFailure.h"

#include "tests/TempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// TARVO_SOURCE_ROOT comes from the build. Scenario names without a slash are looked up under this
// folder.
const std::string kScenarios = std::string(TARVO_SOURCE_ROOT) + "/tests/src/sip/scenarios/";

// Binds port 0 on loopback so the kernel picks a port, reads that port back, then closes the
// socket so sipp can bind it.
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

// One sipp run in a temporary folder; killed if it outlives the test.
class Sipp {
public:
    Sipp(const std::string& scenario, int port, const std::vector<std::string>& extra)
    {
        // A bare name is looked up in the scenarios folder; anything with a slash, such as a
        // generated file, is used as given.
        std::string path = scenario.find('/') == std::string::npos ? kScenarios + scenario : scenario;
        std::vector<std::string> args = {"sipp", "-sf", path, "-i", "127.0.0.1", "-p",
                                         std::to_string(port), "-m", "1", "-nostdin", "-timeout", "30s",
                                         "-timeout_error", "-trace_err"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = fork();
        if (m_pid == 0) {
            // The child works in the temp folder so sipp's trace files land next to sipp.out,
            // where Output() collects them. Exit codes 126 and 127 mark a failed chdir or exec.
            if (chdir(m_dir.Path().c_str()) != 0)
                _exit(126);
            int out = open("sipp.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // stdout and stderr both go to sipp.out.
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("sipp", argv.data());
            _exit(127);
        }
        // There is no readiness signal; the parent only sleeps 300 ms before the UA starts
        // sending.
        usleep(300 * 1000);  // let it bind its port
    }
    ~Sipp()
    {
        // Only a child that Wait has not reaped is killed; it is then reaped so no zombie remains.
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // sipp's exit status (0: every call succeeded), -1 when it is still running after timeoutMs.
    int Wait(int timeoutMs = 20000)
    {
        // Polls every 20 ms, so the default 20000 ms allows about 1000 polls. A return of -2 means
        // sipp ended on a signal rather than by exiting.
        for (int waited = 0; waited <= timeoutMs; waited += 20) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            usleep(20 * 1000);
        }
        return -1;
    }
    std::string Output() const
    {
        std::string all;
        // Joins every file in the run's folder, each under a "== name" line, for failure messages.
        for (auto& e : std::filesystem::directory_iterator(m_dir.Path())) {
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            all += "== " + e.path().filename().string() + "\n" + ss.str();
        }
        return all;
    }

private:
    tarvo_test::TempDir m_dir;
    pid_t m_pid = -1;
    bool m_done = false;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Replace(std::string* text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again.
    for (size_t p = text->find(what); p != std::string::npos; p = text->find(what, p + with.size()))
        text->replace(p, what.size(), with);
}

UaPtr PlainUa(UaOptions o = {})
{
    return MakeUa(o, false);
}

// The first REGISTER gets a 401, reported as a failure. UaRegisterRetryAuth resends with the
// credentials added above, whose password is also passed to sipp as a key. An update to 0 then
// unregisters.
TEST(Sipp, RegisterWithDigestThenUnregister)
{
    int port = FreeUdpPort();
    Sipp sipp("uas_register_digest.xml", port, {"-key", "password", "s3cret"});
    UaPtr ua = PlainUa();
    UaAddCredentials(ua.get(), {"10001", "10001@127.0.0.1", "s3cret", "sipp.test"});
    UaRegisterParams p;
    p.registrar = "sip:127.0.0.1:" + std::to_string(port);
    p.aor = "sip:10001@127.0.0.1";
    int rid = UaRegister(ua.get(), p);
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationFailure, &e));
    EXPECT_EQ(e.status, 401);
    ASSERT_EQ(UaRegisterRetryAuth(ua.get(), rid), kUaOk);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e)) << sipp.Output();
    ASSERT_EQ(UaRegisterUpdate(ua.get(), rid, 0), kUaOk);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::RegistrationSuccess, &e));
    EXPECT_EQ(UaEventExpires(e), 0);
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Output();
}

// sipp answers 180, then 183 with SDP, then 200. The UA acknowledges, and the Reason on sipp's BYE
// maps to hang-up status 550.
TEST(Sipp, CallWithEarlyMediaAnswerAndByeWithReason)
{
    int port = FreeUdpPort();
    Sipp sipp("uas_call.xml", port, {});
    UaPtr ua = PlainUa();
    UaInviteParams p;
    p.to = "sip:20002@127.0.0.1:" + std::to_string(port);
    p.from = "sip:10001@127.0.0.1";
    p.sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 15004 RTP/AVP 18 101\r\n";
    int cid = UaCallInvite(ua.get(), p);
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallRinging, &e)) << sipp.Output();
    EXPECT_EQ(e.status, 180);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallRinging, &e));
    EXPECT_EQ(e.status, 183);
    EXPECT_NE(e.body.find("m=audio"), std::string::npos);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallAnswered, &e));
    // The ACK is sent by an explicit call with an empty body, because the offer already went out
    // in the INVITE.
    ASSERT_EQ(UaCallAck(ua.get(), cid, ""), kUaOk);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallClosed, &e)) << sipp.Output();
    EXPECT_EQ(SipHangupStatus(UaEventHeader(e, "reason")), 550);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallReleased, &e));
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Output();
}

// Extends the signalling test's table with rows where the phrase decides the mapping. 487 Request
// Terminated maps to kSipReasonUnknown and 488 Not Acceptable Here to kSipReasonOther, while 487
// User Invalid and 488 User Freeze map to account reasons and pass on 503 and 502.
TEST(Sipp, EveryFailureRowFromARealPeer)
{
    struct Row {
        const char* status;
        const char* phrase;
        const char* reason;  // Reason header, "" for none
        int reasonCode;
        int passedOn;
    };
    const Row rows[] = {
        {"403", "Forbidden", "SIP;text=\"balance is not enough\"", kSipReasonNoBalance, 402},
        {"403", "Forbidden", "", kSipReasonForbidden, 403},
        {"403", "Denied", "", kSipReasonProxyAuthFailed, 403},
        {"404", "Not Found", "", kSipReasonNotFound, 404},
        {"415", "Unsupported Media Type", "", kSipReasonMedia, 415},
        {"480", "Temporarily Unavailable", "", kSipReasonTemporarilyUnavailable, 480},
        {"486", "Busy Here", "", kSipReasonBusy, 486},
        {"487", "User Invalid", "", kSipReasonAccountExpired, 503},
        {"487", "Request Terminated", "", kSipReasonUnknown, 487},
        {"488", "User Freeze", "", kSipReasonAccountFrozen, 502},
        {"488", "Not Acceptable Here", "", kSipReasonOther, 488},
        {"503", "Service Unavailable", "", kSipReasonServerUnreachable, 530},
        {"600", "Busy Everywhere", "", kSipReasonDoNotDisturb, 600},
        {"603", "Decline", "", kSipReasonDeclined, 603},
    };
    // One UA serves all rows; only the sipp run and its port change per row.
    UaOptions o;
    o.userAgent = "Tarvo test";  // the scenario checks it on the ACK
    UaPtr ua = PlainUa(o);
    for (const auto& r : rows) {
        int port = FreeUdpPort();
        std::string text = ReadText(kScenarios + "uas_fail.xml");
        Replace(&text, "@STATUS@", r.status);
        Replace(&text, "@PHRASE@", r.phrase);
        // With no Reason, the placeholder becomes an X-Note header, so the template always
        // receives a header line.
        Replace(&text, "@REASON@", *r.reason ? std::string("Reason: ") + r.reason : "X-Note: none");
        tarvo_test::TempDir dir;
        std::ofstream(dir.File("fail.xml")) << text;
        Sipp sipp(dir.File("fail.xml"), port, {});
        UaInviteParams p;
        p.to = "sip:20002@127.0.0.1:" + std::to_string(port);
        p.from = "sip:10001@127.0.0.1";
        UaCallInvite(ua.get(), p);
        UaEvent e;
        bool failed = false;
        // Allows up to 100 waits of 100 ms, about 10 s, skipping other events such as provisional
        // ones. A failure of any of the three classes ends the loop.
        for (int i = 0; i < 100 && !failed; ++i) {
            if (!UaEventWait(ua.get(), 100, &e))
                continue;
            failed = e.type == UaEventType::CallRequestFailure || e.type == UaEventType::CallServerFailure ||
                     e.type == UaEventType::CallGlobalFailure;
        }
        ASSERT_TRUE(failed) << r.status << " " << sipp.Output();
        SipFailure f;
        // The mapping runs here in the test on the event's status, phrase and reason header, so
        // these rows check SipMapCallFailure on real traffic.
        ASSERT_TRUE(SipMapCallFailure(e.status, e.reasonPhrase, UaEventHeader(e, "reason"), &f));
        EXPECT_EQ(f.reason, r.reasonCode) << r.status << " " << r.phrase;
        EXPECT_EQ(f.status, r.passedOn) << r.status << " " << r.phrase;
        EXPECT_EQ(sipp.Wait(), 0) << r.status << " " << sipp.Output();
    }
}

// sipp acts as the caller toward the UA's port. The first INVITE is answered 183 with SDP, and a
// second INVITE that arrives while the first rings gets 486. sipp then cancels the first call,
// which must come back as CallCancelled on the first cid.
TEST(Sipp, IncomingCallAnswered183ThenCancelledAndSecondInviteBusy)
{
    UaPtr ua = PlainUa();
    int port = FreeUdpPort();
    Sipp sipp("uac_cancel.xml", port, {"-s", "10001", "127.0.0.1:" + std::to_string(UaLocalPort(ua.get()))});
    UaEvent e;
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallInvite, &e)) << sipp.Output();
    int first = e.cid;
    std::string answer = "v=0\r\no=- 2 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                         "m=audio 15006 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
    ASSERT_EQ(UaCallAnswer(ua.get(), first, 183, answer), kUaOk);
    // While the first call rings, a second one is busy.
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallInvite, &e)) << sipp.Output();
    EXPECT_NE(e.cid, first);
    ASSERT_EQ(UaCallAnswer(ua.get(), e.cid, 486, ""), kUaOk);
    ASSERT_TRUE(WaitFor(ua.get(), UaEventType::CallCancelled, &e)) << sipp.Output();
    EXPECT_EQ(e.cid, first);
    EXPECT_EQ(sipp.Wait(), 0) << sipp.Output();
}

} // namespace
