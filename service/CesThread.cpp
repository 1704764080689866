#include "service/CesThread.h"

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
    // On the UI thread nobody could run the end notification while we wait
    // for the thread: give the notification up instead.
    if (platform::ui::IsUiThread())
        m_notifyCancel.request_stop();
    m_thread.join();
}

bool CesThread::Sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    const std::stop_token stop = m_stop.get_token();
    return m_wake.wait_for(lock, stop, std::chrono::milliseconds(ms < 0 ? 0 : ms), [] { return false; }) ||
           stop.stop_requested();
}

void CesThread::NotifyExit()
{
    if (!m_endCallback)
        return;
    platform::ui::RunOnUiThread(m_endCallback, m_notifyCancel.get_token());
}

void CesThread::ThreadProc()
{
    const std::stop_token stop = m_stop.get_token();
    if (!stop.stop_requested())
        Run(stop);
    m_finished = true;
    NotifyExit();
}

} // namespace CESTHREAD
