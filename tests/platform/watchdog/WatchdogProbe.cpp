// A test program whose one test never ends, for the watchdog's own test
// (WatchdogTest.cpp runs it). Not registered with CTest.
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

} // namespace
