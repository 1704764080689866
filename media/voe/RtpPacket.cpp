/*
 * Reads the fixed 12-byte header big-endian, then skips the CSRCs and any extension and strips
 * padding, checking each length against the buffer first; the payload view points into the
 * caller's buffer.
 */
#include "media/voe/RtpPacket.h"

namespace voe {

bool ParseRtpPacket(const uint8_t* data, size_t size, RtpPacketView& out)
{
    if (!data || size < 12) return false;
    if ((data[0] >> 6) != 2) return false;
    bool padding = data[0] & 0x20;
    bool extension = data[0] & 0x10;
    out.csrc_count = data[0] & 0x0F;
    out.marker = data[1] & 0x80;
    out.payload_type = data[1] & 0x7F;
    out.sequence = uint16_t((data[2] << 8) | data[3]);
    out.timestamp = (uint32_t(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
    out.ssrc = (uint32_t(data[8]) << 24) | (data[9] << 16) | (data[10] << 8) | data[11];
    size_t header = 12 + 4 * size_t(out.csrc_count);
    if (header > size) return false;
    if (extension) {
        if (size - header < 4) return false;
        // The length counts 32-bit words after the 4-byte extension header: 2 means 8 more bytes.
        size_t words = size_t((data[header + 2] << 8) | data[header + 3]);
        header += 4;
        if (words * 4 > size - header) return false;
        header += words * 4;
    }
    size_t end = size;
    if (padding) {
        // The last byte counts the padding, itself included.
        uint8_t pad = data[size - 1];
        // Padding may consume the whole payload, leaving it empty, but never the header.
        if (pad == 0 || pad > size - header) return false;
        end -= pad;
    }
    out.payload = data + header;
    out.payload_length = end - header;
    return true;
}

bool ParseTelephoneEvent(const uint8_t* payload, size_t length, TelephoneEvent& out)
{
    // Bytes past the first four are ignored.
    if (!payload || length < 4) return false;
    out.event = payload[0];
    out.end = payload[1] & 0x80;
    out.volume = payload[1] & 0x3F;
    out.duration = uint16_t((payload[2] << 8) | payload[3]);
    return true;
}

} // namespace voe
