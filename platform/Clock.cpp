/*
 * Supplies millisecond tick counts and local wall time. These come from the system clocks unless
 * SetClock has installed a Clock, whose TickCount64 and LocalTime then answer instead. The pointer
 * lives in an atomic and is only stored, never owned; passing null returns to the system clocks.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<Clock*> g_clock{nullptr};

uint64_t SystemTicks()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic, so changes to the wall clock do not move it.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

SystemTime SystemLocalTime()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tmv {};
    localtime_r(&ts.tv_sec, &tmv);
    SystemTime st;
    // tm counts years from 1900 and months from 0, hence the offsets.
    st.wYear = static_cast<uint16_t>(tmv.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(tmv.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tmv.tm_wday);
    st.wDay = static_cast<uint16_t>(tmv.tm_mday);
    st.wHour = static_cast<uint16_t>(tmv.tm_hour);
    st.wMinute = static_cast<uint16_t>(tmv.tm_min);
    st.wSecond = static_cast<uint16_t>(tmv.tm_sec);
    st.wMilliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return st;
}

} // namespace

uint64_t GetTickCount64()
{
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? c->TickCount64() : SystemTicks();
}

uint32_t GetTickCount()
{
    // Truncated to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(GetTickCount64());
}

SystemTime GetLocalTime()
{
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? c->LocalTime() : SystemLocalTime();
}

void SetClock(Clock* clock)
{
    // Release pairs with the acquire loads, so a reader that sees the pointer also sees the
    // clock's setup.
    g_clock.store(clock, std::memory_order_release);
}

} // namespace platform
