// Stands in for GetTickCount / GetTickCount64 and GetLocalTime.
//
// Ticks are milliseconds of a monotonic clock (CLOCK_MONOTONIC), so they never
// jump with the wall clock; the 32-bit form wraps after 49.7 days as on
// Windows. Local time is the wall clock in the user's time zone.
//
// Tests replace the clock with SetClock so that nothing waits out real time.
#pragma once

#include <cstdint>

namespace platform {

// The fields of the Windows SYSTEMTIME record, same names and meanings.
struct SystemTime {
    uint16_t wYear = 0;         // e.g. 2026
    uint16_t wMonth = 0;        // 1..12
    uint16_t wDayOfWeek = 0;    // 0 Sunday .. 6 Saturday
    uint16_t wDay = 0;          // 1..31
    uint16_t wHour = 0;         // 0..23
    uint16_t wMinute = 0;       // 0..59
    uint16_t wSecond = 0;       // 0..59
    uint16_t wMilliseconds = 0; // 0..999
};

// The seam: what the clock functions below ask.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t TickCount64() = 0; // ms since an arbitrary start, monotonic
    virtual SystemTime LocalTime() = 0;
};

// Milliseconds since an arbitrary start; never goes back.
uint64_t GetTickCount64();
// The low 32 bits of GetTickCount64 (ms); wraps after 49.7 days.
uint32_t GetTickCount();
// The current local date and time.
SystemTime GetLocalTime();

// Replaces the system clock for every caller (tests); nullptr restores it.
// The clock object must outlive its use.
void SetClock(Clock* clock);

} // namespace platform
