// RTP header parsing for packets from the network. Every length is checked
// against the packet before it is used: version, CSRC count, header
// extension and padding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace voe {

struct RtpPacketView {
    bool marker = false;
    uint8_t payload_type = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    uint8_t csrc_count = 0;
    const uint8_t* payload = nullptr; // points into the parsed buffer
    size_t payload_length = 0;        // bytes, padding removed
};

// False for anything that is not a well-formed RTP version 2 packet.
bool ParseRtpPacket(const uint8_t* data, size_t size, RtpPacketView& out);

// A telephone event (RFC 4733) payload.
struct TelephoneEvent {
    uint8_t event = 0;
    bool end = false;
    uint8_t volume = 0;   // -dBm0
    uint16_t duration = 0; // timestamp units
};
bool ParseTelephoneEvent(const uint8_t* payload, size_t length, TelephoneEvent& out);

} // namespace voe
