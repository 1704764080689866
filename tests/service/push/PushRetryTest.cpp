// When the push connection tries again: the waits after each outcome in a row.
#include "service/PushRetry.h"

#include <gtest/gtest.h>

#include <vector>

// Each case reads DelayMs after each Note, with -1 meaning stopped. Failures of any kind share one
// count that doubles from 2000: 2000, 4000 … 32000, then 64000 is held at 60000. Refusals 1 and 2
// stop for good, and an accepted login resets the wait to 0.
TEST(PushRetry, EachOutcomeStopsOrBacksOff)
{
    using O = PushOutcome;
    struct Case {
        const char* what;
        std::vector<O> outcomes;
        std::vector<int> waits; // DelayMs after each outcome; -1 stopped
    } cases[] = {
        {"login refused: the account or its password (1)", {O::kLoginRefused, O::kConnectFailed, O::kLoginFailed},
         {-1, -1, -1}},
        {"login refused: a malformed request (2)", {O::kLoginMalformed, O::kConnectionLost}, {-1, -1}},
        {"server down", std::vector<O>(8, O::kConnectFailed), {2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}},
        {"login failing on the server's side (3 and others)", {O::kLoginFailed, O::kLoginFailed, O::kLoginFailed},
         {2000, 4000, 8000}},
        {"connections dropped", {O::kConnectionLost, O::kConnectionLost}, {2000, 4000}},
        {"failures of every kind count together", {O::kConnectFailed, O::kConnectionLost, O::kLoginFailed},
         {2000, 4000, 8000}},
        {"a login accepted starts the waits over",
         {O::kConnectFailed, O::kConnectFailed, O::kConnectFailed, O::kLoginAccepted, O::kConnectionLost},
         {2000, 4000, 8000, 0, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PushRetryPolicy retry;
        EXPECT_EQ(retry.DelayMs(), 0) << "the first attempt waits for nothing";
        std::vector<int> waits;
        for (O o : c.outcomes) {
            retry.Note(o);
            waits.push_back(retry.DelayMs());
        }
        EXPECT_EQ(waits, c.waits);
        // The next sign-in starts over, whatever came before.
        retry.Restart();
        EXPECT_EQ(retry.DelayMs(), 0);
        EXPECT_FALSE(retry.Stopped());
    }
}

TEST(PushRetry, TheWaitNeverPassesItsLimitHoweverLongTheFailuresLast)
{
    // With a 3000 start and a 45000 limit, the waits run 3000, 6000, 12000, 24000, then 48000 held
    // at 45000. A thousand failures check that the wait never falls or passes the limit long after
    // plain doubling would overflow int.
    PushRetryPolicy retry({3000, 45000});
    int last = 0;
    for (int i = 0; i < 1000; ++i) {
        retry.Note(PushOutcome::kConnectFailed);
        const int wait = retry.DelayMs();
        EXPECT_GE(wait, last);
        EXPECT_LE(wait, 45000);
        last = wait;
    }
    EXPECT_EQ(last, 45000);
}
