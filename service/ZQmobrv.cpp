// A task object and its workers:
//
//   idle --Start(name in table)--> running --operation returns--> finished
//   running/finished --Start--> the earlier worker is stopped (it posts
//                               nothing) and waited for up to 300 ms; one
//                               still busy moves to the late list
//   any --Stop/destruction--> every worker's stop_token fires, its network
//                             wait or pause ends, it posts nothing; joined,
//                             or after a bound let go to end on its own
#include "service/ZQmobrv.h"

#include "app/zqlog.h"
#include "service/ServiceSettings.h"
#include "service/TaskSession.h"
#include "service/TaskSession_internal.h"
#include "service/TaskTable.h"

#include <algorithm>
#include <chrono>

namespace {

// ms that Stop waits for all workers together. Every wait of a worker is
// cancellable, so they end at once; a worker still busy after this (a stalled
// call that no stop reaches) is let go: it holds only its own run, posts
// nothing, and the window does not freeze.
constexpr int kStopWaitMs = 1000;

} // namespace

ZQmobrv::~ZQmobrv()
{
    Stop();
}

void ZQmobrv::Stop()
{
    if (m_current) {
        m_current->stop.request_stop();
        m_late.push_back(std::move(*m_current));
        m_current.reset();
    }
    for (auto& w : m_late)
        w.stop.request_stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    for (auto& w : m_late) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (w.run->WaitFinished(static_cast<int>(std::max<long long>(left.count(), 0)))) {
            if (w.thread.joinable())
                w.thread.join();
        } else if (w.thread.joinable()) {
            zqlog_write("ZQmobrv: %s still busy after the stop, left to end on its own\n", w.run->Name().c_str());
            w.thread.detach();
        }
    }
    m_late.clear();
}

bool ZQmobrv::Running()
{
    return m_current && !m_current->run->Finished();
}

void ZQmobrv::Start(HWND owner, const char* name)
{
    StartRun(owner, name, nullptr);
}

void ZQmobrv::Start(HWND owner, const char* name, std::string input)
{
    StartRun(owner, name, &input);
}

void ZQmobrv::StartRun(HWND owner, const char* name, std::string* input)
{
    if (m_current) {
        // One task at a time: the new start supersedes the earlier one.
        m_current->stop.request_stop();
        if (!m_current->run->WaitFinished(GetServiceTiming().startWaitMs)) {
            // Still busy: stopped, it posts nothing and ends on its own run.
            m_late.push_back(std::move(*m_current));
        } else if (m_current->thread.joinable()) {
            m_current->thread.join();
        }
        m_current.reset();
    }
    std::erase_if(m_late, [](Worker& w) {
        if (!w.run->Finished())
            return false;
        if (w.thread.joinable())
            w.thread.join();
        return true;
    });

    m_owner = owner;
    m_name = name ? name : "";
    const TaskEntry* entry = FindTask(m_name);
    if (!entry)
        return;

    auto worker = std::make_unique<Worker>();
    std::string data = input ? std::move(*input) : entry->input ? entry->input() : std::string();
    // The task belongs to the session that runs now, if any (TaskSession.h).
    auto run = std::make_shared<TaskRun>(owner, m_name, worker->stop.get_token(), std::move(data),
                                         CurrentTaskSession());
    task_session::Enrol(run, worker->stop);
    worker->run = run;
    worker->thread = std::jthread([run, entry] {
        const int code = entry->op(*run);
        if (entry->postsResult)
            run->PostResult(code);
        run->ReleaseSession();
        run->MarkFinished();
    });
    m_current = std::move(worker);
}
