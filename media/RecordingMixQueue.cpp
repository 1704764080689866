/*
 * Runs posted jobs one at a time, in order, on a worker thread started by the first Post. Post
 * appends under m_lock and signals m_wake. Run pops each job and runs it outside the lock with
 * m_busy set, then signals m_idle when the deque is empty. WaitIdle and the destructor wait on
 * that signal.
 */
#include "media/RecordingMixQueue.h"

#include <pthread.h>

#include <system_error>

namespace qo_media_engine {

RecordingMixQueue::~RecordingMixQueue()
{
    // Draining first lets every queued job run before the worker is stopped.
    WaitIdle();
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

bool RecordingMixQueue::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_lock);
        try {
            // A failed thread start throws std::system_error, and Post then answers false with the
            // job not queued.
            if (!m_worker.joinable()) m_worker = std::jthread([this](std::stop_token stop) { Run(stop); });
            m_jobs.push_back(std::move(job));
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::system_error&) {
            return false;
        }
    }
    m_wake.notify_one();
    return true;
}

void RecordingMixQueue::WaitIdle()
{
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void RecordingMixQueue::Run(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "recording mix");
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); });
        // The wait ends with an empty deque only when stop was requested.
        if (m_jobs.empty()) return; // stopped with nothing left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        // m_busy is cleared first, so WaitIdle's predicate holds when it wakes.
        if (m_jobs.empty()) m_idle.notify_all();
    }
}

} // namespace qo_media_engine
