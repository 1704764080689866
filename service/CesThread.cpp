#include "service/CesThread.h"

#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiThread.h"

#include <system_error>

namespace CESTHREAD {

CesThread::~CesThread()
{
    Join();
}

bool CesThread::Start()
{
    if (m_thread.joinable() || m_finished.load())
        return false;
    try {
        m_thread = std::jthread([this] { ThreadProc(); });
    } catch (const std::system_error&) {
        m_finished = true;
        return false;
    }
    return true;
}

void CesThread::Stop()
{
    m_stop.request_stop();
    std::lock_guard<std::mutex> guard(m_wakeLock);
    m_wake.notify_all();
}

void CesThread::Join()
{
    Stop();
    if (!m_thread.joinable())
        return;
    // On the UI thread the worker may be waiting for it: in a send to a
    // window, or for its end notification. Serve those while waiting, as a
    // Windows thread waiting with QS_SENDMESSAGE does, then join.
    if (platform::ui::IsUiThread())
        platform::ui::WaitServingSends([this] { return m_exited.load(); }, platform::ui::kInfinite);
    m_thread.join();
}

bool CesThread::Sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    const std::stop_token stop = m_stop.get_token();
    return m_wake.wait_for(lock, stop, std::chrono::milliseconds(ms < 0 ? 0 : ms), [] { return false; }) ||
           stop.stop_requested();
}

void CesThread::SleepUntilStopped()
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    m_wake.wait(lock, m_stop.get_token(), [] { return false; });
}

void CesThread::NotifyExit()
{
    if (!m_endCallback)
        return;
    platform::ui::RunOnUiThread(m_endCallback);
}

void CesThread::ThreadProc()
{
    const std::stop_token stop = m_stop.get_token();
    if (!stop.stop_requested())
        Run(stop);
    m_finished = true;
    NotifyExit();
    m_exited = true;
}

} // namespace CESTHREAD
