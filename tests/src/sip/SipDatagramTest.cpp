/*
 * Checks the framing that wraps SIP text for a datagram, and the UDP transport that uses it.
 * Encode frames a message into a buffer of the send size, and the decode table runs framed, plain
 * and malformed datagrams through sip_datagram_decode. RawSender and ReadWithin push raw datagrams
 * at a loopback SipUdpTransport and poll it for what it hands on. The limits are
 * kSipMaxFramedMessage on the way out and 1430 bytes on the way in.
 */
#include "src/sip/SipUdpTransport.h"
#include "src/sip/sip_datagram.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Frames msg into a buffer of the transport's send size and trims the buffer to the framed length.
// If encoding fails, that is reported as a test failure, len stays 0 and the result is empty.
std::vector<unsigned char> Encode(const std::string& msg)
{
    std::vector<unsigned char> out(kSipSendBufferSize);
    size_t len = 0;
    EXPECT_EQ(sip_datagram_encode(msg.size(), msg.data(), out.data(), out.size(), &len), 0);
    out.resize(len);
    return out;
}

TEST(SipDatagram, KnownAnswers)
{
    const std::vector<unsigned char> options = {0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x07, 0x61, 0x1b, 0xca, 0x65, 0x9b, 0xf4, 0x90, 0x00};
    EXPECT_EQ(Encode("OPTIONS"), options);

    // A frame is 14 bytes longer than its text: 13 bytes come before it and one follows. So 500
    // bytes give 514, with the last byte at index 513, and the 21-byte OPTIONS frame is 13 + 7 +
    // 1.
    std::vector<unsigned char> out = Encode(std::string(500, '\0'));
    ASSERT_EQ(out.size(), 514u);
    // Bytes 11 and 12 carry the text length, high byte first: 0x01F4 is 500.
    EXPECT_EQ(out[11], 0x01);
    EXPECT_EQ(out[12], 0xF4);
    EXPECT_EQ(out[513], 0x00);
}

TEST(SipDatagram, MessageThatDoesNotFitIsRefusedUntouched)
{
    // The buffer is 16 bytes longer than the size passed in, so a write past kSipSendBufferSize
    // would show in the 0xAA check below.
    std::vector<unsigned char> buf(kSipSendBufferSize + 16, 0xAA);
    size_t len = 99;
    std::string fits(kSipMaxFramedMessage, 'x');
    EXPECT_EQ(sip_datagram_encode(fits.size(), fits.data(), buf.data(), kSipSendBufferSize, &len), 0);
    EXPECT_EQ(len, kSipMaxFramedMessage + 14);
    std::fill(buf.begin(), buf.end(), 0xAA);
    std::string tooLong(kSipMaxFramedMessage + 1, 'x');
    len = 99;
    // One byte over the limit is refused with -1, and neither len nor any byte of the buffer is
    // written.
    EXPECT_EQ(sip_datagram_encode(tooLong.size(), tooLong.data(), buf.data(), kSipSendBufferSize, &len), -1);
    EXPECT_EQ(len, 99u);
    for (unsigned char c : buf)
        ASSERT_EQ(c, 0xAA);
    // A null message with a non-zero length is refused as well.
    EXPECT_EQ(sip_datagram_encode(3, nullptr, buf.data(), buf.size(), &len), -1);
}

TEST(SipDatagram, DecodeRules)
{
    std::string sip = "OPTIONS sip:a@b SIP/2.0\r\n\r\n";
    std::vector<unsigned char> framed = Encode(sip);
    struct Case {
        const char* name;
        std::vector<unsigned char> in;
        int rc;
        std::string out;  // buffer content after (its first `length` bytes)
        bool wasFramed;
    };
    std::vector<unsigned char> plain(sip.begin(), sip.end());
    std::vector<unsigned char> badLength = framed;
    badLength[12] = static_cast<unsigned char>(badLength[12] + 2);  // one past what the datagram holds
    // 1431 bytes is one over the 1430-byte limit; decode returns 1 and leaves the data as it came.
    std::vector<unsigned char> oversize(1431, 'a');
    // Eight bytes, fewer than the 13 that come before the text of a frame, pass back with 0,
    // unchanged and not marked as framed.
    std::vector<unsigned char> shortHeader = {1, 2, 1, 1, 1, 0, 0, 0};
    std::vector<unsigned char> byte4Differs = framed;
    byte4Differs[4] = 9;  // byte 4 is not compared; it is part of the key, so the text differs
    std::vector<Case> cases = {
        {"framed", framed, 0, sip, true},
        {"plain SIP passes as it is", plain, 0, sip, false},
        {"length field beyond the datagram", badLength, 1, std::string(badLength.begin(), badLength.end()), false},
        {"longer than 1430 bytes", oversize, 1, std::string(oversize.begin(), oversize.end()), false},
        {"header cut short", shortHeader, 0, std::string(shortHeader.begin(), shortHeader.end()), false},
    };
    for (auto& c : cases) {
        // Each input gets one spare byte past its length, as the byte-4 case does with push_back;
        // the decoder is told only len.
        std::vector<unsigned char> buf = c.in;
        buf.resize(buf.size() + 1);
        size_t len = c.in.size();
        bool wasFramed = false;
        EXPECT_EQ(sip_datagram_decode(&len, &wasFramed, buf.data()), c.rc) << c.name;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + len), c.out) << c.name;
        EXPECT_EQ(wasFramed, c.wasFramed) << c.name;
    }
    size_t len = 0;
    unsigned char one = 0;
    // A zero length and a null buffer each give -1.
    EXPECT_EQ(sip_datagram_decode(&len, nullptr, &one), -1);
    len = 5;
    EXPECT_EQ(sip_datagram_decode(&len, nullptr, nullptr), -1);
    {
        std::vector<unsigned char> buf = byte4Differs;
        buf.push_back(0);
        size_t n = byte4Differs.size();
        bool wasFramed = false;
        EXPECT_EQ(sip_datagram_decode(&n, &wasFramed, buf.data()), 0);
        EXPECT_TRUE(wasFramed);
        EXPECT_EQ(n, sip.size());
    }
}

// A raw loopback socket that sends to the transport.
struct RawSender {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ~RawSender() { close(fd); }
    void Send(const void* data, size_t len, int port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        sendto(fd, data, len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
};

// Calls Read every 5 ms, up to 200 times the TimeScale factor (about one second at factor 1). It
// returns true as soon as Read gives a non-zero code, which is left in rc.
bool ReadWithin(SipUdpTransport& t, std::string* text, int* rc)
{
    std::string host;
    int port = 0;
    for (int i = 0; i < 200 * tarvo_test::TimeScale(); ++i) {
        *rc = t.Read(text, &host, &port);
        if (*rc != 0)
            return true;
        usleep(5000);
    }
    return false;
}

TEST(SipUdpTransport, ReadDropsShortDatagramsAndTakesPlainAndFramedSip)
{
    SipUdpTransport t(true);
    t.SetLoopbackOnly(true);
    ASSERT_EQ(t.Open(0), 0);
    RawSender s;
    // Four bytes: the three letters and the literal's terminating NUL.
    s.Send("jaK", 4, t.LocalPort());
    std::string sip = "OPTIONS sip:a@127.0.0.1 SIP/2.0\r\n\r\n";
    s.Send(sip.data(), sip.size(), t.LocalPort());
    std::vector<unsigned char> framed = Encode(sip);
    s.Send(framed.data(), framed.size(), t.LocalPort());
    std::string text;
    int rc = 0;
    // The 4-byte datagram is dropped: the first message handed on is the plain one.
    ASSERT_TRUE(ReadWithin(t, &text, &rc));
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(text, sip);
    // The framed copy comes out as the same text as the plain one.
    ASSERT_TRUE(ReadWithin(t, &text, &rc));
    EXPECT_EQ(text, sip);
}

TEST(SipUdpTransport, BusyPortIsReplacedByARandomOne)
{
    SipUdpTransport first(true);
    first.SetLoopbackOnly(true);
    ASSERT_EQ(first.Open(0), 0);
    unsigned draws = 0;
    // The generator counts its calls, so the first number drawn is 0x1234.
    SipUdpTransport second(true, [&draws] { return 0x1234u + draws++; });
    second.SetLoopbackOnly(true);
    ASSERT_EQ(second.Open(first.LocalPort()), 0);
    // first holds the requested port, so second falls back to a port made from its first draw.
    EXPECT_EQ(second.LocalPort(), SipUdpTransport::RandomPort(0x1234u));
    EXPECT_GE(second.LocalPort(), 1024);
    EXPECT_LE(second.LocalPort(), 4607);
    // Bit 0x200 of the port stays clear even when every bit of the draw is set.
    EXPECT_EQ(SipUdpTransport::RandomPort(0xFFFFFFFFu) & 0x200, 0);
}

TEST(SipUdpTransport, SendRefusesAMessageLongerThanTheBuffer)
{
    SipUdpTransport t(true);
    t.SetLoopbackOnly(true);
    ASSERT_EQ(t.Open(0), 0);
    std::string big(kSipMaxFramedMessage + 1, 'x');
    // Send keeps the same kSipMaxFramedMessage limit as sip_datagram_encode: one byte more gives
    // -1.
    EXPECT_EQ(t.Send(big.data(), big.size(), "127.0.0.1", t.LocalPort()), -1);
    std::string ok(kSipMaxFramedMessage, 'x');
    EXPECT_EQ(t.Send(ok.data(), ok.size(), "127.0.0.1", t.LocalPort()), 0);
}

} // namespace
