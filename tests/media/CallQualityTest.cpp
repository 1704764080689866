/*
 * Tests the call quality estimator, which works in Q14 fixed point with kQ14One as 1.0; Real turns
 * its results back into doubles for comparison to two decimals. The cases feed jitter buffer size,
 * round-trip time and loss to UpdateCallQuality. They check the R and MOS ratings, the burst
 * ratio, the running statistics, and the codec class set by payload type through the reset calls.
 * Bad input must go to the trace hook and stay within range.
 */
#include "media/CallQuality.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using media::CallQualityEstimator;
using media::kQ14One;

namespace {

double Real(int32_t q14) { return q14 / static_cast<double>(kQ14One); }

} // namespace

TEST(CallQuality, KnownRatings)
{
    struct Case {
        int codecClass;
        int rtt;       // ms
        int lost;      // fraction lost, 0-255
        double r, mos; // to two decimals
    } cases[] = {
        {0, 0, 0, 94.13, 4.43},
        {5, 0, 0, 71.35, 3.66},
        {0, 100, 13, 75.20, 3.83},
        {2, 300, 77, 28.03, 1.53},
    };
    for (const auto& c : cases) {
        CallQualityEstimator q;
        q.SetCodecClass(c.codecClass);
        // lost is the fraction-lost byte, out of 256; times 6400 it becomes a Q14 percent, since
        // 16384*100/256 = 6400, so 13 gives 83200, about 5.08 %.
        auto rating = q.UpdateCallQuality(60, c.rtt, c.lost * 6400);
        EXPECT_NEAR(Real(rating.r), c.r, 0.01) << "class " << c.codecClass << " rtt " << c.rtt;
        EXPECT_NEAR(Real(rating.mos), c.mos, 0.01) << "class " << c.codecClass << " rtt " << c.rtt;
    }
}

TEST(CallQuality, BurstRatioFollowsJitterBufferAndLoss)
{
    struct Case {
        int jb;       // ms
        int32_t loss; // percent, Q14
        double burst;
    } cases[] = {
        {400, 1 * kQ14One, 1.41}, // 1 % loss in a 400 ms buffer
        {60, 13 * 6400, 2.00},    // limited to 2
        {60, 0, 1.00},            // no loss: 1
        {0, 13 * 6400, 1.00},     // no buffer size: 1
    };
    for (const auto& c : cases) {
        CallQualityEstimator q;
        q.UpdateCallQuality(c.jb, 0, c.loss);
        // The burst ratio is kept with 8 fractional bits, hence the division by 256.
        EXPECT_NEAR(q.CopyStatistics().burst.last / 256.0, c.burst, 0.01) << "jb " << c.jb;
    }
}

TEST(CallQuality, SeriesSkipZeroRttAndKeepRunningFigures)
{
    CallQualityEstimator q;
    q.UpdateCallQuality(60, 0, 0);
    EXPECT_EQ(q.CopyStatistics().rtt.count, 0);
    q.UpdateCallQuality(60, 100, 0);
    q.UpdateCallQuality(60, 300, 0);
    auto s = q.CopyStatistics();
    EXPECT_EQ(s.rtt.count, 2);
    EXPECT_EQ(s.rtt.minimum, 100);
    EXPECT_EQ(s.rtt.maximum, 300);
    EXPECT_EQ(s.rtt.average, 200);
    EXPECT_EQ(s.rtt.last, 300);
    // Every update counts toward MOS, but only the two non-zero RTTs count toward the RTT series,
    // whose average is (100+300)/2.
    EXPECT_EQ(s.mos.count, 3);
    EXPECT_GT(s.mos.maximum, s.mos.minimum);
}

TEST(CallQuality, CodecClassByPayloadTypeAndLifecycle)
{
    CallQualityEstimator q;
    q.ResetForCreation();
    // ResetForCreation and Reset(18) give class 5 and Reset(0) gives 0; SetCodecClass(3) is not
    // kept and reads 0, and Release returns the class to 0.
    EXPECT_EQ(q.CodecClass(), 5);
    q.Reset(0);
    EXPECT_EQ(q.CodecClass(), 0);
    q.Reset(18);
    EXPECT_EQ(q.CodecClass(), 5);
    q.SetCodecClass(3);
    EXPECT_EQ(q.CodecClass(), 0);
    q.SetCodecClass(2);
    q.Release();
    EXPECT_EQ(q.CodecClass(), 0);
}

TEST(CallQuality, InvalidInputGoesToTraceNotConsoleAndStaysInRange)
{
    CallQualityEstimator q;
    std::vector<std::string> traced;
    q.SetTrace([&](const char* t) { traced.emplace_back(t); });
    testing::internal::CaptureStdout();
    // A negative buffer, 5000 ms RTT and 40 % loss produce exactly one trace line, nothing on
    // stdout, a MOS kept within 1.0 to 4.5, and an RTT stored as 1000.
    auto rating = q.UpdateCallQuality(-60, 5000, 40 * kQ14One);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], "ERROR: Invalid input into L_divide!\n");
    EXPECT_GE(Real(rating.mos), 1.0);
    EXPECT_LE(Real(rating.mos), 4.5);
    EXPECT_EQ(q.CopyStatistics().rtt.last, 1000); // limited to 1000 ms

    // Negative loss is no loss, never a table read out of range.
    auto clean = q.UpdateCallQuality(60, 0, -5 * kQ14One);
    // The result equals the lossless class-0 rating of 94.13.
    EXPECT_NEAR(Real(clean.r), 94.13, 0.01);
}
