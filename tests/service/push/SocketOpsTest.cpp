// The push connection against the operator double's push server: login,
// heartbeats, pushed messages (whole, coalesced, split, long), forced
// offline, a dropped connection, logout, and logout racing the workers.
#include "service/PushPacket.h"
#include "service/SocketOps.h"
#include "service/TaskSession.h"
#include "service/ZQmobrv.h"

#include "app/ZQValue.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiThread.h"
#include "tests/TempDir.h"
#include "tests/service/ResultWindow.h"
#include "platform/Paths.h"
#include "tests/app/AppTestEnv.h"
#include "tests/OperatorDouble.h"
#include "tests/ThreadSleeps.h"
#include "tests/WaitUntil.h"

#include <gtest/gtest.h>

#include <regex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using tarvo_test::OperatorDouble;
using tarvo_test::WaitUntil;

namespace {

constexpr const char* kUid = "1001";
constexpr const char* kPassword = "tarvo123"; // the double's demo account

// Records every "TCPMsg" notice.
using PushWindow = servicetest::ResultWindow;

// Pumps the UI queue until pred holds (bounded).
bool PumpUntil(const std::function<bool()>& pred)
{
    return WaitUntil([&] {
        platform::ui::PumpMessages();
        return pred();
    });
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

class PushConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(double_.ok()) << "the operator double did not start";
        double_.Reset();
        ASSERT_EQ(platform::ui::UiThreadStart(), 0);
        ASSERT_TRUE(window_.Create());
        SetPushTargetWindow(window_.m_hWnd);
        config_.deviceId = "00-11-22-33-44-55";
        config_.logPath = dir_.File("tcp.log");
        PushTiming& t = config_.timing;
        t.connectTickMs = 20;
        t.connectPauseMs = 20;
        t.heartbeatMs = 3600 * 1000; // no heartbeat unless a test asks for one
        t.recvFirstPauseMs = 0;
        t.recvIdleMs = 10;
        t.socketTimeoutMs = 2000;
        t.connectTimeoutMs = 2000;
        t.retry = {20, 200};
        // Signed in as the account the logins name: its pushed messages are taken.
        BeginTaskSession();
        gValue.mUid.Set(kUid);
    }
    void TearDown() override
    {
        tcp_stop();
        EndTaskSession();
        tcp_configure({});
        SetPushTargetWindow(nullptr);
        platform::ui::UiThreadStop();
    }

    void Start()
    {
        tcp_configure(config_);
        ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", double_.Port("push"), "1.0.0"), 0);
        tcp_set_push_callback(OnPushPacket);
        ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 1; }));
    }
    void StartAndLogin()
    {
        Start();
        ASSERT_EQ(tcp_login(kUid, kPassword, CurrentTaskSession()), 0);
        ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
    }
    size_t CountTcpMsg() const
    {
        size_t n = 0;
        for (const auto& r : window_.results)
            n += r.first == "TCPMsg" && r.second == 1;
        return n;
    }
    // Until the push server holds exactly n connections (those of earlier
    // tests end, ours is registered).
    bool WaitForServerConnections(Json::ArrayIndex n)
    {
        return WaitUntil([&] { return double_.Control("GET", "/push/connections").size() == n; });
    }
    void Push(Json::Value request) { double_.Control("POST", "/push/message", request); }
    std::string TcpLogText() const { return ReadAll(dir_.File("tcp.log")); }

    OperatorDouble& double_ = OperatorDouble::ForProgram();
    tarvo_test::TempDir dir_;
    PushWindow window_;
    PushConfig config_;
};

} // namespace

// Signed in and with nothing pushed, the workers sleep until they have work:
// none wakes to look at a quiet socket, a connection that is fine or a
// heartbeat that is half a minute away.
TEST_F(PushConnection, SignedInAndQuietTheWorkersSleep)
{
    config_.timing = PushTiming{};
    config_.timing.recvFirstPauseMs = 0;
    // Only the connection's own threads count (a sanitizer's runtime has a
    // thread of its own that wakes ten times a second).
    const auto earlier = tarvo_test::SleepsByThread();
    StartAndLogin();
    // The connect worker's pause after its connection attempt ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(config_.timing.connectPauseMs + 300));
    const auto before = tarvo_test::SleepsByThread();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto after = tarvo_test::SleepsByThread();
    for (const auto& [tid, count] : after) {
        auto it = before.find(tid);
        if (it != before.end() && !earlier.contains(tid)) {
            EXPECT_EQ(count - it->second, 0) << "thread " << tid << " woke " << count - it->second << " times in 3 s";
        }
    }
    EXPECT_EQ(tcp_is_logged_in(), 1);
    // A stop still ends every wait at once: the next test starts clean.
}

TEST_F(PushConnection, LoginIsAcceptedAndTheLogNeverShowsItsBytes)
{
    StartAndLogin();
    const Json::Value logins = double_.PushRecords("login");
    ASSERT_EQ(logins.size(), 1u);
    const Json::Value& login = logins[0];
    EXPECT_TRUE(login["compact"].asBool());
    EXPECT_TRUE(login["body"]["password_ok"].asBool());
    EXPECT_EQ(login["body"]["deviceid"].asString(), "00-11-22-33-44-55");
    EXPECT_EQ(login["body"]["brandid"].asString(), "2");
    EXPECT_EQ(login["body"]["v"].asString(), "1.0.0");
    EXPECT_EQ(login["result"].asInt(), 0);

    const std::string log = TcpLogText();
    // The login answer is still enciphered when it is logged: hex, never raw bytes.
    const size_t answerAt = log.find("收到登录回应包,回应:");
    ASSERT_NE(answerAt, std::string::npos);
    const size_t from = answerAt + std::string("收到登录回应包,回应:").size();
    const std::string answer = log.substr(from, log.find("!", from) - from);
    EXPECT_TRUE(std::regex_match(answer, std::regex("([0-9a-f]{2} )+"))) << answer;
    EXPECT_NE(log.find("发送数据:" + std::to_string(8 + login["length"].asInt())), std::string::npos);
    EXPECT_EQ(log.find("20 01 00 01"), std::string::npos) << "a login packet was dumped";
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(tcp_login(kUid, kPassword, CurrentTaskSession()), 1) << "already logged in";
}

TEST_F(PushConnection, ARefusedLoginIsTriedAgainAsAfterADrop)
{
    // The push server fails its logins for a while (its own trouble).
    ASSERT_TRUE(double_.Knobs(R"({"push_login_result": 3})"));
    Start();
    ASSERT_EQ(tcp_login(kUid, kPassword, CurrentTaskSession()), 0);
    ASSERT_TRUE(WaitUntil([&] { return TcpLogText().find("错误码3:服务器处理异常") != std::string::npos; }));
    EXPECT_EQ(tcp_is_logged_in(), 0);
    // Not left connected and logged out: a new connection, a new login.
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("connect") >= 2 && double_.CountPush("login") >= 2; }));
    ASSERT_TRUE(double_.Knobs(R"({"push_login_result": null})"));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
    EXPECT_NE(TcpLogText().find("tcp重新登录!"), std::string::npos);

    // Pushes reach the window again.
    Json::Value request;
    request["message"]["title"] = "after a refusal";
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 1; }));
}

// A refusal that the same login cannot change (1: the account or its password
// is not known; 2: a malformed request) is not tried again, on a new
// connection or the same: not until the next sign-in, which is.
TEST_F(PushConnection, ALoginRefusedForGoodIsNotTriedAgainUntilTheNextSignIn)
{
    for (int result : {1, 2}) {
        SCOPED_TRACE(result);
        double_.Reset();
        ASSERT_TRUE(double_.Knobs("{\"push_login_result\": " + std::to_string(result) + "}"));
        Start();
        ASSERT_EQ(tcp_login(kUid, kPassword, CurrentTaskSession()), 0);
        ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 0; }));
        // Many retry waits (20 ms, growing to 200 ms) later...
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_EQ(double_.CountPush("connect"), 1);
        EXPECT_EQ(double_.CountPush("login"), 1);
        EXPECT_EQ(tcp_is_connected(), 0);

        // The sign-out and the next sign-in: connected at once, and its login is sent.
        EndTaskSession();
        tcp_logout();
        ASSERT_TRUE(double_.Knobs(R"({"push_login_result": null})"));
        BeginTaskSession();
        ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 1; }));
        ASSERT_EQ(tcp_login(kUid, kPassword, CurrentTaskSession()), 0);
        ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
        EXPECT_EQ(double_.CountPush("login"), 2);
        tcp_stop();
    }
}

// With the server down the attempts come ever further apart, up to the
// longest wait; a sign-out starts them over at once.
TEST_F(PushConnection, WithTheServerDownTheAttemptsBackOff)
{
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> attempts; // connect passes with no connection
    config_.passProbe = [&](PushWorker worker) {
        if (worker == PushWorker::kConnect && tcp_is_connected() == 0) {
            std::lock_guard<std::mutex> guard(lock);
            attempts.push_back(std::chrono::steady_clock::now());
        }
    };
    config_.timing.retry = {50, 60000};
    double_.Control("POST", "/push/down", Json::Value(Json::objectValue));
    tcp_configure(config_);
    ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", double_.Port("push"), "1.0.0"), 0);
    const auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return attempts.size();
    };
    // A pass begins before its wait: the first attempt at once, then waits of
    // 50, 100, 200, 400, 800 and 1600 ms between the passes that follow.
    ASSERT_TRUE(WaitUntil([&] { return count() >= 8; }, std::chrono::seconds(30)));
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 2; i < 8; ++i)
            EXPECT_GE(attempts[i] - attempts[i - 1], std::chrono::milliseconds(50 << (i - 2))) << "wait " << i;
    }
    // Now in a wait of 3200 ms: the sign-out ends it.
    const auto signOut = std::chrono::steady_clock::now();
    tcp_logout();
    ASSERT_TRUE(WaitUntil([&] { return count() >= 9; }, std::chrono::seconds(30)));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_LT(attempts[8] - signOut, std::chrono::milliseconds(2000));
    }
    // Back up: connected after one more wait at most.
    double_.Control("POST", "/push/up", Json::Value(Json::objectValue));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 1; }, std::chrono::seconds(30)));
    tcp_stop(); // the workers call the probe, which uses this test's locals
}

// The sign-out finds the link down: the login goes with its session, and the
// link back logs nobody in; the next account's own login is sent and its
// messages are taken, and nothing of the signed-out account's.
TEST_F(PushConnection, ASignOutWhileTheLinkIsDownLogsNobodyInWhenItComesBack)
{
    StartAndLogin();
    double_.Control("POST", "/push/down", Json::Value(Json::objectValue));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 0; }));
    // The sign-out, as the main window makes it.
    EndTaskSession();
    EXPECT_EQ(tcp_logout(), -1) << "no connection to log out on";
    BeginTaskSession();
    gValue.mUid.Set("2002");
    double_.Control("POST", "/push/up", Json::Value(Json::objectValue));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 1; }));
    // Many connect-worker passes later, still nobody logged in.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(double_.CountPush("login"), 1);
    EXPECT_EQ(tcp_is_logged_in(), 0);

    ASSERT_EQ(tcp_login("2002", "second456", CurrentTaskSession()), 0);
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
    const Json::Value logins = double_.PushRecords("login");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1]["body"]["uid"].asString(), "2002");
    EXPECT_EQ(logins[1]["result"].asInt(), 0);
    Json::Value request;
    request["uid"] = "2002";
    request["message"]["title"] = "for 2002";
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 1; }));
    EXPECT_EQ(gValue.mPushMsg.Get().title, "for 2002");
}

TEST_F(PushConnection, HeartbeatsThatGoUnansweredReplaceTheConnection)
{
    // The server takes the bytes and never answers: a route lost on the way,
    // a hung server. Short ticks stand in for the half-minute between beats.
    config_.timing.heartbeatMs = 30;
    ASSERT_TRUE(double_.Knobs(R"({"push_heartbeat_answer": false})"));
    StartAndLogin();
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("connect") >= 2 && double_.CountPush("login") >= 2; }));
    const std::string log = TcpLogText();
    EXPECT_NE(log.find("心跳无回应,连接已断开,重新连接!"), std::string::npos);
    // Two heartbeats went out unanswered on the first connection before it was given up.
    EXPECT_GE(double_.CountPush("heartbeat"), 2);
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));

    // Answered heartbeats keep the connection.
    ASSERT_TRUE(double_.Knobs(R"({"push_heartbeat_answer": true})"));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
    const int connections = double_.CountPush("connect");
    const int beats = double_.CountPush("heartbeat");
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("heartbeat") >= beats + 6; }));
    EXPECT_LE(double_.CountPush("connect"), connections + 1); // one that was under way, at most
    EXPECT_EQ(tcp_is_connected(), 1);
}

TEST_F(PushConnection, AHeartbeatGoesOutEveryInterval)
{
    config_.timing.heartbeatMs = 50;
    StartAndLogin();
    const auto since = std::chrono::steady_clock::now();
    const int earlier = double_.CountPush("heartbeat");
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("heartbeat") >= earlier + 4; }));
    // Four heartbeats hold at least three whole intervals: never faster than that.
    EXPECT_GE(std::chrono::steady_clock::now() - since, std::chrono::milliseconds(3 * 50));
    for (const Json::Value& beat : double_.PushRecords("heartbeat"))
        EXPECT_EQ(beat["length"].asInt(), 0);
    ASSERT_TRUE(WaitUntil([&] { return TcpLogText().find("收到心跳包回应!") != std::string::npos; }));
    const std::string log = TcpLogText();
    EXPECT_NE(log.find("发送数据 8 ：20 01 00 02 00 00 00 00 "), std::string::npos);
    EXPECT_NE(log.find("成功发送心跳包8"), std::string::npos);
    EXPECT_EQ(tcp_is_logged_in(), 1);
}

TEST_F(PushConnection, APushedMessagePostsTCPMsgWithTheMessageInGlobalValues)
{
    StartAndLogin();
    Json::Value message;
    message["title"] = Utf8(u8"新消息");
    message["content"] = std::string(3000, 'c'); // far over one receive of the old client
    message["button_text"] = Utf8(u8"查看");
    message["redirect_type"] = "out";
    message["redirect_target"] = "http://127.0.0.1/page";
    message["push_id"] = "42";
    Json::Value request;
    request["message"] = message;
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 1; }));
    TPushMsg got = gValue.mPushMsg.Get();
    EXPECT_EQ(got.title, "新消息");
    EXPECT_EQ(got.content, std::string(3000, 'c'));
    EXPECT_EQ(got.buttonText, "查看");
    EXPECT_EQ(got.targetType, "out");
    EXPECT_EQ(got.target, "http://127.0.0.1/page");
    EXPECT_EQ(got.pushId, "42");
    EXPECT_EQ(got.kind, 3);

    // An in-program target: the page of the in-app link.
    Json::Value inApp;
    inApp["title"] = "t";
    inApp["redirect_type"] = "in";
    inApp["url"] = "tarvo://inline?param=%7B%22page%22%3A%223010%22%7D";
    request["message"] = inApp;
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 2; }));
    got = gValue.mPushMsg.Get();
    EXPECT_EQ(got.target, "3010");
    EXPECT_EQ(got.content, std::string(3000, 'c')) << "members the message lacks keep their value";
}

TEST_F(PushConnection, CoalescedAndSplitPacketsEachGiveOneMessage)
{
    StartAndLogin();
    Json::Value request;
    request["message"]["title"] = "many";
    request["coalesce"] = true;
    request["repeat"] = 3;
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 3; }));

    Json::Value split;
    split["message"]["title"] = "split";
    split["message"]["content"] = std::string(1500, 's');
    split["split_ms"] = 100;
    Push(split);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 4; }));
    EXPECT_EQ(gValue.mPushMsg.Get().title, "split");
    EXPECT_EQ(gValue.mPushMsg.Get().content.size(), 1500u);
    EXPECT_EQ(tcp_is_logged_in(), 1) << "the stream stayed in step";
}

TEST_F(PushConnection, ForcedOfflineEndsTheSessionWithoutAnAutomaticLogin)
{
    StartAndLogin();
    double_.Control("POST", "/push/offline", Json::Value(Json::objectValue));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 0; }));
    EXPECT_NE(TcpLogText().find("收到强制下线通知!"), std::string::npos);
    EXPECT_EQ(tcp_is_connected(), 1);
    // Several connect-worker passes later still no second login...
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(double_.CountPush("login"), 1);
    // ...but the next explicit one is sent and answered.
    ASSERT_EQ(tcp_login(kUid, kPassword, CurrentTaskSession()), 0);
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
    EXPECT_EQ(double_.CountPush("login"), 2);
}

// The same account signed in on another computer, by a client that, like
// ours, logs in again whenever its connection is gone.
class OtherComputer {
public:
    explicit OtherComputer(int port) : m_port(port), m_thread([this](std::stop_token stop) { Run(stop); }) {}
    int Logins() const { return m_logins; }
    bool Connected() const { return m_connected; }

private:
    void Run(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(m_port));
            timeval wait{0, 20 * 1000};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                const std::string login =
                    BuildPushLoginPacket({"66-77-88-99-AA-BB", "tarvo", "1.0.0"}, kUid, kPassword);
                if (send(fd, login.data(), login.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(login.size())) {
                    ++m_logins;
                    m_connected = true;
                    char buffer[256];
                    while (!stop.stop_requested()) {
                        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                            break; // forced offline and closed: connect and log in again
                    }
                    m_connected = false;
                }
            }
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const int m_port;
    std::atomic<int> m_logins{0};
    std::atomic<bool> m_connected{false};
    std::jthread m_thread;
};

// With a server that lets an account have one session, a forced-offline
// notice that left the login wanted would have our client take the account
// back at its next connection, the other computer take it back in turn, and
// so on for as long as both run. Ours gives it up.
TEST_F(PushConnection, ASessionEndedByAnotherDoesNotTakeTheAccountBack)
{
    ASSERT_TRUE(double_.Knobs(R"({"push_one_session": true})"));
    StartAndLogin();
    {
        OtherComputer other(double_.Port("push"));
        ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 0; }));
        // Many connect-worker passes (20 ms each) and reconnections later...
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(double_.CountPush("login"), 2);
        EXPECT_EQ(double_.CountPush("forced_offline"), 1);
        EXPECT_EQ(other.Logins(), 1);
        EXPECT_TRUE(other.Connected());
        EXPECT_EQ(tcp_is_logged_in(), 0);
        EXPECT_EQ(tcp_is_connected(), 1);
    }
    EXPECT_NE(TcpLogText().find("收到强制下线通知!"), std::string::npos);
    EXPECT_EQ(TcpLogText().find("tcp重新登录!"), std::string::npos);
}

TEST_F(PushConnection, ADroppedConnectionIsNoticedAtOnceAndLoggedInAgain)
{
    // No heartbeat runs: only the receive worker can notice the drop.
    StartAndLogin();
    ASSERT_TRUE(WaitForServerConnections(1));
    EXPECT_EQ(double_.Control("POST", "/push/drop", Json::Value(Json::objectValue))["connections"].asInt(), 1);
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("connect") == 2 && double_.CountPush("login") == 2; }));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_logged_in() == 1; }));
    const std::string log = TcpLogText();
    EXPECT_NE(log.find("连接断开，服务器主动断开！"), std::string::npos);
    EXPECT_NE(log.find("tcp重新登录!"), std::string::npos);
    EXPECT_EQ(double_.PushRecords("login")[1]["result"].asInt(), 0);

    // Messages reach the window over the new connection.
    Json::Value request;
    request["message"]["title"] = "after";
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 1; }));
}

TEST_F(PushConnection, LogoutClosesAndTheClientReconnectsWithoutLogin)
{
    StartAndLogin();
    EXPECT_EQ(tcp_logout(), 0);
    EXPECT_EQ(tcp_is_logged_in(), 0);
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("logout") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("connect") == 2 && tcp_is_connected() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(double_.CountPush("login"), 1);
    EXPECT_EQ(tcp_is_logged_in(), 0);
}

TEST_F(PushConnection, LogoutRacingReceiveAndHeartbeatStaysConsistent)
{
    config_.timing.heartbeatMs = 1;
    // Heartbeats sent by the hundred, faster than any answer can come: not a
    // dead connection, which is not what this test is about.
    config_.timing.unansweredHeartbeats = 1000000;
    StartAndLogin();
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        Json::Value request;
        request["message"]["title"] = "race";
        request["repeat"] = 5;
        request["coalesce"] = true;
        request["logged_in_only"] = false;
        while (!done)
            Push(request);
    });
    std::thread beater([&] {
        while (!done)
            tcp_send_heartbeat();
    });
    int loginsAnswered = 0;
    int logouts = 0;
    for (int round = 0; round < 15; ++round) {
        if (!WaitUntil([] { return tcp_is_connected() == 1; }))
            break;
        tcp_login(kUid, kPassword, CurrentTaskSession());
        loginsAnswered += WaitUntil([] { return tcp_is_logged_in() == 1; }, std::chrono::milliseconds(2000));
        logouts += tcp_logout() == 0;
        platform::ui::PumpMessages();
    }
    done = true;
    pusher.join();
    beater.join();
    EXPECT_EQ(tcp_is_logged_in(), 0);
    // The heartbeats flood the double's record list: its counters tell.
    const Json::Value counters = double_.Control("GET", "/counters");
    EXPECT_GE(counters["push_connections"].asInt(), 10);
    EXPECT_GE(counters["push_heartbeats"].asInt(), 10);
    EXPECT_GE(loginsAnswered, 10);
    EXPECT_GE(logouts, 10);
    tcp_stop();
    EXPECT_EQ(tcp_is_connected(), 0);
}

TEST_F(PushConnection, ASendOnAConnectionTheServerClosedFailsQuietlyAndTheClientReconnects)
{
    // The receive worker waits long here, so only the send can find the close;
    // SIGPIPE's default action would end this test program.
    config_.timing.recvFirstPauseMs = 3600 * 1000;
    Start();
    ASSERT_TRUE(WaitForServerConnections(1));
    ASSERT_EQ(double_.Control("POST", "/push/drop", Json::Value(Json::objectValue))["connections"].asInt(), 1);
    ASSERT_TRUE(WaitUntil([] { return tcp_send_heartbeat() == -1; }));
    EXPECT_NE(TcpLogText().find("可能网络断开,发送心跳包异常...-1"), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return double_.Control("GET", "/counters")["push_connections"].asInt() == 2; }));
    ASSERT_TRUE(WaitUntil([] { return tcp_is_connected() == 1; }));
}

TEST_F(PushConnection, AConnectionThatIsNotAcceptedTimesOut)
{
    // A listener whose queue is full: the system drops further connection
    // requests, so a connect neither succeeds nor fails by itself.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    config_.timing.connectTimeoutMs = 300;
    tcp_configure(config_);
    ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", ntohs(addr.sin_port), "1.0.0"), 0);
    ASSERT_TRUE(WaitUntil([&] { return TcpLogText().find("连接路由服务器失败,错误码:110") != std::string::npos; }));
    EXPECT_EQ(tcp_is_connected(), 0);
    tcp_stop();
    for (int fd : fillers)
        close(fd);
    close(listener);
}

TEST(PushLoginAgainstTheDouble, ThePacketIsTheOneTheDoubleBuildsItself)
{
    // The double codes RC4, the compact JSON and the framing on its own.
    struct Case {
        const char* brand;
        const char* uid;
        const char* password;
    } cases[] = {{"tarvo", "1001", "abc"}, {"lumor", "13800000001", "tarvo123"}, {"other", "u", "p"}};
    for (const Case& c : cases) {
        const std::string command = std::string("python3 -c \"import sys; sys.path.insert(0, '") + TARVO_SOURCE_ROOT +
                                    "/tools/operator'); import wire; print(wire.push_login_packet('" + c.brand +
                                    "', '00-11-22-33-44-55', '1.0.0', '" + c.uid + "', '" + c.password +
                                    "').hex())\"";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[4096] = {};
        const bool read = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        ASSERT_TRUE(read) << c.brand;
        std::string hex;
        for (unsigned char b : BuildPushLoginPacket({"00-11-22-33-44-55", c.brand, "1.0.0"}, c.uid, c.password)) {
            char two[3];
            snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        EXPECT_EQ(hex + "\n", line) << c.brand;
        if (std::string(c.password) == "abc") {
            EXPECT_EQ(hex.substr(0, 32), "2001000100000079b035e48c9a035c44");
        }
    }
}

// The two push tasks as sign-in starts them: "TCPLink" finds the configured
// server, starts the client and posts 0; "TCPLogin" waits for the connection
// and signs in, posting nothing.
TEST_F(PushConnection, LinkAndLoginTasksStartAndSignInTheClient)
{
    tarvo_test::TempDir app;
    tarvo_test::ScopedEnv env;
    env.Set("TARVO_APP_DIR", app.Path());
    ASSERT_TRUE(platform::WriteFileAtomic(app.File("appconfig.ini"),
                                          "[sysconfig]\r\npc_push_server=127.0.0.1\r\npc_push_port=" +
                                              std::to_string(double_.Port("push")) + "\r\n"));
    gValue.mBrandId = "tarvo";
    gValue.mVersion = "1.0.0";
    gValue.mUid.Set(kUid);
    gValue.mPassword = kPassword;
    tcp_configure(config_);

    ZQmobrv link, login;
    link.Start(window_.m_hWnd, "TCPLink");
    login.Start(window_.m_hWnd, "TCPLogin");
    ASSERT_TRUE(PumpUntil([&] { return !link.Running(); }));
    ASSERT_TRUE(PumpUntil([] { return tcp_is_logged_in() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return !login.Running(); }));
    platform::ui::PumpMessages();
    ASSERT_EQ(window_.results.size(), 1u) << "only TCPLink reports";
    EXPECT_EQ(window_.results[0].first, "TCPLink");
    EXPECT_EQ(window_.results[0].second, 0);
    EXPECT_EQ(gValue.mPushServer.Get().mPushServerPort, double_.Port("push"));
    EXPECT_EQ(double_.CountPush("login"), 1);
}

// A fault inside one pass of a worker is logged with the worker's own text and
// the worker carries on: the connection still comes up, heartbeats still go
// out and pushed messages still arrive.
TEST_F(PushConnection, AFailedPassIsLoggedAndTheWorkerGoesOn)
{
    std::atomic<int> failures[3] = {1, 1, 1}; // connect, heart, receive: fail the first pass of each
    config_.passProbe = [&failures](PushWorker worker) {
        if (failures[int(worker)].fetch_sub(1) > 0)
            throw std::runtime_error("injected");
    };
    config_.timing.heartbeatMs = 30;
    StartAndLogin();
    ASSERT_TRUE(WaitUntil([&] { return double_.CountPush("heartbeat") >= 1; }));
    Json::Value request;
    request["message"]["title"] = "after";
    Push(request);
    ASSERT_TRUE(PumpUntil([&] { return CountTcpMsg() == 1; }));

    const std::string log = TcpLogText();
    EXPECT_NE(log.find("重连线程抛出异常！-->frmSocketOps->connect_server(),返回的错误码为:"), std::string::npos);
    EXPECT_NE(log.find("心跳线程抛出异常！"), std::string::npos);
    EXPECT_NE(log.find("接收告警信息的线程函数抛出异常"), std::string::npos);
    tcp_stop(); // the workers call the probe, which uses this test's locals
}

// After logging in again on a new connection the connect worker pauses before
// its next pass, as it does after a connection attempt: the server needs a
// moment to answer, and a pass with no answer yet sends the login again.
TEST_F(PushConnection, ALoginAgainIsFollowedByAPause)
{
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> passes;
    config_.passProbe = [&](PushWorker worker) {
        if (worker == PushWorker::kConnect) {
            std::lock_guard<std::mutex> guard(lock);
            passes.push_back(std::chrono::steady_clock::now());
        }
    };
    config_.timing.connectPauseMs = 300;
    StartAndLogin();
    ASSERT_TRUE(WaitForServerConnections(1));
    // Logins answered late from now on: the connect worker still has the
    // login to do after its re-login, and passes again.
    ASSERT_TRUE(double_.Knobs(R"({"push_login_delay_ms": 1500})"));
    {
        std::lock_guard<std::mutex> guard(lock);
        passes.clear();
    }
    double_.Control("POST", "/push/drop", Json::Value(Json::objectValue));
    // The pass that connects and logs in again, and the one after it.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return passes.size() >= 2;
    }));
    tcp_stop(); // the workers call the probe, which uses this test's locals
    std::chrono::steady_clock::duration longest{};
    for (size_t i = 1; i < passes.size(); ++i)
        longest = std::max(longest, passes[i] - passes[i - 1]);
    // A pause after the connection attempt and one after the login.
    EXPECT_GE(longest, std::chrono::milliseconds(2 * 300));
}

// tcp_stop (or a new tcp_start) ends every worker's wait at once, whatever the
// workers wait for: a socket, data on a quiet socket, a lost connection, a
// heartbeat an hour away. The bound is far below an hour and far above a join.
TEST_F(PushConnection, AStopEndsEveryWaitAtOnce)
{
    config_.timing.recvFirstPauseMs = 0;
    const auto nobodyListens = [&] {
        tcp_configure(config_);
        ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", 1025, "1.0.0"), 0);
    };
    const auto startAgain = [&] { ASSERT_EQ(tcp_start("127.0.0.1", "tarvo", double_.Port("push"), "1.0.0"), 0); };
    struct Case {
        const char* state;
        std::function<void()> reach;
        std::function<void()> stop;
    } cases[] = {
        {"logged in and quiet; tcp_stop", [&] { StartAndLogin(); }, [] { tcp_stop(); }},
        {"connected, no login; tcp_stop", [&] { Start(); }, [] { tcp_stop(); }},
        {"logged in and quiet; a new tcp_start", [&] { StartAndLogin(); }, startAgain},
        {"no connection; tcp_stop", nobodyListens, [] { tcp_stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.reach();
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // every worker in its wait
        const auto from = std::chrono::steady_clock::now();
        c.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(10));
        tcp_stop();
    }
}
