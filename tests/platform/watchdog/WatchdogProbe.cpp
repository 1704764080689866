// A test program whose tests, or their suites' set-up or tear-down, never
// end, for the watchdog's own test (WatchdogTest.cpp runs it). Not
// registered with CTest.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex gLock;
std::condition_variable gNever;

__attribute__((noinline)) void ProbeWaitsForever()
{
    std::unique_lock<std::mutex> guard(gLock);
    gNever.wait(guard, [] { return false; });
}

TEST(Probe, Hangs)
{
    std::thread helper(ProbeWaitsForever);
    ProbeWaitsForever();
    helper.join();
}

TEST(Probe, Passes)
{
    SUCCEED();
}

// A suite whose shared set-up (starting a server, say) never ends.
class ProbeSetUp : public testing::Test {
protected:
    static void SetUpTestSuite() { ProbeWaitsForever(); }
};

TEST_F(ProbeSetUp, NeverRuns)
{
    SUCCEED();
}

// A suite whose shared tear-down (stopping that server) never ends.
class ProbeTearDown : public testing::Test {
protected:
    static void TearDownTestSuite() { ProbeWaitsForever(); }
};

TEST_F(ProbeTearDown, Passes)
{
    SUCCEED();
}

} // namespace
