// Server tasks: every exchange with the operator's service is a named task
// that runs on a worker thread and posts WM_TASK_RESULT to its owner window
// (wParam the task name as a text carried by value, lParam 0 on success, 101
// when the answer was empty or not JSON, else the service's code).
//
// A window keeps one ZQmobrv per task it runs in parallel; one object runs one
// task at a time. A start waits a little for the previous worker. A worker of
// a read-only task is stopped first (it posts nothing more); a worker of a
// changing task (TaskTable.h) is never stopped by a start, since its request
// may have reached the service: it finishes and posts its own result. While
// such a run is out, a start of a changing task is refused and sends nothing.
// A worker still busy after the wait ends on its own (it holds its own
// buffers, input and result target). The request data a task takes from
// gValue is read by Start, on the caller's thread. Destruction stops every
// worker: their network waits, name lookups and retry pauses are cancelled,
// they post nothing more, and they are joined within about a second (one
// still busy then is let go to end on its own) — no thread is ever killed.
#pragma once

#include "platform/ui/Messages.h"
#include "service/TaskRun.h"

#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class ZQmobrv {
public:
    ZQmobrv() = default;
    ~ZQmobrv();
    ZQmobrv(const ZQmobrv&) = delete;
    ZQmobrv& operator=(const ZQmobrv&) = delete;

    // Starts the named task (case-sensitive, TaskTable.h) for owner (nullptr:
    // run, tell nobody). A name not in the table starts and posts nothing.
    // False when nothing was started: the name is not in the table, or it is
    // a changing task and ChangeOut() holds.
    bool Start(HWND owner, const char* name);
    // The same with the request's data given by the caller instead of read
    // from gValue: a window that knows what its request is about (the bubble
    // its own message) says so, whatever gValue holds by then.
    bool Start(HWND owner, const char* name, std::string input);
    // Stops every worker of this object and joins it, waiting about a second
    // at most; later results are not posted.
    void Stop();

    // The name given to the last Start.
    const std::string& TaskName() const { return m_name; }
    // True while the last started worker has not finished.
    bool Running();
    // True while a run of a changing task started here has not finished (and
    // was not stopped): its answer is still to come, and a page asks for no
    // change meanwhile.
    bool ChangeOut();
    // The same, and when it holds, logs that asked (a task name) is not sent:
    // a page calls it before it asks for a change, and tells the user
    // (kTaskStillOutText, TaskResult.h) instead.
    bool RefuseWhileChangeOut(const char* asked);

private:
    // input: the caller's request data, or nullptr for the table's own (TaskTable.h).
    bool StartRun(HWND owner, const char* name, std::string* input);

    struct Worker {
        std::shared_ptr<TaskRun> run; // shared with the worker: its buffers and result target
        std::stop_source stop;        // cancels the run's network waits and pauses
        std::jthread thread;
    };

    std::string m_name;                // GBK: the last task name started
    HWND m_owner = nullptr;            // owner of the last start
    std::unique_ptr<Worker> m_current; // worker of the last start, finished or not
    std::vector<Worker> m_late;        // earlier workers still busy after Start's wait
};
