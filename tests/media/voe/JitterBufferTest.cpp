// Jitter-buffer scenarios written as strings: P put the next packet,
// G get, and the expected answers of the gets: p packet, l lost, e empty,
// b buffering. S skips a sequence number (the packet is lost on the way),
// D puts the packet before the last one again (late).
#include "media/voe/JitterBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Scenario {
    const char* name;
    const char* steps;
    const char* gets;     // expected answers, in order
    int buffer_ms_at_end;
};

std::string Play(voe::JitterBuffer& jb, const char* steps, uint16_t first_seq)
{
    uint16_t seq = first_seq;
    uint32_t ts = 0;
    std::string answers;
    for (const char* s = steps; *s; ++s) {
        switch (*s) {
        case 'P': {
            voe::JitterPacket p;
            p.timestamp = ts;
            p.payload = {uint8_t(seq)};
            jb.Put(seq, std::move(p));
            ++seq;
            ts += 160;
            break;
        }
        case 'S': ++seq; ts += 160; break;
        case 'D': {
            voe::JitterPacket p;
            p.timestamp = ts - 320;
            jb.Put(uint16_t(seq - 2), std::move(p));
            break;
        }
        case 'G': {
            voe::JitterPacket p;
            switch (jb.Pop(p)) {
            case voe::JitterBuffer::Get::kPacket: answers += 'p'; break;
            case voe::JitterBuffer::Get::kLost: answers += 'l'; break;
            case voe::JitterBuffer::Get::kEmpty: answers += 'e'; break;
            case voe::JitterBuffer::Get::kBuffering: answers += 'b'; break;
            }
            break;
        }
        }
    }
    return answers;
}

TEST(JitterBuffer, Scenarios)
{
    const Scenario cases[] = {
        {"fills to 40 ms before playing", "PGPGPG", "bpp", 20},
        {"steady flow", "PPGPGPGPG", "pppp", 20},
        {"a missing packet is reported lost", "PPGSPGPGG", "pplp", 20},
        {"empty is an underrun that refills", "PPGGGPGPGPG", "ppebbp", 40},
        {"a packet after its turn is dropped", "PPGGPD" "G", "ppp", 0},
        {"a gap behind the first packet is lost", "PSPGG", "pl", 20},
    };
    for (const Scenario& c : cases) {
        for (uint16_t first : {uint16_t(100), uint16_t(65534)}) { // also across the sequence wrap
            voe::JitterBuffer jb(40, 500);
            EXPECT_EQ(c.gets, Play(jb, c.steps, first)) << c.name << " from " << first;
            EXPECT_EQ(c.buffer_ms_at_end, jb.Statistics().buffer_ms) << c.name;
        }
    }
}

TEST(JitterBuffer, ReorderedPacketsArePlayedInSequence)
{
    voe::JitterBuffer jb(40, 500);
    for (uint16_t s : {uint16_t(11), uint16_t(10), uint16_t(13), uint16_t(12)}) {
        voe::JitterPacket p;
        p.payload = {uint8_t(s)};
        p.timestamp = uint32_t(s) * 160;
        jb.Put(s, std::move(p));
    }
    for (int expect = 10; expect <= 13; ++expect) {
        voe::JitterPacket p;
        ASSERT_EQ(voe::JitterBuffer::Get::kPacket, jb.Pop(p));
        EXPECT_EQ(expect, p.payload[0]);
    }
}

TEST(JitterBuffer, LatePacketAfterUnderrunRaisesTheTarget)
{
    voe::JitterBuffer jb(40, 500);
    EXPECT_EQ("ppe", Play(jb, "PPGGG", 1));
    // The next packet is the one the underrun waited for: it was late.
    voe::JitterPacket p;
    p.timestamp = 320;
    jb.Put(3, std::move(p));
    EXPECT_EQ(60, jb.Statistics().target_ms);
    EXPECT_EQ(1u, jb.Statistics().underruns);
}

TEST(JitterBuffer, OverflowDropsTheOldest)
{
    voe::JitterBuffer jb(40, 100);
    for (uint16_t s = 0; s < 10; ++s) {
        voe::JitterPacket p;
        p.payload = {uint8_t(s)};
        jb.Put(s, std::move(p));
    }
    EXPECT_LE(jb.Statistics().buffer_ms, 100);
    EXPECT_EQ(5u, jb.Statistics().discarded);
    voe::JitterPacket p;
    ASSERT_EQ(voe::JitterBuffer::Get::kPacket, jb.Pop(p));
    EXPECT_EQ(5, p.payload[0]);
}

} // namespace
