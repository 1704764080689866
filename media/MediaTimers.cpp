// Timer thread of one slot, until stop:
//   [with a work test] sleep until woken;
//   wait steps x 10 ms; call back with the slot index; one-shot timers end
//   there; [with a work test] work left: wake itself for the next period.
#include "media/MediaTimers.h"

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <thread>

namespace media {

struct MediaTimerTable::Timer {
    int slot = -1;
    int steps = 10;          // 10 ms waits between two callbacks
    bool oneShot = false;
    bool configured = false;
    std::atomic<bool> running{false};
    Callback callback;
    WorkFn hasWork;          // empty: the timer never sleeps
    std::mutex wakeLock;
    std::condition_variable_any wakeCv;
    bool woken = true;       // with wakeLock: work came since the timer last slept
    std::jthread thread;

    // Sleeps until woken or stopped; false when stopped.
    bool AwaitWork(std::stop_token stop)
    {
        std::unique_lock<std::mutex> lock(wakeLock);
        if (!wakeCv.wait(lock, stop, [this] { return woken; }))
            return false;
        woken = false;
        return true;
    }

    void Poke()
    {
        {
            std::lock_guard<std::mutex> lock(wakeLock);
            woken = true;
        }
        wakeCv.notify_all();
    }
};

namespace {

bool DefaultWait(std::stop_token stop, int ms)
{
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    return true;
}

} // namespace

MediaTimerTable::MediaTimerTable() : m_wait(DefaultWait) {}

MediaTimerTable::~MediaTimerTable()
{
    for (int i = 0; i < kSlots; ++i)
        Destroy(i);
}

void MediaTimerTable::SetWait(WaitFn wait)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_wait = wait ? std::move(wait) : WaitFn(DefaultWait);
}

void MediaTimerTable::SetLog(LogFn log)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_log = std::move(log);
}

void MediaTimerTable::Log(const char* line) const
{
    if (m_log)
        m_log(line);
}

int MediaTimerTable::Create(Callback callback, int steps, bool oneShot, WorkFn hasWork)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < kSlots; ++i) {
        if (m_slots[i])
            continue;
        auto t = std::make_shared<Timer>();
        t->slot = i;
        t->steps = steps;
        t->oneShot = oneShot;
        t->callback = std::move(callback);
        t->hasWork = std::move(hasWork);
        t->configured = true;
        m_slots[i] = std::move(t);
        return i;
    }
    Log("tm_create_timer: timer list is full, can`t create!!");
    return -1;
}

int MediaTimerTable::Start(int slot)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (slot < 0 || slot >= kSlots || !m_slots[slot])
        return 0;
    std::shared_ptr<Timer> t = m_slots[slot];
    if (!t->configured || t->running)
        return 0;
    if (t->thread.joinable())
        t->thread.join(); // a one-shot timer that already ended
    t->running = true;
    {
        // The first period looks for work that came before the start.
        std::lock_guard<std::mutex> lock(t->wakeLock);
        t->woken = true;
    }
    WaitFn wait = m_wait;
    t->thread = std::jthread([t, wait](std::stop_token stop) {
        const int periodMs = (t->steps > 0 ? t->steps : 1) * kStepMs;
        while (!stop.stop_requested()) {
            if (t->hasWork && !t->AwaitWork(stop))
                break;
            if (!wait(stop, periodMs)) {
                t->running = false;
                return;
            }
            if (stop.stop_requested())
                break;
            t->callback(t->slot);
            if (t->oneShot) {
                t->running = false;
                return;
            }
            // Work that comes after this look wakes the timer through Wake.
            if (t->hasWork && t->hasWork())
                t->Poke();
        }
        t->running = false;
    });
    return 0;
}

void MediaTimerTable::Wake(int slot)
{
    std::shared_ptr<Timer> t;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (slot < 0 || slot >= kSlots || !m_slots[slot])
            return;
        t = m_slots[slot];
    }
    t->Poke();
}

void MediaTimerTable::Stop(int slot)
{
    std::shared_ptr<Timer> t;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (slot < 0 || slot >= kSlots || !m_slots[slot])
            return;
        t = m_slots[slot];
    }
    if (!t->thread.joinable())
        return;
    t->thread.request_stop();
    if (t->thread.get_id() == std::this_thread::get_id())
        t->thread.detach(); // stopped from its own callback: it ends on return, holding its record
    else
        t->thread.join();
    t->running = false;
}

void MediaTimerTable::Destroy(int slot)
{
    Stop(slot);
    std::lock_guard<std::mutex> guard(m_lock);
    if (slot >= 0 && slot < kSlots)
        m_slots[slot].reset();
}

bool MediaTimerTable::IsRunning(int slot) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return slot >= 0 && slot < kSlots && m_slots[slot] && m_slots[slot]->running;
}

} // namespace media
