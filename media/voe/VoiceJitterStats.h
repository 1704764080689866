// Receive-side jitter-buffer statistics of a channel.
#pragma once

namespace voe {

struct NetworkStatistics {
    int current_buffer_size_ms = 0;   // audio waiting in the jitter buffer, ms
    int preferred_buffer_size_ms = 0; // its target, ms
    int packet_loss_rate = 0;         // lost packets, Q14 share of expected
    int expand_rate = 0;              // concealed frames, Q14 share of played
    unsigned lost_packets = 0;
    unsigned late_packets = 0;
    unsigned concealed_frames = 0;
};

class VoiceJitterStats {
public:
    virtual ~VoiceJitterStats() = default;
    virtual int GetNetworkStatistics(int channel, NetworkStatistics& stats) = 0;
};

} // namespace voe
