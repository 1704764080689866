// One run of a server task: what a request operation works on.
//
// ZQmobrv::Start makes a new run for every task it starts, so a worker that
// outlives the wait of the next start, or the task object itself, never
// touches the object's buffers, name or owner: it holds its own. The task
// name travels to the window by value.
#pragma once

#include "platform/ui/Messages.h"
#include "service/TaskResult.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <stop_token>
#include <string>

class TaskRun {
public:
    // session: the signed-in session the task belongs to (TaskSession.h), 0 none.
    TaskRun(HWND owner, std::string name, std::stop_token stop, std::string input = {}, uint64_t session = 0);

    std::string mSendBuffer; // request body (bytes); only the error-log upload posts one
    std::string mRecvBuffer; // raw answer of the last request (bytes as the server sent them)
    std::string mInterface;  // request path of the running request, for log lines only
    std::string mReason;     // GBK: the service's "reason" of this run's refused answer; empty when none
    // True for a task whose request changes something at the service (its
    // row in TaskTable.h says so): an attempt that may have reached the
    // service is not repeated, so a lost answer is not followed by the same
    // change carried out twice, or by a second one refused for the first.
    bool mSendOnce = false;

    const std::string& Name() const { return m_name; }
    // The request data taken from gValue when the task started (TaskTable.h).
    const std::string& Input() const { return m_input; }
    HWND Owner() const { return m_owner; }
    const std::stop_token& StopToken() const { return m_stop; }
    bool StopRequested() const { return m_stop.stop_requested(); }

    // One request with retries: up to 11 attempts, a pause after every retry;
    // an answer whose status is not 200 is not asked again (it is the
    // server's answer). A request sent once is repeated only after an
    // attempt that never left (no connection). Every attempt goes to the
    // same address: for a signed request, the form below.
    // https chooses the HTTPS transport (the answer is then copied into the
    // receive buffer), else the plain one. 0 when the last attempt succeeded,
    // 100 when none did. A stop ends the retries at once.
    int Send(bool post, const std::string& url, bool https);
    // The same, with the address made anew for every attempt: a signed
    // request's retry is a new request with a fresh nonce and signature. The
    // service remembers the nonces it has seen, and an attempt whose answer
    // was lost on the way (cut mid-body) has spent its nonce: the same address
    // again would only be refused as a replay.
    int Send(bool post, const std::function<std::string()>& makeUrl, bool https);

    // True when the last Send of a request sent once failed after the
    // request may have reached the service (no head, a cut head or body, a
    // time-out): the service may have carried it out.
    bool AnswerLost() const { return m_answerLost; }
    // How the last Send ended on the way (kUnknown before the first).
    TaskTransport Transport() const { return m_transport; }

    // Posts WM_TASK_RESULT (lParam the code) to the owner with this run's
    // name, reason and AnswerLost by value (TaskResult.h): the window shows
    // this run's own reason, never another request's. Nothing when the owner
    // is 0, the name empty, or the run was stopped (its task object is gone
    // or going).
    void PostResult(int code);

    // The session the task belongs to, 0 none.
    uint64_t Session() const { return m_session; }
    // Called by the worker before it writes what an answer carries: true
    // while its session runs (always for a task of no session). From a true
    // answer until ReleaseSession (or the next Send) the session cannot end,
    // so what the worker writes belongs to it. Worker thread only.
    bool ClaimSession();
    void ReleaseSession();

    // Sleeps ms unless stopped first; false when stopped.
    bool Pause(int ms);

    // Marks the run finished (the worker's last act) and waits for that.
    void MarkFinished();
    bool WaitFinished(int ms);
    bool Finished();

    static constexpr int kMaxRetries = 10; // retries after the first attempt

private:
    HWND m_owner;          // window told the result; nullptr tells nobody
    std::string m_name;    // task name, GBK
    std::string m_input;   // request data read at the start; GBK
    std::stop_token m_stop;
    uint64_t m_session;    // TaskSession.h; 0 none
    std::shared_lock<std::shared_mutex> m_claim; // held by the worker while it writes an answer
    std::mutex m_lock;
    std::condition_variable_any m_cv;
    bool m_finished = false; // guarded by m_lock
    bool m_answerLost = false; // worker thread only
    TaskTransport m_transport = TaskTransport::kUnknown; // worker thread only
};
