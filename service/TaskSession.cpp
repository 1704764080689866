#include "service/TaskSession.h"

#include "service/TaskSession_internal.h"

#include "service/TaskRun.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::atomic<uint64_t> current{0}; // the running session, 0 none
    uint64_t last = 0;                // the last number given; guarded by lock
    std::mutex lock;                  // last, runs
    std::shared_mutex apply;
    struct Entry {
        std::weak_ptr<TaskRun> run;
        std::stop_source stop; // shares the run's stop state
    };
    std::vector<Entry> runs; // tasks of the running session; guarded by lock
};

Registry& R()
{
    static Registry r;
    return r;
}

} // namespace

void BeginTaskSession()
{
    EndTaskSession();
    std::lock_guard<std::mutex> g(R().lock);
    R().current = ++R().last;
}

void EndTaskSession()
{
    std::vector<Registry::Entry> runs;
    {
        std::lock_guard<std::mutex> g(R().lock);
        if (R().current == 0)
            return;
        runs.swap(R().runs);
    }
    {
        // After this no worker begins to write an answer of the session, and
        // one that was writing has finished.
        std::unique_lock<std::shared_mutex> g(R().apply);
        R().current = 0;
    }
    // Their waits end now: a task of the ended session sends no further
    // request either.
    for (auto& e : runs)
        e.stop.request_stop();
}

uint64_t CurrentTaskSession()
{
    return R().current;
}

namespace task_session {

std::shared_mutex& ApplyLock()
{
    return R().apply;
}

void Enrol(const std::shared_ptr<TaskRun>& run, std::stop_source stop)
{
    if (run->Session() == 0)
        return;
    std::lock_guard<std::mutex> g(R().lock);
    std::erase_if(R().runs, [](const Registry::Entry& e) { return e.run.expired(); });
    if (run->Session() == R().current)
        R().runs.push_back({run, std::move(stop)});
    else
        stop.request_stop(); // its session ended while it started
}

} // namespace task_session
