/*
 * Put stores packets keyed by an extended sequence number, and Pop hands them out in that order
 * once the buffered samples reach the target, reporting a gap as lost and a dry buffer as empty.
 * An underrun records the timestamp that should follow the last packet popped. If the next packet
 * put carries exactly that timestamp, the target rises 20 ms, capped at half the maximum. After
 * 500 packets popped without such a raise, the target drops 10 ms, never below the base. One mutex
 * guards all of the state.
 */
#include "media/voe/JitterBuffer.h"

#include <algorithm>

namespace voe {
namespace {
constexpr int kSamplesPerMs = 8;
constexpr int kStepMs = 20;          // target raise after a late packet
constexpr int kShrinkAfterGets = 500; // gets without underrun before the target drops a step
} // namespace

JitterBuffer::JitterBuffer(int target_ms, int max_ms)
    : m_baseTargetMs(target_ms), m_targetMs(target_ms), m_maxMs(max_ms) {}

void JitterBuffer::Reset()
{
    std::lock_guard lock(m_lock);
    m_packets.clear();
    m_next = m_highest = -1;
    m_buffering = true;
    m_targetMs = m_baseTargetMs;
    m_heldSamples = 0;
    m_stableGets = 0;
    m_stats = {};
    m_expectTs = false;
    m_havePopped = false;
}

void JitterBuffer::SetPacketSamples(int samples)
{
    std::lock_guard lock(m_lock);
    if (samples > 0) m_packetSamples = samples;
}

void JitterBuffer::SetHeldSamples(int samples)
{
    std::lock_guard lock(m_lock);
    m_heldSamples = std::max(0, samples);
}

int JitterBuffer::BufferedSamplesLocked() const
{
    return int(m_packets.size()) * m_packetSamples + m_heldSamples;
}

void JitterBuffer::Put(uint16_t sequence, JitterPacket packet)
{
    std::lock_guard lock(m_lock);
    ++m_stats.received;
    int64_t ext;
    if (m_highest < 0) {
        // The first packet is placed at 2^20 above its sequence number, so packets that arrive
        // reordered from before it still get positive numbers below it.
        ext = int64_t(sequence) + (int64_t(1) << 20); // room below for reordering
    } else {
        // The signed 16-bit difference picks the nearest wrap. With highest at 65535 (low bits),
        // sequence 2 gives +3. Sequence 65530 against highest 5 gives -11.
        int16_t diff = int16_t(uint16_t(sequence - uint16_t(m_highest)));
        ext = m_highest + diff;
    }
    if (m_next >= 0 && ext < m_next) {
        ++m_stats.late;
        return;
    }
    if (m_packets.count(ext)) {
        ++m_stats.discarded;
        return;
    }
    // A packet that arrives exactly where an underrun left off was late, not
    // a new talkspurt after silence: the network needs more delay.
    if (m_expectTs && packet.timestamp == m_expectedTs) {
        m_targetMs = std::min(m_targetMs + kStepMs, m_maxMs / 2);
        m_stableGets = 0;
    }
    m_expectTs = false;
    m_highest = std::max(m_highest, ext);
    m_packets.emplace(ext, std::move(packet));
    // On overflow the oldest packets go first, and m_next jumps to the new head so Pop does not
    // report the dropped packets as lost. At 500 ms and 160-sample packets, the limit is 25
    // packets.
    while (BufferedSamplesLocked() > m_maxMs * kSamplesPerMs && !m_packets.empty()) {
        m_packets.erase(m_packets.begin());
        m_next = m_packets.empty() ? -1 : m_packets.begin()->first;
        ++m_stats.discarded;
    }
}

JitterBuffer::Get JitterBuffer::Pop(JitterPacket& out)
{
    std::lock_guard lock(m_lock);
    if (m_buffering) {
        if (m_packets.empty() || BufferedSamplesLocked() < m_targetMs * kSamplesPerMs) return Get::kBuffering;
        m_buffering = false;
    }
    if (m_packets.empty()) {
        ++m_stats.underruns;
        m_buffering = true;
        if (m_havePopped) {
            m_expectTs = true;
            m_expectedTs = m_lastTs + uint32_t(m_packetSamples);
        }
        return Get::kEmpty;
    }
    auto first = m_packets.begin();
    if (m_next < 0) m_next = first->first;
    // A gap moves m_next one step per call, so three missing packets give three kLost results
    // before the next packet.
    if (first->first > m_next) {
        ++m_next;
        ++m_stats.lost;
        return Get::kLost;
    }
    out = std::move(first->second);
    m_packets.erase(first);
    ++m_next;
    m_havePopped = true;
    m_lastTs = out.timestamp;
    if (++m_stableGets >= kShrinkAfterGets) {
        m_stableGets = 0;
        m_targetMs = std::max(m_baseTargetMs, m_targetMs - kStepMs / 2);
    }
    return Get::kPacket;
}

JitterStatistics JitterBuffer::Statistics() const
{
    std::lock_guard lock(m_lock);
    JitterStatistics s = m_stats;
    s.buffer_ms = BufferedSamplesLocked() / kSamplesPerMs;
    s.target_ms = m_targetMs;
    return s;
}

} // namespace voe
