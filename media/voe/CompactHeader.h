// Packet mode: outgoing RTP packets of some payload types leave with a
// 4-byte header in place of the 12-byte RTP header, for the operator's
// media side, which expands it again.
//
//   byte 0: 11 | index of the payload type (4 bits) | counter bits 11-10
//   byte 1: counter bits 9-2
//   byte 2: counter bits 1-0 | delta bits 13-8
//   byte 3: delta bits 7-0
// index: 18 -> 0, 13 -> 1, 98 -> 2, 99 -> 3, 105 -> 4, 101 -> 5. delta is
// the timestamp since the first compacted packet in 10 ms steps (80 units).
// The counter grows by one per packet, for G.729 by one per 20 payload bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace voe {

struct CompactHeaderState {
    bool started = false;
    uint32_t base = 0;     // RTP timestamp of the first compacted packet
    uint32_t counter = 0;  // 12 bits are sent
};

// Rewrites the packet in place; answers its new length (unchanged when
// the packet is not one that is compacted).
size_t CompactRtpHeader(CompactHeaderState& state, uint8_t* packet, size_t length);

} // namespace voe
