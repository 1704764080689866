// Receive-side jitter buffer: RTP payloads ordered by extended sequence
// number, held until the buffered audio reaches the target delay, then
// handed out one packet at a time. A missing packet with later ones behind
// it is reported lost (the caller conceals it); an empty buffer is an
// underrun, which refills to the target and raises it a step.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace voe {

struct JitterPacket {
    uint8_t payload_type = 0;
    uint32_t timestamp = 0;
    bool marker = false;
    std::vector<uint8_t> payload;
};

struct JitterStatistics {
    int buffer_ms = 0;          // audio waiting, ms
    int target_ms = 0;          // current target delay, ms
    uint64_t received = 0;      // packets put
    uint64_t lost = 0;          // packets declared lost
    uint64_t late = 0;          // packets that came after their turn
    uint64_t discarded = 0;     // packets dropped on overflow or duplicates
    uint64_t underruns = 0;     // gets on an empty buffer
};

class JitterBuffer {
public:
    // Delays in ms; a packet holds packet_ms of audio until the stream says otherwise.
    JitterBuffer(int target_ms = 40, int max_ms = 500);

    enum class Get { kPacket, kLost, kEmpty, kBuffering };

    void Put(uint16_t sequence, JitterPacket packet);
    // Takes the next packet. kLost: the next one is missing but later ones
    // are here (the sequence moves on). kEmpty: nothing to hand out.
    // kBuffering: still filling up to the target.
    Get Pop(JitterPacket& out);
    // Duration of one packet in samples (8 kHz), learnt from the decoder.
    void SetPacketSamples(int samples);
    // Audio the caller still holds decoded, counted in the reported size.
    void SetHeldSamples(int samples);
    JitterStatistics Statistics() const;
    void Reset();

private:
    int BufferedSamplesLocked() const;

    mutable std::mutex m_lock;
    std::map<int64_t, JitterPacket> m_packets; // by extended sequence number
    int64_t m_next = -1;        // extended sequence of the next packet to hand out
    int64_t m_highest = -1;     // highest extended sequence seen
    bool m_buffering = true;
    int m_baseTargetMs;         // ms
    int m_targetMs;             // ms
    int m_maxMs;                // ms
    int m_packetSamples = 160;  // samples
    int m_heldSamples = 0;      // samples
    int m_stableGets = 0;       // gets since the last underrun
    bool m_expectTs = false;    // the buffer ran dry after a packet
    uint32_t m_expectedTs = 0;  // RTP timestamp that would have followed it
    bool m_havePopped = false;
    uint32_t m_lastTs = 0;      // RTP timestamp of the last packet handed out
    JitterStatistics m_stats;
};

} // namespace voe
