// The web view host as the program starts it: its end of a socket pair as
// descriptor 3, frames in and out, and its end when the program's end closes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/WebHostProtocol.h"
#include "tests/ui/framework/widgets/PageServer.h"
#include "tests/TimeScale.h"

extern char** environ;

namespace {

using platform::ui::webhost::EncodeFrame;
using platform::ui::webhost::Frame;
using platform::ui::webhost::FrameReader;
using platform::ui::webhost::FrameType;

// The next frame from fd, within bound; false when none came.
bool ReadFrame(int fd, FrameReader& reader, Frame& frame, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(bound);
    for (;;) {
        const FrameReader::Result r = reader.Next(frame);
        if (r == FrameReader::Result::kFrame) return true;
        if (r == FrameReader::Result::kBad) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        reader.Feed(buf, static_cast<size_t>(n));
    }
}

// The processes whose parent is parent.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == parent && state != 'Z')
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Starts the host as the program does; its pid, and the program's end in fd.
pid_t StartHost(int& fd) {
    setenv("GDK_BACKEND", "x11", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    char program[] = TARVO_WEBHOST_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t host = -1;
    if (posix_spawn(&host, program, &actions, nullptr, argv, environ) != 0) host = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd = fds[0];
    return host;
}

// True when pid ended within bound (status then holds its status); else it is killed.
bool EndsWithin(pid_t pid, std::chrono::seconds bound, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(bound);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

bool Write(int fd, const std::vector<Frame>& frames) {
    std::string bytes;
    for (const Frame& f : frames) bytes += EncodeFrame(f);
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

TEST(WebHost, ShowsAViewAndEndsWhenTheProgramsEndCloses) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    int fds[1];
    const pid_t host = StartHost(fds[0]);
    ASSERT_GT(host, 0);
    ASSERT_TRUE(Write(fds[0], {{FrameType::kNewView, 5, {}, {}}, {FrameType::kLoad, 5, {}, {"about:blank"}}}));
    FrameReader reader;
    Frame frame;
    ASSERT_TRUE(ReadFrame(fds[0], reader, frame, std::chrono::seconds(30)));
    EXPECT_EQ(frame.type, FrameType::kPlugId);
    EXPECT_EQ(frame.view, 5u);
    ASSERT_EQ(frame.numbers.size(), 1u);
    EXPECT_GT(frame.numbers[0], 0) << "the plug's window";
    bool completed = false;
    while (!completed && ReadFrame(fds[0], reader, frame, std::chrono::seconds(30)))
        completed = frame.type == FrameType::kDocumentComplete && frame.texts == std::vector<std::string>{"about:blank"};
    EXPECT_TRUE(completed);
    const std::vector<pid_t> engine = ChildrenOf(host);  // the engine's own processes

    // The program ends (or crashes): its end of the socket closes.
    close(fds[0]);
    int status = -1;
    ASSERT_TRUE(EndsWithin(host, std::chrono::seconds(20), status)) << "the host outlived the program's end of its socket";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Nor do the engine's processes stay behind.
    for (pid_t pid : engine) {
        const std::string entry = "/proc/" + std::to_string(pid);
        const auto bound = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(10));
        while (access(entry.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(access(entry.c_str(), F_OK), 0) << "engine process " << pid << " outlived the host";
    }
}

// A page asks for a new window and the program gives no answer: the host
// acts as if nobody handled it once its bound passes, and then handles what
// the program sent meanwhile, in order. An answer that comes too late is
// ignored.
TEST(WebHost, AnUnansweredNewWindowRequestHoldsTheHostOnlyForAWhile) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PageServer server;
    server.Page("/opener.html", "<html><body><script>window.open('about:blank');</script></body></html>");
    server.Page("/b.html", "<html><body>b</body></html>");
    int fd = -1;
    const pid_t host = StartHost(fd);
    ASSERT_GT(host, 0);
    ASSERT_TRUE(Write(fd, {{FrameType::kNewView, 1, {}, {}}, {FrameType::kLoad, 1, {}, {server.Url("/opener.html")}}}));
    FrameReader reader;
    Frame frame;
    int64_t request = -1;
    while (request < 0 && ReadFrame(fd, reader, frame, std::chrono::seconds(30))) {
        if (frame.type == FrameType::kNewWindow) {
            ASSERT_EQ(frame.view, 1u);
            ASSERT_EQ(frame.numbers.size(), 1u);
            request = frame.numbers[0];
        }
    }
    ASSERT_GE(request, 0) << "no new-window request";
    // While the host waits, a load.
    ASSERT_TRUE(Write(fd, {{FrameType::kLoad, 1, {}, {server.Url("/b.html")}}}));
    std::vector<FrameType> after;
    bool completed = false;
    while (!completed && ReadFrame(fd, reader, frame, std::chrono::seconds(30))) {
        after.push_back(frame.type);
        completed = frame.type == FrameType::kDocumentComplete &&
                    frame.texts == std::vector<std::string>{server.Url("/b.html")};
    }
    EXPECT_TRUE(completed) << "the load sent during the wait was handled";
    ASSERT_TRUE(Write(fd, {{FrameType::kNewWindowAnswer, 1, {request, 1}, {}},
                           {FrameType::kLoad, 1, {}, {server.Url("/opener.html?again")}}}));
    completed = false;
    while (!completed && ReadFrame(fd, reader, frame, std::chrono::seconds(30)))
        completed = frame.type == FrameType::kBeforeNavigate;
    EXPECT_TRUE(completed) << "the host goes on after a late answer";
    close(fd);
    int status = 0;
    EXPECT_TRUE(EndsWithin(host, std::chrono::seconds(20), status));
}

}  // namespace
