// The media engine's timer module: 20 slots, each a thread that calls its
// callback with the slot index every `steps` times 10 ms (100 ms for the
// event delivery timer). A wait is a condition-variable wait that tear-down
// interrupts at once; nothing outside the process can wake it.
//
// A timer made with a work test sleeps while there is no work: after a
// callback it asks the test, and when nothing is left it waits, without
// waking, for Wake. The first callback after a wake comes one period later,
// and callbacks keep that period while work remains.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace media {

class MediaTimerTable {
public:
    static constexpr int kSlots = 20;
    static constexpr int kStepMs = 10;

    using Callback = std::function<void(int slot)>;
    // Waits ms milliseconds or until stop is requested; false ends the timer
    // thread as a failed wait. Tests replace it to count waits without time passing.
    using WaitFn = std::function<bool(std::stop_token, int ms)>;
    using LogFn = std::function<void(const char* line)>;
    // True while the timer has work left; called on the timer's thread
    // without any of the table's locks.
    using WorkFn = std::function<bool()>;

    MediaTimerTable();
    ~MediaTimerTable(); // stops and joins every timer
    MediaTimerTable(const MediaTimerTable&) = delete;
    MediaTimerTable& operator=(const MediaTimerTable&) = delete;

    // A new periodic timer (100 ms, 10 steps) in the first free slot: its
    // index, or -1 when all 20 are taken. With hasWork, the timer sleeps
    // between a callback that left no work and the next Wake.
    int Create(Callback callback, int steps = 10, bool oneShot = false, WorkFn hasWork = {});
    // Starts the slot's thread: 0; nothing when running or not configured.
    int Start(int slot);
    // Asks the thread to stop and joins it (from its own callback: detaches).
    void Stop(int slot);
    // Stops the timer and frees its slot.
    void Destroy(int slot);
    bool IsRunning(int slot) const;
    // Tells a sleeping timer that work came: its callback runs one period
    // later. Any thread; a wake before the timer sleeps is kept.
    void Wake(int slot);

    void SetWait(WaitFn wait);
    void SetLog(LogFn log);

private:
    struct Timer;
    void Log(const char* line) const;

    mutable std::mutex m_lock; // the table: creating, starting, stopping slots
    std::shared_ptr<Timer> m_slots[kSlots];
    WaitFn m_wait;
    LogFn m_log;
};

} // namespace media
