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

} // namespace
