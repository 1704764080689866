// Fuzz target for the RTP parsing of packets from the network.
#include "media/voe/RtpPacket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    voe::RtpPacketView p;
    if (voe::ParseRtpPacket(data, size, p)) {
        // Touch every payload byte: the parser promised they are inside the packet.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < p.payload_length; ++i) sum = uint8_t(sum + p.payload[i]);
        voe::TelephoneEvent e;
        voe::ParseTelephoneEvent(p.payload, p.payload_length, e);
    }
    return 0;
}
