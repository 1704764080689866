#include "VoeTestUtil.h"

#include "media/voe/CompactHeader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace voe_test;

namespace {

std::vector<uint8_t> Rtp(int pt, uint32_t ts, size_t payload, uint8_t second = 0)
{
    std::vector<uint8_t> p = {0x80, uint8_t(second ? second : pt), 0, 1, uint8_t(ts >> 24), uint8_t(ts >> 16),
                              uint8_t(ts >> 8), uint8_t(ts), 1, 2, 3, 4};
    for (size_t i = 0; i < payload; ++i) p.push_back(uint8_t(i));
    return p;
}

TEST(CompactHeader, G729PacketShrinksByEightBytes)
{
    voe::CompactHeaderState s;
    auto first = Rtp(18, 1000, 20);
    ASSERT_EQ(24u, voe::CompactRtpHeader(s, first.data(), first.size()));
    EXPECT_EQ(0xC0, first[0]); // index 0, counter 0
    EXPECT_EQ(0, first[3]);
    EXPECT_EQ(0, first[4]); // the payload follows
    auto second = Rtp(18, 1000 + 1600, 20);
    ASSERT_EQ(24u, voe::CompactRtpHeader(s, second.data(), second.size()));
    EXPECT_EQ(20, second[3]); // delta 1600 / 80
    EXPECT_EQ(1, second[2] >> 6); // counter 1
}

TEST(CompactHeader, OtherTypesAndMarkedPacketsLeaveWhole)
{
    voe::CompactHeaderState s;
    auto pcmu = Rtp(0, 0, 160);
    EXPECT_EQ(pcmu.size(), voe::CompactRtpHeader(s, pcmu.data(), pcmu.size()));
    auto marked = Rtp(1, 0, 20, 0x81);
    EXPECT_EQ(marked.size(), voe::CompactRtpHeader(s, marked.data(), marked.size()));
    auto tev = Rtp(101, 500, 4);
    ASSERT_EQ(8u, voe::CompactRtpHeader(s, tev.data(), tev.size()));
    EXPECT_EQ(0xC0 | (5 << 2), tev[0]);
    auto earlier = Rtp(13, 100, 1); // a timestamp behind the base restarts it
    ASSERT_EQ(5u, voe::CompactRtpHeader(s, earlier.data(), earlier.size()));
    EXPECT_EQ(0, earlier[3]);
}

TEST(CompactHeader, EngineSendsCompactPacketsInPacketMode)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

    Side side;
    auto& e = *side.engine;
    side.device->SetInputSamples(Tone(700, 8000, 8000));
    ASSERT_EQ(0, e.Base().SetSendDestination(side.channel, ntohs(addr.sin_port), "127.0.0.1"));
    ASSERT_EQ(0, e.Codec().SetSendCodec(side.channel, Row(18)));
    ASSERT_EQ(0, e.Network().SetPacketMode(side.channel, 1));
    ASSERT_EQ(0, e.Base().StartSend(side.channel));
    side.device->Pump(6);
    std::vector<std::vector<uint8_t>> got;
    for (int i = 0; i < 10; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) break;
        uint8_t buf[1500];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) got.emplace_back(buf, buf + n);
    }
    close(fd);
    ASSERT_EQ(3u, got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(24u, got[i].size());
        EXPECT_EQ(0xC0, got[i][0] & 0xFC);
        EXPECT_EQ(i * 2, got[i][3]) << "delta in 10 ms steps";
        EXPECT_EQ(int(i), got[i][2] >> 6) << "counter";
    }
}

// An RTCP sender report from `from` carrying one report block about `about`.
std::vector<uint8_t> SenderReport(uint32_t from, uint32_t about)
{
    std::vector<uint8_t> p = {0x81, 200, 0, 12};
    auto put = [&p](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) p.push_back(uint8_t(v >> shift));
    };
    put(from);
    for (int i = 0; i < 5; ++i) put(0); // NTP time, RTP time, packet and octet counts
    put(about);
    put(0x20000000); // fraction lost 32/256
    for (int i = 0; i < 4; ++i) put(0);
    return p;
}

// Without packet mode a channel counts only report blocks about its own SSRC
// and sender reports from the SSRC it receives RTP from; in packet mode the
// far end knows no SSRC of ours, so every block and every sender report counts.
TEST(PacketModeRtcp, ReportsFromAnySsrcCountOnlyInPacketMode)
{
    constexpr uint32_t kOurs = 0x0B0B0B0B, kPeer = 0x01020304, kStranger = 0x0A0A0A0A;
    struct Case {
        bool packet_mode;
        bool rtp_from_peer; // an RTP packet from kPeer arrived first
        uint32_t from, about;
        uint64_t sender_reports, blocks;
    };
    const Case cases[] = {
        {false, false, kStranger, kStranger, 0, 0},
        {false, false, kStranger, kOurs, 0, 1},
        {false, true, kPeer, kOurs, 1, 1},
        {false, true, kStranger, kOurs, 0, 1},
        {true, false, kStranger, kStranger, 1, 1},
    };
    for (const Case& c : cases) {
        Side side;
        auto& e = *side.engine;
        ASSERT_EQ(0, e.RtpRtcp().SetLocalSSRC(side.channel, kOurs));
        ASSERT_EQ(0, e.Network().SetPacketMode(side.channel, c.packet_mode ? 1 : 0));
        // A call's channel sends as well; its clock is what reads the sockets.
        ASSERT_EQ(0, e.Base().SetSendDestination(side.channel, 9, "127.0.0.1"));
        ASSERT_EQ(0, e.Codec().SetSendCodec(side.channel, Row(0)));
        ASSERT_EQ(0, e.Base().StartReceive(side.channel));
        ASSERT_EQ(0, e.Base().StartSend(side.channel));
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (c.rtp_from_peer) {
            auto rtp = Rtp(0, 160, 160);
            for (int i = 0; i < 4; ++i) rtp[8 + i] = uint8_t(kPeer >> (24 - 8 * i));
            to.sin_port = htons(uint16_t(side.port));
            sendto(fd, rtp.data(), rtp.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            side.device->Pump(2);
        }
        // RTCP from a port of its own, as a far end sends it.
        int rtcpFd = socket(AF_INET, SOCK_DGRAM, 0);
        auto sr = SenderReport(c.from, c.about);
        to.sin_port = htons(uint16_t(side.port + 1));
        sendto(rtcpFd, sr.data(), sr.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(rtcpFd);
        close(fd);
        voe::CallStatistics stats;
        for (int i = 0; i < 50 && stats.sender_reports + stats.rtcp_received == 0; ++i) {
            side.device->Pump(1);
            e.RtpRtcp().GetRTCPStatistics(side.channel, stats);
            if (i > 0 && stats.sender_reports + stats.rtcp_received == 0) usleep(2000);
        }
        // A report that counts for nothing gives nothing to wait for: let it arrive.
        side.device->Pump(2);
        e.RtpRtcp().GetRTCPStatistics(side.channel, stats);
        EXPECT_EQ(c.sender_reports, stats.sender_reports) << "case from " << std::hex << c.from << " about " << c.about;
        EXPECT_EQ(c.blocks, stats.rtcp_received) << "case from " << std::hex << c.from << " about " << c.about;
        EXPECT_EQ(c.rtp_from_peer ? 1u : 0u, stats.packets_received);
    }
}

} // namespace
