// The real program started where it cannot open a window: no display named,
// or one that nobody serves. It says why on stderr and ends as a failure, so
// that whoever started it (a desktop entry, a script, a service) can tell.
#include "tests/shell/ShellTestEnv.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ProgramRun {
    int status = -1; // as waitpid gives it; -1 when the program did not end in time
    std::string out, err;
};

// Runs the program with this process's environment less every display
// setting, plus `extra`; reads both outputs to their end (at most 30 s).
ProgramRun RunProgram(const std::vector<std::string>& extra)
{
    ProgramRun run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string name = kv.substr(0, kv.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "GDK_BACKEND")
            env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& kv : env)
        envp.push_back(kv.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::string program = TARVO_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        return run;
    }
    auto deadline = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(30));
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 200) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    if (open > 0)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = open > 0 ? -1 : status;
    return run;
}

TEST(ProgramStart, WithoutADisplayTheFailureIsToldOnStderrAndTheExitCodeSaysSo)
{
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"no display named", {}},
        // A display number no X server of this machine serves.
        {"a display that cannot be opened", {"DISPLAY=:4711"}},
    };
    for (const auto& c : cases) {
        tarvo_test::ShellEnv shell;
        ProgramRun run = RunProgram(c.env);
        ASSERT_NE(run.status, -1) << c.name << ": the program did not end";
        ASSERT_TRUE(WIFEXITED(run.status)) << c.name << ": ended by signal";
        EXPECT_NE(WEXITSTATUS(run.status), 0) << c.name;
        // The system's own text, as the desktop would show it (UTF-8).
        const char* told = reinterpret_cast<const char*>(u8"无法打开图形显示(DISPLAY),程序退出!");
        EXPECT_NE(run.err.find(told), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

} // namespace
