/*
 * Checks the clock functions two ways: against the system they must give non-decreasing ticks and
 * a plausible calendar date, and once SetClock installs a substitute they must return its values
 * until SetClock(nullptr) brings the system clock back.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

class FakeClock : public platform::Clock {
public:
    uint64_t ticks = 0;
    platform::SystemTime local;
    uint64_t TickCount64() override { return ticks; }
    platform::SystemTime LocalTime() override { return local; }
};

} // namespace

TEST(Clock, SystemTicksNeverGoBackAndLocalTimeIsPlausible)
{
    uint64_t a = platform::GetTickCount64();
    uint64_t b = platform::GetTickCount64();
    EXPECT_LE(a, b);
    platform::SystemTime t = platform::GetLocalTime();
    EXPECT_GE(t.wYear, 2020);
    EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12);
    EXPECT_TRUE(t.wDay >= 1 && t.wDay <= 31);
    EXPECT_LE(t.wDayOfWeek, 6);
    EXPECT_LE(t.wMilliseconds, 999);
}

TEST(Clock, FakeClockReplacesBothAndThirtyTwoBitTicksWrap)
{
    FakeClock fake;
    fake.ticks = (uint64_t{1} << 32) + 5; // 49.7 days and 5 ms
    fake.local.wYear = 2031;
    fake.local.wMonth = 3;
    fake.local.wDay = 5;
    platform::SetClock(&fake);
    EXPECT_EQ(platform::GetTickCount64(), (uint64_t{1} << 32) + 5);
    // The 32-bit count is the 64-bit count taken modulo 2^32: 2^32 + 5 leaves 5.
    EXPECT_EQ(platform::GetTickCount(), 5u);
    EXPECT_EQ(platform::GetLocalTime().wYear, 2031);
    platform::SetClock(nullptr);
    EXPECT_GE(platform::GetLocalTime().wYear, 2020);
}
