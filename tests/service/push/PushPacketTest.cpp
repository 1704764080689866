// The push wire format: the login packet against known bytes, the brand
// table, login answers, the key setting, and the reassembly of packets from a
// byte stream cut anywhere.
#include "service/PushPacket.h"
#include "service/SocketOps.h"
#include "service/TaskSession.h"
#include "app/ZQValue.h"
#include "store/rc4.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Lowercase hex with no separators, high nibble first: byte 0x20 gives "20", so an 8-byte header
// becomes the 16 characters compared below.
std::string Hex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Frames a payload the way the server does: 20 01, the origin, the type, two zero bytes, then the
// payload length big-endian in two bytes. A 13-byte payload ends the header with 00 0d.
std::string Packet(uint8_t origin, uint8_t type, const std::string& payload)
{
    std::string p = {0x20, 0x01, static_cast<char>(origin), static_cast<char>(type), 0, 0,
                     static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size() & 0xFF)};
    return p + payload;
}

const PushClientInfo kInfo{"00-11-22-33-44-55", "tarvo", "1.0.0"};

} // namespace

TEST(PushLoginPacket, MatchesTheServersKnownAnswer)
{
    const std::string packet = BuildPushLoginPacket(kInfo, "1001", "abc");
    // The header plus a 0x79 = 121 byte body: the header's last two bytes carry that length, and
    // its type byte 01 marks a login.
    ASSERT_EQ(packet.size(), 8u + 0x79);
    EXPECT_EQ(Hex(packet.substr(0, 8)), "2001000100000079");
    EXPECT_EQ(Hex(packet.substr(8, 8)), "b035e48c9a035c44");

    // RC4 is its own inverse, so running the same key over the body again gives back the plain
    // JSON. Its members are in name order and it ends with a newline.
    std::string body = packet.substr(8);
    const std::string key(kDefaultPushKey);
    rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), reinterpret_cast<unsigned char*>(body.data()),
              body.size(), key.size());
    EXPECT_EQ(body, "{\"body\":{\"brandid\":\"2\",\"deviceid\":\"00-11-22-33-44-55\",\"netmode\":\"0\","
                    "\"password\":\"abc\",\"pv\":\"0\",\"uid\":\"1001\",\"v\":\"1.0.0\"}}\n");
}

TEST(PushLoginPacket, BrandNamesGiveTheirIdsAndOthersNone)
{
    struct Case {
        const char* brand;
        const char* member; // expected "brandid" member, or nullptr for none
    } cases[] = {{"tarvo", "\"brandid\":\"2\""}, {"lumor", "\"brandid\":\"5\""}, {"zq", "\"brandid\":\"0\""},
                 {"Tarvo", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        // The brand lookup is case-sensitive. "Tarvo" and the empty brand both leave the member
        // out entirely rather than sending an empty id.
        const std::string body = BuildPushLoginBody({"X", c.brand, "1"}, "u", "p");
        if (c.member)
            EXPECT_NE(body.find(c.member), std::string::npos) << c.brand;
        else
            EXPECT_EQ(body.find("brandid"), std::string::npos) << c.brand;
    }
}

TEST(PushLoginPacket, LongAndNonAsciiTextsGoInWhole)
{
    const std::string password(100, 'x');
    const std::string gbkUid = "\xD6\xD0"; // GBK bytes pass through as they are
    const std::string body = BuildPushLoginBody(kInfo, gbkUid, password);
    EXPECT_NE(body.find("\"password\":\"" + password + "\""), std::string::npos);
    EXPECT_NE(body.find("\"uid\":\"" + gbkUid + "\""), std::string::npos);
}

TEST(PushKeySetting, ReplacesTheKeyAndEmptyRestoresTheDefault)
{
    const std::string before = BuildPushLoginPacket(kInfo, "1001", "abc");
    // The key is process-wide and used by every later build, so the empty key goes back in before
    // the checks. Later tests then build with the default.
    SetPushKey("another key");
    const std::string other = BuildPushLoginPacket(kInfo, "1001", "abc");
    SetPushKey("");
    EXPECT_NE(before, other);
    EXPECT_EQ(PushKey(), kDefaultPushKey);
    EXPECT_EQ(BuildPushLoginPacket(kInfo, "1001", "abc"), before);
}

TEST(PushPacket, ClientPacketsCarryTheirTypeAndLength)
{
    EXPECT_EQ(Hex(BuildPushPacket(kPushTypeHeartbeat)), "2001000200000000");
    EXPECT_EQ(Hex(BuildPushPacket(kPushTypeLogout)), "2001000400000000");
    EXPECT_EQ(Hex(BuildPushPacket(kPushTypeLogin, std::string(0x1234, 'a')).substr(0, 8)), "2001000100001234");
    // 0x10000 bytes cannot be told in the two length bytes, so the builder returns an empty
    // string. 0x1234 still fits and shows as the header's last bytes.
    EXPECT_TRUE(BuildPushPacket(kPushTypeLogin, std::string(0x10000, 'a')).empty());
}

TEST(PushLoginAnswer, ResultsAndTheirLogTexts)
{
    struct Case {
        const char* text;
        int result;
        const char* reason;
    } cases[] = {
        {"{\"result\":0}", 0, ""},
        {"{\"result\":1}", 1, "错误码1:业务码/功能码不存在"},
        {"{\"result\":2}", 2, "错误码2:参数格式不正确或缺少参数"},
        {"{\"result\":3}", 3, "错误码3:服务器处理异常"},
        {"{\"result\":7}", 7, "其他错误码7,看文档..."},
        {"{\"result\":\"0\"}", -1, ""},
        {"garbage", -1, "返回的不是json格式字符串garbage"},
    };
    for (const Case& c : cases) {
        std::string reason;
        // A result given as a string yields -1 with no reason. Text that is not JSON yields -1
        // with the text appended to its reason. An unlisted code such as 7 gets the generic
        // message naming it.
        EXPECT_EQ(ParsePushLoginAnswer(c.text, reason), c.result) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

TEST(PushPacketAssembler, CoalescedPacketsComeOutOneByOne)
{
    const std::string a = Packet(0xC0, 2, "");
    const std::string b = Packet(0x06, 1, "{\"title\":\"t\"}");
    const std::string c = Packet(0xC0, 3, "");
    const std::string stream = a + b + c;
    PushPacketAssembler assembler;
    std::vector<std::string> out;
    // All three packets arrive in one Feed, so the assembler must split them by each header's
    // length. A Pending of zero shows nothing was held back.
    ASSERT_TRUE(assembler.Feed(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), out));
    EXPECT_EQ(out, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(assembler.Pending(), 0u);
}

TEST(PushPacketAssembler, PacketsCutAtRandomPointsComeOutWhole)
{
    // Bodies far over one receive's size, and empty ones, in one stream.
    const std::vector<std::string> packets = {Packet(0x06, 1, std::string(3000, 'x')), Packet(0xC0, 2, ""),
                                              Packet(0x06, 1, "{}"), Packet(0x06, 1, std::string(0xFFFF, 'y'))};
    std::string stream;
    for (const std::string& p : packets)
        stream += p;
    // The fixed seed repeats the same cuts on every run. The first five rounds feed 1 to 3 bytes
    // at a time, so the headers themselves are split; later rounds feed up to 2000, so the large
    // bodies span many feeds.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        PushPacketAssembler assembler;
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < stream.size()) {
            const size_t n = std::min<size_t>(stream.size() - pos, 1 + random() % (round < 5 ? 3 : 2000));
            ASSERT_TRUE(assembler.Feed(reinterpret_cast<const unsigned char*>(stream.data()) + pos, n, out));
            pos += n;
        }
        ASSERT_EQ(out, packets) << "round " << round;
    }
}

TEST(PushPacketAssembler, AStreamOutOfStepIsRefused)
{
    const std::string good = Packet(0xC0, 2, "");
    const std::string stream = good + "HTTP/1.0 400\r\n";
    PushPacketAssembler assembler;
    std::vector<std::string> out;
    // The bytes after the good packet do not begin 20 01, so Feed fails. The packet completed
    // before them still comes out, and the leftover bytes are dropped rather than kept pending.
    EXPECT_FALSE(assembler.Feed(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), out));
    EXPECT_EQ(out, std::vector<std::string>{good});
    EXPECT_EQ(assembler.Pending(), 0u);
}

// Whatever the push server sends must not end the program: JSON nested
// deeper than the reader allows (it throws then) is refused like any other
// text that is not JSON, in a login answer and in a pushed message alike.
TEST(PushTexts, JsonNestedTooDeepIsRefusedNotThrown)
{
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::string object = "{\"title\":" + deep + "}";
    for (const std::string& text : {deep, object}) {
        std::string reason;
        EXPECT_EQ(ParsePushLoginAnswer(text, reason), -1);
        EXPECT_EQ(reason.rfind("返回的不是json格式字符串", 0), 0u);

        std::string packet = BuildPushPacket(kPushTypeLogin, text);
        // BuildPushPacket writes the client's origin byte; overwriting byte 2 makes OnPushPacket
        // treat the frame as a pushed message.
        packet[2] = static_cast<char>(kPushOriginPushed);  // as the server sends it
        const TPushMsg before = gValue.mPushMsg.Get();
        // Signed in as 1001, the handler would take this message. An unchanged title afterwards
        // shows the deep JSON was refused and not stored.
        BeginTaskSession();
        gValue.mUid.Set("1001");
        OnPushPacket({"1001", CurrentTaskSession()}, static_cast<int>(packet.size()),
                     reinterpret_cast<const unsigned char*>(packet.data()));
        EndTaskSession();
        EXPECT_EQ(gValue.mPushMsg.Get().title, before.title);
    }
}
