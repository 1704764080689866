// The test watchdog linked into the GUI and end-to-end programs: a test that
// runs past its bound fails with every thread's stack, and a quick one is
// left alone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status = -1;   // exit code of the probe
    std::string output; // its stdout and stderr
};

Outcome RunProbe(const char* filter)
{
    // The outer bound turns a watchdog that never fires into a failure here.
    const std::string command = std::string("TARVO_TEST_WATCHDOG_S=1 timeout -s KILL 60 ") + TARVO_BINARY_ROOT +
                                "/tests/platform/watchdog_probe --gtest_filter=" + filter + " 2>&1";
    Outcome out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.output.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(TestWatchdog, AHungTestFailsWithTheStacksOfAllThreads)
{
    const Outcome hung = RunProbe("Probe.Hangs");
    EXPECT_NE(hung.status, 0);
    EXPECT_NE(hung.output.find("[ WATCHDOG ] Probe.Hangs ran past 1 s"), std::string::npos) << hung.output;
    EXPECT_NE(hung.output.find("[  FAILED  ] Probe.Hangs (watchdog)"), std::string::npos) << hung.output;
    // Both the test's thread and its helper are shown where they wait.
    const size_t first = hung.output.find("ProbeWaitsForever");
    ASSERT_NE(first, std::string::npos) << hung.output;
    EXPECT_NE(hung.output.find("ProbeWaitsForever", first + 1), std::string::npos) << hung.output;

    const Outcome quick = RunProbe("Probe.Passes");
    EXPECT_EQ(quick.status, 0) << quick.output;
    EXPECT_EQ(quick.output.find("WATCHDOG"), std::string::npos) << quick.output;
}

// A suite's shared set-up or tear-down runs outside every test, and hangs
// there as easily (a server that does not start or stop).
TEST(TestWatchdog, AHungSuiteSetUpOrTearDownFailsToo)
{
    for (const char* suite : {"ProbeSetUp", "ProbeTearDown"}) {
        const Outcome hung = RunProbe((std::string(suite) + ".*").c_str());
        EXPECT_EQ(hung.status, 3) << suite << "\n" << hung.output;
        EXPECT_NE(hung.output.find(std::string("[ WATCHDOG ] ") + suite), std::string::npos) << hung.output;
        EXPECT_NE(hung.output.find("ProbeWaitsForever"), std::string::npos) << hung.output;
    }
}

} // namespace
