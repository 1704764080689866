// A watchdog for the GUI and end-to-end test programs: a test (or its
// suite's shared set-up or tear-down) that runs past its bound prints every
// thread's stack and fails the program, well before CTest's own time-out
// would kill it without a word.
//
// Linked into every gui and e2e test program (cmake/Tarvo.cmake). The bound
// is TARVO_TEST_WATCHDOG_S (seconds) from the environment, else the one the
// build gives (the CTest time-out less a margin for the stack dump, which
// gets 12 s at most). The
// stacks come from gdb attached to the process; without gdb each thread
// prints its own frames from a signal handler.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#ifndef TARVO_TEST_WATCHDOG_S
#define TARVO_TEST_WATCHDOG_S 100
#endif

namespace {

int BoundSeconds()
{
    if (const char* env = std::getenv("TARVO_TEST_WATCHDOG_S")) {
        const int value = std::atoi(env);
        if (value > 0)
            return value;
    }
    return TARVO_TEST_WATCHDOG_S;
}

void WriteErr(const char* text)
{
    const size_t length = std::strlen(text);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(STDERR_FILENO, text + done, length - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// gdb -batch -p <pid> -ex "thread apply all bt"; true when it ran.
bool DumpWithGdb()
{
    // Let the child attach even where only a parent may trace its children.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execlp("gdb", "gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "set pagination off", "-ex",
               "thread apply all bt", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The fallback: every thread prints its own frames in a signal handler.
void PrintOwnStack(int)
{
    char line[64];
    std::snprintf(line, sizeof line, "\n-- thread %ld --\n", static_cast<long>(syscall(SYS_gettid)));
    WriteErr(line);
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

void DumpWithSignals()
{
    struct sigaction action {};
    action.sa_handler = PrintOwnStack;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, nullptr);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    const long self = syscall(SYS_gettid);
    while (dirent* entry = readdir(tasks)) {
        const long tid = std::atol(entry->d_name);
        if (tid <= 0 || tid == self)
            continue;
        syscall(SYS_tgkill, getpid(), tid, SIGUSR2);
        // One at a time, so that the stacks do not interleave.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    closedir(tasks);
}

class Watchdog : public testing::EmptyTestEventListener {
public:
    Watchdog() : m_thread([this] { Watch(); })
    {
        // backtrace() loads its unwinder on first use, which allocates: done
        // here, so that the fallback's signal handler only walks the stack.
        void* frame[1];
        backtrace(frame, 1);
    }
    ~Watchdog() override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // CTest runs one test per process, and its time-out counts the suite's
    // shared set-up and tear-down too: then one bound covers the whole run.
    // A run of many tests (by hand) bounds each step on its own.
    void OnTestIterationStart(const testing::UnitTest& test, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_wholeRun = test.test_to_run_count() == 1;
    }
    void OnTestSuiteStart(const testing::TestSuite& suite) override
    {
        Arm(std::string(suite.name()) + " set-up");
    }
    void OnTestStart(const testing::TestInfo& info) override
    {
        Arm(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        Arm(std::string(info.test_suite_name()) + " tear-down");
    }
    void OnTestSuiteEnd(const testing::TestSuite&) override
    {
        if (!m_wholeRun)
            Disarm();
    }
    void OnTestIterationEnd(const testing::UnitTest&, int) override
    {
        Disarm();
    }

private:
    // name: the step that runs now. A new bound starts unless one bound
    // covers the whole run and it has already started.
    void Arm(std::string name)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_name = std::move(name);
        if (!m_armed || !m_wholeRun)
            m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(BoundSeconds());
        m_armed = true;
        m_wake.notify_all();
    }
    void Disarm()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_armed = false;
        m_wake.notify_all();
    }

    void Watch()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            if (m_quit)
                return;
            if (!m_armed) {
                m_wake.wait(guard);
                continue;
            }
            if (m_wake.wait_until(guard, m_deadline) == std::cv_status::timeout && m_armed &&
                std::chrono::steady_clock::now() >= m_deadline)
                break;
        }
        const std::string name = m_name;
        guard.unlock();
        char line[512];
        std::snprintf(line, sizeof line, "\n[ WATCHDOG ] %s ran past %d s; the stacks of all threads:\n", name.c_str(),
                      BoundSeconds());
        WriteErr(line);
        if (!DumpWithGdb())
            DumpWithSignals();
        std::snprintf(line, sizeof line, "[  FAILED  ] %s (watchdog)\n", name.c_str());
        WriteErr(line);
        _exit(3);
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_name;                                 // the step running now: a test, a suite's set-up or tear-down
    std::chrono::steady_clock::time_point m_deadline;   // when it has run too long
    bool m_armed = false;                               // a step is running
    bool m_wholeRun = false;                            // one bound for the whole run (a single test)
    bool m_quit = false;
    std::thread m_thread;                               // declared last: starts after the fields above
};

// Registered before main runs; the listener list owns it from then on.
const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

} // namespace
