/*
 * Rewrites a plain RTP packet of one of six payload types in place, so that it starts with the
 * 4-byte compact header, and returns its new length. The caller's CompactHeaderState keeps the
 * first timestamp and the packet counter across calls, so each outgoing stream needs its own
 * state, fed its packets in send order.
 */
#include "media/voe/CompactHeader.h"

#include <cstring>

namespace voe {
namespace {
constexpr int kTypes[] = {18, 13, 98, 99, 105, 101};
constexpr size_t kRtpHeader = 12;
} // namespace

size_t CompactRtpHeader(CompactHeaderState& s, uint8_t* p, size_t length)
{
    // Only a plain 12-byte header is compacted: no CSRCs, extension or padding.
    if (length < kRtpHeader || p[1] == 0x81 || (p[0] & 0x3F) != 0) return length;
    int pt = p[1] & 0x7F;
    int index = -1;
    for (int i = 0; i < 6; ++i)
        if (kTypes[i] == pt) index = i;
    if (index < 0) return length;
    // Big-endian RTP timestamp from bytes 4-7; e.g. a packet 1600 units after the base gives delta
    // 1600 / 80 = 20.
    uint32_t ts = (uint32_t(p[4]) << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
    uint32_t delta = 0;
    if (!s.started) {
        s.started = true;
        s.base = ts;
    } else if (ts > s.base) {
        delta = (ts - s.base) / 80;
    } else {
        s.base = ts;
    }
    uint32_t c = s.counter % 4096;
    uint8_t h[4];
    // Only the low 14 bits of delta and the low 12 bits of the counter are sent.
    h[0] = uint8_t(0xC0 | (index << 2) | ((c >> 10) & 0x03));
    h[1] = uint8_t((c >> 2) & 0xFF);
    h[2] = uint8_t(((c & 0x03) << 6) | ((delta >> 8) & 0x3F));
    h[3] = uint8_t(delta & 0xFF);
    size_t payload = length - kRtpHeader;
    std::memmove(p + 4, p + kRtpHeader, payload);
    std::memcpy(p, h, 4);
    // Index 0 (type 18) counts payload bytes in steps of 20: a 40-byte payload adds 2, a 19-byte
    // one adds 0.
    s.counter += index == 0 ? uint32_t(payload / 20) : 1;
    return payload + 4;
}

} // namespace voe
