// The mixes of two-way call recordings, run one after another on a worker of
// their own: a mix reads and writes two files as long as the call, and the
// thread that stops a recording (the one that ends the call, or the UI
// thread) must not wait for it, nor hold the Conductor's stream lock meanwhile.
//
// Threads: Post and WaitIdle from any thread. The worker is started by the
// first Post and sleeps while the queue is empty; the destructor lets it run
// what is queued and joins it. Post never joins or waits, so it may be called
// under a lock.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qo_media_engine {

class RecordingMixQueue {
public:
    RecordingMixQueue() = default;
    RecordingMixQueue(const RecordingMixQueue&) = delete;
    RecordingMixQueue& operator=(const RecordingMixQueue&) = delete;
    ~RecordingMixQueue();

    // Queues a job. False when it could not be queued (no memory, no
    // thread): the job is not run.
    bool Post(std::function<void()> job);
    // Waits until every job posted so far has run.
    void WaitIdle();

private:
    void Run(std::stop_token stop);

    std::mutex m_lock;
    std::condition_variable_any m_wake;       // a job was queued, or the end
    std::condition_variable m_idle;           // the queue ran dry
    std::deque<std::function<void()>> m_jobs; // waiting, in order
    bool m_busy = false;                      // the worker runs a job
    std::jthread m_worker;                    // declared last: joined before the rest goes
};

} // namespace qo_media_engine
