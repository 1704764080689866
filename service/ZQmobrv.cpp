// A task object and its workers:
//
//   idle --Start(name in table)--> running --operation returns--> finished
//   running/finished --Start--> (wait up to 300 ms; a worker still busy moves
//                                to the late list and finishes on its own)
//   any --Stop/destruction--> every worker's stop_token fires, its network
//                             wait or pause ends, it posts nothing; joined
#include "service/ZQmobrv.h"

#include "app/zqlog.h"
#include "service/ServiceSettings.h"
#include "service/TaskTable.h"

#include <algorithm>

ZQmobrv::~ZQmobrv()
{
    Stop();
}

void ZQmobrv::Stop()
{
    if (m_current)
        m_current->stop.request_stop();
    for (auto& w : m_late)
        w.stop.request_stop();
    // Every wait of a worker is cancellable, so these joins end promptly.
    if (m_current && m_current->thread.joinable())
        m_current->thread.join();
    for (auto& w : m_late)
        if (w.thread.joinable())
            w.thread.join();
    m_current.reset();
    m_late.clear();
}

bool ZQmobrv::Running()
{
    return m_current && !m_current->run->Finished();
}

void ZQmobrv::Start(HWND owner, const char* name)
{
    if (m_current) {
        if (!m_current->run->WaitFinished(GetServiceTiming().startWaitMs)) {
            // Still busy: it keeps its own run and posts its own result.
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
    auto run = std::make_shared<TaskRun>(owner, m_name, worker->stop.get_token());
    worker->run = run;
    worker->thread = std::jthread([run, entry] {
        int code = 101;
        if (entry->op)
            code = entry->op(*run);
        else
            zqlog_write("ZQmobrv: task %s is not available\n", entry->name);
        if (entry->postsResult)
            run->PostResult(code);
        run->MarkFinished();
    });
    m_current = std::move(worker);
}
