// RTCP reports and call statistics of a channel.
#pragma once

#include <cstdint>

namespace voe {

struct CallStatistics {
    unsigned short fraction_lost = 0; // 0-255, of the packets we expected since the last query
    unsigned cumulative_lost = 0;     // packets
    unsigned extended_max = 0;        // highest sequence number received, extended
    unsigned jitter = 0;              // interarrival jitter, timestamp units
    int rtt_ms = 0;                   // round trip from RTCP, ms
    bool rtt_valid = false;           // a report about our own sender report arrived
    uint64_t bytes_sent = 0;
    uint64_t packets_sent = 0;
    uint64_t bytes_received = 0;
    uint64_t packets_received = 0;
    uint64_t rtcp_received = 0;       // RTCP report blocks about us (any block in packet mode)
    uint64_t sender_reports = 0;      // RTCP sender reports taken from the far end
};

class VoiceRtpRtcp {
public:
    virtual ~VoiceRtpRtcp() = default;
    virtual int SetRTCPStatus(int channel, bool enable) = 0;
    // The fraction lost (0-255) the far end reported in its last RTCP report
    // about our stream; -1 while none has arrived.
    virtual int GetRemoteRTCPData(int channel, unsigned short& fraction_lost) = 0;
    virtual int GetRTCPStatistics(int channel, CallStatistics& stats) = 0;
    virtual int SetLocalSSRC(int channel, unsigned ssrc) = 0;
    virtual int GetLocalSSRC(int channel, unsigned& ssrc) = 0;
};

} // namespace voe
