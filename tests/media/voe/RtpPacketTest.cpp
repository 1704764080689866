/*
 * Checks the RTP header parser and the telephone-event parser against hand-built bytes. A table of
 * packets covers each field that moves the payload's start or end (CSRC count, extension, padding)
 * and each way those lengths can run past the packet. Every packet that parses must point its
 * payload into the caller's buffer and read the same fixed header fields.
 */
#include "media/voe/RtpPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the first byte varies; the rest gives marker set with payload type 18, sequence 0x1234,
// timestamp bytes 0,0,1,0 = 256 and SSRC 0xDEADBEEF, then `rest` as CSRCs, extension or payload.
std::vector<uint8_t> Header(uint8_t first, std::vector<uint8_t> rest = {})
{
    std::vector<uint8_t> p = {first, 0x80 | 18, 0x12, 0x34, 0, 0, 1, 0, 0xDE, 0xAD, 0xBE, 0xEF};
    for (uint8_t b : rest) p.push_back(b);
    return p;
}

TEST(RtpPacket, ParsesAndBoundsChecksEveryLength)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t payload_offset;
        size_t payload_length;
    };
    // Offsets as traced: 0x82 holds two CSRCs, so 12 + 2*4 = 20. A one-word extension gives 12 + 4
    // + 4 = 20. Under 0xA0 the last byte, 3 of {1,2,0,0,3}, is stripped, leaving 2.
    const Case cases[] = {
        {"plain", Header(0x80, {1, 2, 3}), true, 12, 3},
        {"no payload", Header(0x80), true, 12, 0},
        {"too short", {0x80, 0x00, 0x01}, false, 0, 0},
        {"version 1", Header(0x40, {1}), false, 0, 0},
        {"two CSRCs", Header(0x82, {0, 0, 0, 1, 0, 0, 0, 2, 9}), true, 20, 1},
        {"CSRC count beyond the packet", Header(0x8F, {0, 0, 0, 1}), false, 0, 0},
        {"extension of one word", Header(0x90, {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 7, 7}), true, 20, 2},
        {"extension header cut", Header(0x90, {0xBE, 0xDE}), false, 0, 0},
        {"extension longer than the packet", Header(0x90, {0xBE, 0xDE, 0xFF, 0xFF, 1, 2, 3, 4}), false, 0, 0},
        {"padding", Header(0xA0, {1, 2, 0, 0, 3}), true, 12, 2},
        {"padding of the whole payload", Header(0xA0, {0, 0, 3}), true, 12, 0},
        {"padding count zero", Header(0xA0, {1, 0}), false, 0, 0},
        {"padding longer than the payload", Header(0xA0, {1, 2, 9}), false, 0, 0},
        {"padding into the CSRC list", Header(0xA1, {0, 0, 0, 1, 6}), false, 0, 0},
    };
    for (const Case& c : cases) {
        voe::RtpPacketView v;
        bool ok = voe::ParseRtpPacket(c.bytes.data(), c.bytes.size(), v);
        ASSERT_EQ(c.ok, ok) << c.name;
        if (!ok) continue;
        // Compared by address: the view must point into the input bytes.
        EXPECT_EQ(c.bytes.data() + c.payload_offset, v.payload) << c.name;
        EXPECT_EQ(c.payload_length, v.payload_length) << c.name;
        EXPECT_TRUE(v.marker);
        EXPECT_EQ(18, v.payload_type);
        EXPECT_EQ(0x1234, v.sequence);
        EXPECT_EQ(256u, v.timestamp);
        EXPECT_EQ(0xDEADBEEFu, v.ssrc);
    }
}

TEST(RtpPacket, TelephoneEventPayload)
{
    // 0x8A sets the end bit with volume 10; 0x05,0x00 makes duration 1280.
    const uint8_t end5[] = {5, 0x8A, 0x05, 0x00};
    voe::TelephoneEvent e;
    ASSERT_TRUE(voe::ParseTelephoneEvent(end5, sizeof end5, e));
    EXPECT_EQ(5, e.event);
    EXPECT_TRUE(e.end);
    EXPECT_EQ(10, e.volume);
    EXPECT_EQ(1280, e.duration);
    // Three bytes fall short of the four-byte event payload.
    EXPECT_FALSE(voe::ParseTelephoneEvent(end5, 3, e));
}

} // namespace
