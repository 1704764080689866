// When the push connection tries again after a failure.
//
// A login the server refuses for a reason that the same login cannot change
// (answer 1: the account or its password is not known; answer 2: the request
// is malformed) is not sent again: the retries stop until the next sign-in.
// Everything else (the server unreachable or refusing connections, its own
// trouble in answer 3, another answer, a dropped connection) is tried again
// after a wait that doubles with every failure in a row, up to a limit; a
// login accepted starts the waits over.
//
//   fresh --failure--> waiting firstMs --failure--> 2 x firstMs ... maxMs
//   any --login accepted--> fresh
//   any --answer 1 or 2--> stopped --Restart (the next sign-in)--> fresh
#pragma once

// What happened to one attempt of the push connection.
enum class PushOutcome {
    kLoginAccepted,   // login answer 0
    kLoginRefused,    // login answer 1: the account or its password is not known
    kLoginMalformed,  // login answer 2: a field is missing or malformed
    kLoginFailed,     // login answer 3 (the server's trouble), another number, or no readable answer
    kConnectFailed,   // no connection: refused, unreachable or timed out
    kConnectionLost,  // the connection dropped: closed or reset, bad bytes, heartbeats unanswered
};

// The waits between attempts, ms.
struct PushBackoff {
    int firstMs = 2000;  // after the first failure in a row
    int maxMs = 60000;   // the longest wait
};

class PushRetryPolicy {
public:
    explicit PushRetryPolicy(PushBackoff backoff = {}) : m_backoff(backoff) {}

    void Note(PushOutcome outcome);
    // The wait before the next connection attempt, ms: 0 with no failure in a
    // row, -1 when no attempt is to be made until Restart.
    int DelayMs() const;
    bool Stopped() const { return m_stopped; }
    // A new sign-in: whatever stopped or slowed the retries is forgotten.
    void Restart();

private:
    PushBackoff m_backoff;
    int m_failures = 0;     // failures in a row since the last login accepted or restart
    bool m_stopped = false; // a refusal that will not change
};
