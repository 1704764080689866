// A task object and its workers:
//
//   idle --Start(name in table)--> running --operation returns--> finished
//   running/finished --Start--> an earlier read-only worker is stopped (it
//                               posts nothing) and waited for up to 300 ms;
//                               one still busy moves to the late list
//   running (changing task) --Start of a read-only task--> the earlier worker
//                               is waited for up to 300 ms and goes on by
//                               itself: it finishes and posts its result
//   running (changing task) --Start of a changing task--> refused: nothing
//                               is sent, the earlier run answers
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

bool ZQmobrv::ChangeOut()
{
    // A run of a changing task that nobody stopped may have sent its request
    // and will post its answer.
    auto out = [](Worker& w) {
        return TaskChanges(w.run->Name()) && !w.run->StopRequested() && !w.run->Finished();
    };
    return (m_current && out(*m_current)) || std::any_of(m_late.begin(), m_late.end(), out);
}

bool ZQmobrv::RefuseWhileChangeOut(const char* asked)
{
    if (!ChangeOut())
        return false;
    zqlog_write("ZQmobrv: %s not sent: an earlier change is still waiting for its answer\n", asked ? asked : "");
    return true;
}

bool ZQmobrv::Start(HWND owner, const char* name)
{
    return StartRun(owner, name, nullptr);
}

bool ZQmobrv::Start(HWND owner, const char* name, std::string input)
{
    return StartRun(owner, name, &input);
}

bool ZQmobrv::StartRun(HWND owner, const char* name, std::string* input)
{
    // A request that changes something is not sent again while the earlier
    // one is out: the service may be carrying it out, and its answer is the
    // one the user must hear.
    if (name && TaskChanges(name) && RefuseWhileChangeOut(name))
        return false;
    if (m_current) {
        if (TaskChanges(m_current->run->Name()) && !m_current->run->StopRequested()) {
            // Its request may have reached the service: it is never silenced.
            // It finishes by itself and posts its result under its own name.
            if (!m_current->run->WaitFinished(GetServiceTiming().startWaitMs))
                m_late.push_back(std::move(*m_current));
            else if (m_current->thread.joinable())
                m_current->thread.join();
        } else {
            // A read-only task: the new start supersedes the earlier one.
            m_current->stop.request_stop();
            if (!m_current->run->WaitFinished(GetServiceTiming().startWaitMs)) {
                // Still busy: stopped, it posts nothing and ends on its own run.
                m_late.push_back(std::move(*m_current));
            } else if (m_current->thread.joinable()) {
                m_current->thread.join();
            }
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
        return false;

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
    return true;
}
