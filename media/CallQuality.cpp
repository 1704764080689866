/*
 * Rates a call from the jitter-buffer size, round-trip time and packet loss in Q14 fixed point,
 * and keeps running statistics of the rating and its inputs. UpdateCallQuality finds a delay
 * impairment by interpolating a table and an effective equipment impairment from the codec class's
 * Ie and a loss-robustness row. It combines them into R and MOS and records each quantity in its
 * series. Reset, ResetForCreation, Release and SetCodecClass choose the codec class and its Ie.
 * Each public method takes the one mutex, directly or through SetCodecClass, so a statistics copy
 * never sees half an update.
 */
#include "media/CallQuality.h"

#include <algorithm>
#include <limits>

namespace media {
namespace {

// Holds 252 entries so that interpolation at the largest index, 250 (tr of 1000 shifted by 2), can
// still read entry 251.
constexpr int32_t kDelayTable[252] = {
#include "media/CallQualityDelayTable.inc"
};

// Packet-loss robustness Bpl (Q14) by whole loss percent and codec class
// (columns: class 0, 1, 2, and 5 or anything else).
struct BplRow {
    // Rows ascend; the first row whose limit is at least the percent wins, so 21 % uses the row
    // for 22. The last row's int max takes every percent above 28.
    int upToPercent;
    int32_t bpl[4];
};
constexpr BplRow kBplTable[] = {
    {0, {16384, 16384, 16384, 16384}},       {1, {168380, 156626, 183737, 417084}},
    {2, {240678, 172447, 154783, 286479}},   {3, {296121, 228493, 206861, 327357}},
    {4, {364972, 286936, 249314, 358492}},   {5, {410445, 316606, 275322, 404722}},
    {6, {443916, 357263, 307746, 416396}},   {7, {487686, 397604, 342247, 430575}},
    {8, {501011, 410318, 356018, 465094}},   {9, {554394, 446824, 382190, 456468}},
    {10, {543107, 445787, 381333, 450804}},  {11, {582635, 483575, 407621, 452652}},
    {12, {573122, 480349, 408419, 482840}},  {13, {574115, 491336, 413490, 472846}},
    {14, {574521, 505220, 420839, 477290}},  {15, {593694, 524272, 434520, 466790}},
    {16, {594661, 534125, 450049, 484806}},  {17, {609126, 549857, 459701, 495146}},
    {18, {613825, 560508, 467411, 491944}},  {19, {646768, 591918, 489842, 500138}},
    {20, {673807, 616215, 508889, 515763}},  {22, {681912, 631877, 529315, 525266}},
    {25, {623041, 595898, 505115, 528192}},  {28, {598347, 612178, 518821, 505671}},
    {std::numeric_limits<int>::max(), {679559, 621378, 519555, 502443}},
};

// The wideband class and any unlisted value have no impairment.
int32_t IeOfClass(int cls)
{
    switch (cls) {
    case CallQualityEstimator::kClassSilkHigh: return 15930;
    case CallQualityEstimator::kClassSilkLow: return 72766;
    case CallQualityEstimator::kClassNarrowLbr: return 373219;
    default: return 0;
    }
}

int32_t Bpl(int percent, int cls)
{
    // Class 5 and any other value share the last column.
    int column = cls == 0 ? 0 : cls == 1 ? 1 : cls == 2 ? 2 : 3;
    for (const BplRow& row : kBplTable)
        if (percent <= row.upToPercent)
            return row.bpl[column];
    return kBplTable[0].bpl[column];
}

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The first sample fills every field with v and sets count to 1. Later samples keep a running min,
// max and last. For example, samples 10 then 20 give sum 30, count 2 and average 15.
void Record(QualitySeries& s, int32_t v)
{
    if (s.count == 0) {
        s = {1, v, v, v, v, v};
        return;
    }
    s.minimum = std::min(s.minimum, v);
    s.maximum = std::max(s.maximum, v);
    s.last = v;
    // Widening to 64 bits before the add lets the sum stick at the int32 limits instead of
    // wrapping.
    s.sum = Saturate(int64_t{s.sum} + v);
    ++s.count;
    // Once count wraps to 0 or the sum is 0, average keeps its previous value.
    if (s.count != 0 && s.sum != 0)
        s.average = s.sum / s.count;
}

} // namespace

void CallQualityEstimator::SetTrace(TraceSink sink)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_trace = std::move(sink);
}

// The division of the fixed-point library refuses a negative operand and
// answers 0; its complaint goes to the trace, never to the console.
int32_t CallQualityEstimator::Divide(int64_t num, int64_t den)
{
    // Also rejects a zero denominator, so a zero jitter buffer or burst can never divide by zero.
    if (num < 0 || den <= 0) {
        if (m_trace)
            m_trace("ERROR: Invalid input into L_divide!\n");
        return 0;
    }
    return Saturate(num / den);
}

CallQualityRating CallQualityEstimator::UpdateCallQuality(int32_t jb, int32_t rtt, int32_t loss)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int64_t tr = 0, ppl = 0, bpl = kQ14One, burst = kQ14One;
    if (rtt != 0)
        tr = rtt;
    int percent = loss >> 14;
    if (percent > 0) { // under 1 %, and nonsense below 0, count as no loss
        ppl = loss;
        bpl = Bpl(percent, m_class);
    }
    if (ppl != 0 && jb != 0) {
        // Worked example: 3 % loss (ppl 49152) with jb 100 gives p 491 and x about 2603909. x is
        // clamped to 1638400, so burst is 32768, a ratio of 2.0.
        int64_t p = ppl / 100;                                   // fraction lost, Q14
        int64_t x = Divide(int64_t{kQ14One} * (kQ14One - p), jb); // Q14
        x = std::clamp<int64_t>(x, 0, 100LL * kQ14One);
        burst = kQ14One + x / 100;
    }
    tr = std::clamp<int64_t>(tr, 0, 1000);
    ppl = std::clamp<int64_t>(ppl, 0, 30LL * kQ14One);
    bpl = std::clamp<int64_t>(bpl, 0, 60LL * kQ14One);
    burst = std::clamp<int64_t>(burst, kQ14One, 2LL * kQ14One);

    int64_t id;
    if (tr == 0) {
        id = kDelayTable[0];
    } else {
        // tr 10 gives index 2 and remainder 2, so id is entry 2 plus half the step from entry 2 to
        // entry 3.
        int64_t i = std::min<int64_t>(tr >> 2, 250);
        id = kDelayTable[i] + (tr % 4) * ((kDelayTable[i + 1] - kDelayTable[i]) >> 2);
    }

    int64_t ieEff = m_ie;
    if (ppl != 0) {
        // The loss share of the impairment is ppl over ppl divided by the burst ratio, plus Bpl,
        // scaled by the distance from Ie to 95.
        int64_t den = ppl * kQ14One / burst + bpl;
        ieEff = m_ie + Divide((95LL * kQ14One - m_ie) * ppl, den) + 49;
    }

    int64_t r = 1552692 - 7986 - id - ieEff;
    int64_t mos;
    // Negative R pins MOS at 1.0, and R above 100 pins it at 4.5. Only the range in between uses
    // the cubic.
    if (r < 0) {
        mos = kQ14One;
    } else if (r > 100LL * kQ14One) {
        mos = 9 * kQ14One / 2;
    } else {
        int64_t cubic = r * (r - 60LL * kQ14One) / kQ14One * (100LL * kQ14One - r) / kQ14One; // Q14
        mos = 16433 + r * 35 / 1000 + cubic * 7 / 1000000;
    }

    // Shifting a Q14 value right by 6 stores it in Q8.
    Record(m_stats.mos, Saturate(mos >> 6));
    if (tr != 0)
        Record(m_stats.rtt, static_cast<int32_t>(tr));
    Record(m_stats.loss, static_cast<int32_t>(ppl >> 6));
    Record(m_stats.ie, m_ie >> 6);
    Record(m_stats.burst, static_cast<int32_t>(burst >> 6));
    return {Saturate(r), Saturate(mos)};
}

void CallQualityEstimator::Reset(int payloadType)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stats = {};
    m_class = payloadType == 18 ? kClassNarrowLbr : kClassWideband;
    m_ie = IeOfClass(m_class);
}

void CallQualityEstimator::ResetForCreation()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stats = {};
    m_class = kClassNarrowLbr;
    m_ie = IeOfClass(m_class);
}

void CallQualityEstimator::Release()
{
    SetCodecClass(kClassWideband);
}

void CallQualityEstimator::SetCodecClass(int cls)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_class = (cls == kClassSilkHigh || cls == kClassSilkLow || cls == kClassNarrowLbr) ? cls : kClassWideband;
    m_ie = IeOfClass(m_class);
}

int CallQualityEstimator::CodecClass() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_class;
}

CallQualityStats CallQualityEstimator::CopyStatistics() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stats;
}

} // namespace media
