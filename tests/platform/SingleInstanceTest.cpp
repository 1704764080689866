// One process, two SingleInstance objects: flock locks belong to the open
// file, so the second object meets the first one's lock as a second start
// would. The two-process cases (crash, real second start) are in
// tests/shell.
#include "platform/SingleInstance.h"
#include "tests/platform/RuntimeTestEnv.h"
#include "tests/TimeScale.h"

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <vector>

using platform::SingleInstance;

namespace {

// Collects what the listener thread delivers.
class Inbox {
public:
    // The callback captures this; each test declares its Inbox before its SingleInstance objects,
    // so the Inbox is destroyed after any listener that may call it.
    std::function<void(const std::string&)> Sink()
    {
        return [this](const std::string& s) {
            // Appending and notifying under the lock lets WaitFor's predicate see every item the
            // listener thread delivered.
            std::lock_guard<std::mutex> g(m_lock);
            m_items.push_back(s);
            m_cv.notify_all();
        };
    }
    std::vector<std::string> WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> g(m_lock);
        // Waits at most five scaled seconds and returns whatever arrived, so a lost text fails the
        // caller's comparison instead of hanging; with n of 0 the predicate holds at once.
        m_cv.wait_for(g, tarvo_test::Scaled(std::chrono::seconds(5)), [&] { return m_items.size() >= n; });
        return m_items;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<std::string> m_items;
};

} // namespace

TEST(SingleInstance, SecondObjectOfABrandIsSecondAndHandsItsTextOver)
{
    tarvo_test::RuntimeEnv env;
    Inbox inbox;
    SingleInstance first("demo");
    // Acquire comes before Listen: Listen on an object that did not get the lock returns ENOLCK.
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
    ASSERT_TRUE(first.Locked());
    ASSERT_EQ(first.Listen(inbox.Sink()), 0);

    SingleInstance second("demo");
    ASSERT_EQ(second.Acquire(), SingleInstance::Role::Second);
    EXPECT_FALSE(second.Locked());
    EXPECT_EQ(second.Send("abc"), 0);
    EXPECT_EQ(second.Send(""), 0) << "a start without text still raises the window";
    // The text is cut at its embedded NUL, so the listener receives 'cut'.
    EXPECT_EQ(second.Send(std::string("cut\0after", 9)), 0);
    std::string big(SingleInstance::kMaxText, '\xB0');
    EXPECT_EQ(second.Send(big), 0);
    // Texts arrive in the order sent, the empty one included.
    EXPECT_EQ(inbox.WaitFor(4), (std::vector<std::string>{"abc", "", "cut", big}));
    EXPECT_NE(second.Send(big + "x"), 0) << "over the limit is refused by the sender";

    struct stat st {};
    ASSERT_EQ(stat(first.SocketPath().c_str(), &st), 0);
    // The listening socket is open to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SingleInstance, TwoBrandsRunSideBySide)
{
    tarvo_test::RuntimeEnv env;
    Inbox a, b;
    SingleInstance demo("demo"), other("other");
    ASSERT_EQ(demo.Acquire(), SingleInstance::Role::First);
    ASSERT_EQ(other.Acquire(), SingleInstance::Role::First);
    ASSERT_EQ(demo.Listen(a.Sink()), 0);
    ASSERT_EQ(other.Listen(b.Sink()), 0);
    SingleInstance toOther("other");
    ASSERT_EQ(toOther.Acquire(), SingleInstance::Role::Second);
    ASSERT_EQ(toOther.Send("x"), 0);
    EXPECT_EQ(b.WaitFor(1), std::vector<std::string>{"x"});
    // Nothing was sent to demo, so WaitFor(0) returns at once with an empty list.
    EXPECT_TRUE(a.WaitFor(0).empty());
}

TEST(SingleInstance, ReleaseLetsTheNextStartBeFirstAndAStaleSocketIsReplaced)
{
    tarvo_test::RuntimeEnv env;
    Inbox inbox;
    {
        SingleInstance first("demo");
        ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
        ASSERT_EQ(first.Listen(inbox.Sink()), 0);
        // A file left where the socket goes, as after a crash.
        std::string sock = first.SocketPath();
        // Release frees the lock first, then a regular file is planted at the socket path; the
        // next holder's Listen must replace it to succeed.
        first.Release();
        std::ofstream(sock) << "stale";
    }
    SingleInstance next("demo");
    ASSERT_EQ(next.Acquire(), SingleInstance::Role::First);
    ASSERT_EQ(next.Listen(inbox.Sink()), 0);
    SingleInstance second("demo");
    ASSERT_EQ(second.Acquire(), SingleInstance::Role::Second);
    EXPECT_EQ(second.Send("after"), 0);
    EXPECT_EQ(inbox.WaitFor(1), std::vector<std::string>{"after"});
}

TEST(SingleInstance, SendWithNobodyListeningFailsAtOnce)
{
    tarvo_test::RuntimeEnv env;
    SingleInstance first("demo");
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::First); // holds the lock, never listens
    SingleInstance second("demo");
    ASSERT_EQ(second.Acquire(), SingleInstance::Role::Second);
    // No one accepts on the socket because the holder never listened, so Send returns nonzero.
    EXPECT_NE(second.Send("abc", 200), 0);
    EXPECT_EQ(second.Listen([](const std::string&) {}), ENOLCK) << "only the lock holder owns the socket";
}

TEST(SingleInstance, APeerThatStallsIsDroppedAndTheNextOneServed)
{
    tarvo_test::RuntimeEnv env;
    Inbox inbox;
    SingleInstance first("demo");
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
    ASSERT_EQ(first.Listen(inbox.Sink()), 0);

    // Connects, sends half a text and never closes its side.
    int stall = socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-initialized, so the copied path stays NUL-terminated while it is shorter than sun_path.
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::string path = first.SocketPath();
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(connect(stall, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(stall, "half", 4, 0), 4);

    SingleInstance second("demo");
    ASSERT_EQ(second.Acquire(), SingleInstance::Role::Second);
    EXPECT_EQ(second.Send("whole", 5000), 0);
    EXPECT_EQ(inbox.WaitFor(1), std::vector<std::string>{"whole"});
    close(stall);
}

TEST(SingleInstance, DescriptorsAreNotInheritedBySpawnedPrograms)
{
    tarvo_test::RuntimeEnv env;
    SingleInstance first("demo");
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
    ASSERT_EQ(first.Listen([](const std::string&) {}), 0);
    // Every descriptor this process holds on the lock file must be close-on-exec.
    std::string lock = env.Dir().Path() + "/tarvo/instance-demo.lock";
    int found = 0;
    // Each entry of /proc/self/fd is a symbolic link to what that descriptor has open; only those
    // resolving to the lock file are checked.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(e.path(), ec);
        if (ec || target != lock)
            continue;
        ++found;
        int fd = std::stoi(e.path().filename().string());
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    // Exactly one: Acquire and Listen together keep a single descriptor on the lock file.
    EXPECT_EQ(found, 1);
}
