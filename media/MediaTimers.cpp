// Timer thread of one slot:
//   n = steps; until stop: wait 10 ms and count n down; at 0 call back with the
//   slot index; one-shot timers end there, periodic ones start n again.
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
    std::jthread thread;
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

int MediaTimerTable::Create(Callback callback, int steps, bool oneShot)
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
    WaitFn wait = m_wait;
    t->thread = std::jthread([t, wait](std::stop_token stop) {
        int n = t->steps > 0 ? t->steps : 1;
        while (!stop.stop_requested()) {
            while (n > 0 && !stop.stop_requested()) {
                if (!wait(stop, kStepMs)) {
                    t->running = false;
                    return;
                }
                --n;
            }
            if (stop.stop_requested())
                break;
            t->callback(t->slot);
            if (t->oneShot) {
                t->running = false;
                return;
            }
            n = t->steps > 0 ? t->steps : 1;
        }
        t->running = false;
    });
    return 0;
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
