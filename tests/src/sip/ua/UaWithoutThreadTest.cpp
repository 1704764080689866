// A UA without a thread of its own does all its work on the caller's thread:
// what a received message makes it do is done when UaInjectMessage returns,
// and what the owner queues leaves at the next UaRunTurn.
#include "src/sip/ua/SipUa.h"
#include "tests/src/sip/ua/UaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingTransport : public UaTransport {
public:
    explicit RecordingTransport(std::vector<std::string>* sent, std::vector<std::thread::id>* senders)
        : m_sent(sent), m_senders(senders)
    {
    }
    int Open(int) override { return 0; }
    void Close() override {}
    int Fd() const override { return -1; }
    int LocalPort() const override { return 5070; }
    int Send(const char* data, size_t size, const std::string&, int) override
    {
        m_sent->emplace_back(data, size);
        m_senders->push_back(std::this_thread::get_id());
        return 0;
    }
    int Read(std::string*, std::string*, int*) override { return 0; }
    void KeepAlive() override {}

private:
    std::vector<std::string>* m_sent;
    std::vector<std::thread::id>* m_senders;
};

std::string Request(const std::string& method, const std::string& branch, const std::string& body = "")
{
    std::string text = method + " sip:10001@127.0.0.1:5070 SIP/2.0\r\n"
                       "Via: SIP/2.0/UDP 127.0.0.1:5080;branch=z9hG4bK" + branch + "\r\n"
                       "Max-Forwards: 70\r\n"
                       "From: <sip:20002@127.0.0.1>;tag=f" + branch + "\r\n"
                       "To: <sip:10001@127.0.0.1>\r\n"
                       "Call-ID: c" + branch + "@127.0.0.1\r\n"
                       "CSeq: 1 " + method + "\r\n"
                       "Contact: <sip:20002@127.0.0.1:5080>\r\n";
    if (!body.empty())
        text += "Content-Type: application/sdp\r\n";
    return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct ThreadlessUa : ::testing::Test {
    std::vector<std::string> sent;
    std::vector<std::thread::id> senders;
    SipUa* ua = nullptr;

    void SetUp() override
    {
        UaOptions o;
        o.localHost = "127.0.0.1";
        o.keepAliveMs = 0;
        o.ownThread = false;
        ASSERT_EQ(UaCreate(std::make_unique<RecordingTransport>(&sent, &senders), o, &ua), kUaOk);
    }
    void TearDown() override { UaDestroy(ua); }

    bool SentStarting(const std::string& start) const
    {
        for (const std::string& s : sent)
            if (s.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

} // namespace

TEST_F(ThreadlessUa, RequestsAreTakenInAndAnsweredOnTheCallersThread)
{
    ASSERT_EQ(UaInjectMessage(ua, Request("OPTIONS", "o1"), "127.0.0.1", 5080), kUaOk);
    UaEvent e;
    ASSERT_TRUE(UaEventWait(ua, 0, &e)) << "the event is queued before the call returns";
    EXPECT_EQ(e.type, UaEventType::MessageNew);
    EXPECT_FALSE(SentStarting("SIP/2.0 200"));
    ASSERT_EQ(UaAnswerRequest(ua, e.tid, 200), kUaOk);
    UaRunTurn(ua);
    EXPECT_TRUE(SentStarting("SIP/2.0 200 OK"));

    ASSERT_EQ(UaInjectMessage(ua, Request("INVITE", "i1", "v=0\r\n"), "127.0.0.1", 5080), kUaOk);
    EXPECT_TRUE(SentStarting("SIP/2.0 101")) << "the UA's own first answer leaves at once";
    ASSERT_TRUE(UaEventWait(ua, 0, &e));
    ASSERT_EQ(e.type, UaEventType::CallInvite);
    ASSERT_EQ(UaCallAnswer(ua, e.cid, 183, "v=0\r\n"), kUaOk);
    UaRunTurn(ua);
    EXPECT_TRUE(SentStarting("SIP/2.0 183"));

    for (std::thread::id id : senders)
        EXPECT_EQ(id, std::this_thread::get_id());
}
