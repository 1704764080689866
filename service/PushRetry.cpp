/*
 * Note folds each attempt's outcome into a count of failures in a row or a stop. DelayMs turns
 * that state into a wait, and Restart clears both.
 */
#include "service/PushRetry.h"

#include <algorithm>

void PushRetryPolicy::Note(PushOutcome outcome)
{
    switch (outcome) {
    case PushOutcome::kLoginAccepted:
        m_failures = 0;
        m_stopped = false;
        break;
    case PushOutcome::kLoginRefused:
    case PushOutcome::kLoginMalformed:
        m_stopped = true;
        break;
    case PushOutcome::kLoginFailed:
    case PushOutcome::kConnectFailed:
    case PushOutcome::kConnectionLost:
        // Counted no further than the wait can grow.
        if (m_failures < 31)
            ++m_failures;
        break;
    }
}

int PushRetryPolicy::DelayMs() const
{
    if (m_stopped)
        return -1;
    if (m_failures == 0)
        return 0;
    // A negative first wait counts as 0, and the limit is never below the first wait.
    const int first = std::max(m_backoff.firstMs, 0);
    const int limit = std::max(m_backoff.maxMs, first);
    long long wait = first;
    // With 2000 and 60000 ms, the third failure gives 8000 ms. The doubling stops once the limit
    // is reached, and 64000 is clamped to 60000.
    for (int i = 1; i < m_failures && wait < limit; ++i)
        wait *= 2;
    return static_cast<int>(std::min<long long>(wait, limit));
}

void PushRetryPolicy::Restart()
{
    m_failures = 0;
    m_stopped = false;
}
