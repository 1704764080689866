// The push connection's worker base. Stands in for a Win32 thread object that
// started its thread at construction, was stopped by a flag and waited for,
// and ran an end notification on the main thread through a message hook.
//
// Here the thread is a std::jthread owned by the object: Start() launches it
// once the derived object is complete, the destructor stops it (stop_token)
// and joins it. Every pause of a body goes through Sleep or SleepUntilStopped,
// or another wait that the body's stop_token ends; each returns as soon as
// the stop is requested. The end notification, when one is set, runs
// on the UI thread through the window layer (RunOnUiThread, no message hook)
// and the worker waits for it. A destruction on the UI thread serves sent
// messages and UI-thread calls while it waits for the worker, so neither a
// worker sending to a window nor its end notification can deadlock it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace CESTHREAD {

class CesThread {
public:
    CesThread() = default;
    virtual ~CesThread();
    CesThread(const CesThread&) = delete;
    CesThread& operator=(const CesThread&) = delete;

    // Starts the thread; false when it is already started or could not start
    // (then finished() is true).
    bool Start();
    // Asks the body to end; it ends at its next wait. Does not wait.
    void Stop();
    // Stops and joins; the end notification has run (or was cancelled) afterwards.
    // Derived destructors call it first, so the body never runs on a half-destroyed object.
    void Join();

    // A function run on the UI thread when the thread ends; set before Start.
    void SetEndCallback(std::function<void()> callback) { m_endCallback = std::move(callback); }

    bool finished() const { return m_finished.load(); }
    bool stopRequested() const { return m_stop.stop_requested(); }

protected:
    // The body; returns when it sees the stop.
    virtual void Run(std::stop_token stop) = 0;
    // Runs the end callback on the UI thread and waits until it has run.
    virtual void NotifyExit();

    // Waits ms milliseconds or until the stop; true when stopped.
    bool Sleep(int ms);
    // Waits, with no time limit, until the stop.
    void SleepUntilStopped();
    std::stop_token stopToken() const { return m_stop.get_token(); }

private:
    void ThreadProc();

    std::stop_source m_stop;               // set by Stop and the destruction
    std::function<void()> m_endCallback;   // runs on the UI thread at the end; none by default
    std::atomic<bool> m_finished{false};   // the body has ended, or the start failed
    std::atomic<bool> m_exited{false};     // the thread has done everything, end notification included
    std::mutex m_wakeLock;                 // with m_wake: the stoppable pause
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};

} // namespace CESTHREAD
