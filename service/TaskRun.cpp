#include "service/TaskRun.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/MessageQueue.h"
#include "service/Redact.h"
#include "service/ServiceSettings.h"
#include "service/TaskResult.h"
#include "service/TaskTable.h"
#include "service/TaskSession.h"
#include "service/TaskSession_internal.h"
#include "service/WinHttp.h"
#include "service/ZQNet.h"

#include <chrono>

TaskRun::TaskRun(HWND owner, std::string name, std::stop_token stop, std::string input, uint64_t session)
    : mSendOnce(TaskChanges(name)), m_owner(owner), m_name(std::move(name)), m_input(std::move(input)),
      m_stop(std::move(stop)), m_session(session)
{
}

bool TaskRun::ClaimSession()
{
    if (m_session == 0)
        return true;
    if (!m_claim.owns_lock())
        m_claim = std::shared_lock<std::shared_mutex>(task_session::ApplyLock());
    return CurrentTaskSession() == m_session;
}

void TaskRun::ReleaseSession()
{
    if (m_claim.owns_lock())
        m_claim.unlock();
}

int TaskRun::Send(bool post, const std::string& url, bool https)
{
    return Send(post, [&url] { return url; }, https);
}

int TaskRun::Send(bool post, const std::function<std::string()>& makeUrl, bool https)
{
    // The network wait must not hold the end of the session back.
    ReleaseSession();
    const int pauseMs = GetServiceTiming().retryPauseMs;
    WinHttp secure(m_stop);
    ZQNet plain(m_stop);
    std::string url;
    // What signs a request (uid, password hash, session key) belongs to the
    // session, and the sign-out replaces it: the address is made under the
    // session's claim, so that the end of the session comes wholly before or
    // after it, and a request of a session that has ended is not made.
    bool sessionEnded = false;
    auto attempt = [&] {
        if (!ClaimSession()) {
            ReleaseSession();
            sessionEnded = true;
            return -1;
        }
        url = makeUrl();
        ReleaseSession();
        return https ? secure.Request(url, post) : plain.Request(mRecvBuffer, post, url, mSendBuffer);
    };

    m_answerLost = false;
    int rc = attempt();
    // A status other than 200 is the service's own answer: it is not asked
    // again. Only an attempt that never left is repeated for a request sent
    // once.
    auto badStatus = [&] { return https ? rc == kHttpsBadStatus : rc == kNetBadStatus; };
    auto nothingSent = [&] { return https ? secure.NothingSent() : ZQNet::NothingSent(rc); };
    auto mayRetry = [&] { return !sessionEnded && !badStatus() && (!mSendOnce || nothingSent()); };
    for (int retries = 0; rc != 0 && retries < kMaxRetries && !StopRequested() && mayRetry(); ++retries) {
        zqlog_write("ZQmobrv重连:nRet=%d, url=%s\n", rc, mInterface.c_str());
        rc = attempt();
        // The pause follows every retry, the one that succeeded too.
        if (!Pause(pauseMs))
            break;
    }
    m_answerLost = !sessionEnded && mSendOnce && rc != 0 && !badStatus() && !nothingSent() && !StopRequested();
    if (rc == 0)
        m_transport = TaskTransport::kAnswered;
    else if (sessionEnded || nothingSent())
        m_transport = TaskTransport::kNotSent;
    else if (badStatus())
        m_transport = TaskTransport::kBadStatus;
    else
        m_transport = TaskTransport::kNoAnswer;
    if (https)
        mRecvBuffer = rc == 0 ? secure.Answer() : std::string();
    else if (rc != 0)
        mRecvBuffer.clear();

    const std::string decoded = DecodeUnicodeEscapes(mRecvBuffer);
    if (https)
        zqlog_write("https:nRet=%d, interface=%s\n", rc, mInterface.c_str());
    else
        zqlog_write("ZQNet:nRet=%d, url=%s\n", rc, RedactUrl(url).c_str());
    // Heads only: one answer of megabytes must not push every earlier line out of the log.
    zqlog_write("ZQmobrv:send=%s\n", LogHead(RedactForm(mSendBuffer)).c_str());
    zqlog_write("ZQmobrv:recv=%s\n", LogHead(RedactAnswer(decoded)).c_str());
    return rc != 0 ? 100 : 0;
}

void TaskRun::PostResult(int code)
{
    if (!m_owner || m_name.empty() || StopRequested())
        return;
    // An answer of an ended session is nobody's: no window hears it.
    if (!ClaimSession())
        return;
    // All of it goes by value: the window may read it after this run is gone.
    PostMessage(m_owner, WM_TASK_RESULT, 0, code,
                MakeTaskResultPayload(TTaskOutcome{m_name, code != 0 ? mReason : std::string(), m_answerLost, m_session,
                                                 m_transport}));
}

bool TaskRun::Pause(int ms)
{
    if (ms <= 0)
        return !StopRequested();
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait_for(lock, m_stop, std::chrono::milliseconds(ms), [] { return false; });
    return !StopRequested();
}

void TaskRun::MarkFinished()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_finished = true;
    m_cv.notify_all();
}

bool TaskRun::WaitFinished(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; });
}

bool TaskRun::Finished()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_finished;
}
