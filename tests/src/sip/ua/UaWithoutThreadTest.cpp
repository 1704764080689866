// A UA without a thread of its own does all its work on the caller's thread:
// what a received message makes it do is done when UaInjectMessage returns,
// and what the owner queues leaves at the next UaRunTurn.
#include "src/sip/ua/SipUa.h"
#include "src/sip/ua/SipUa_internal.h"
#include "tests/src/sip/ua/UaTestSupport.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Each Send is recorded here instead of going on the wire. The bytes and the id of the calling
// thread are appended to two vectors the fixture owns. The tests can then read exactly what left
// and check which thread sent it. Open, Send and Read all return 0, Fd reports -1, and Read fills
// none of its outputs.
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
    // The destination host and port are ignored. Only the text and the sender's thread are kept,
    // so two sends to different peers look alike here.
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

// The UA is made with ownThread false and keepAliveMs 0, so it only acts inside the test's own
// calls. The transport holds pointers into sent and senders. This works because UaDestroy in
// TearDown runs before the fixture's members are destroyed.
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

    // rfind(start, 0) can only match at position 0. This makes it a prefix test on each sent
    // message. It returns false when nothing has been sent.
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
    // A wait of 0 ms means the event must already be queued when UaInjectMessage returns.
    ASSERT_TRUE(UaEventWait(ua, 0, &e)) << "the event is queued before the call returns";
    EXPECT_EQ(e.type, UaEventType::MessageNew);
    // The 200 the owner asks for is queued by UaAnswerRequest and only leaves at UaRunTurn.
    EXPECT_FALSE(SentStarting("SIP/2.0 200"));
    ASSERT_EQ(UaAnswerRequest(ua, e.tid, 200), kUaOk);
    UaRunTurn(ua);
    EXPECT_TRUE(SentStarting("SIP/2.0 200 OK"));

    ASSERT_EQ(UaInjectMessage(ua, Request("INVITE", "i1", "v=0\r\n"), "127.0.0.1", 5080), kUaOk);
    // The 101 goes out inside UaInjectMessage, with no UaRunTurn. The 183 asked for below, by
    // contrast, has to wait for the turn.
    EXPECT_TRUE(SentStarting("SIP/2.0 101")) << "the UA's own first answer leaves at once";
    ASSERT_TRUE(UaEventWait(ua, 0, &e));
    ASSERT_EQ(e.type, UaEventType::CallInvite);
    ASSERT_EQ(UaCallAnswer(ua, e.cid, 183, "v=0\r\n"), kUaOk);
    UaRunTurn(ua);
    EXPECT_TRUE(SentStarting("SIP/2.0 183"));

    // Every send from both exchanges, whether made on inject or on a turn, must have run on the
    // test's thread.
    for (std::thread::id id : senders)
        EXPECT_EQ(id, std::this_thread::get_id());
}

namespace {

// The line of header `name` in a message's text, without its line end.
std::string HeaderLine(const std::string& text, const std::string& name)
{
    // Searching for CRLF plus the name and a colon matches only at the start of a header line,
    // never in the request line. The += 2 skips the CRLF. For "...\r\nCSeq: 1 REGISTER\r\n" and
    // "CSeq" the result is "CSeq: 1 REGISTER". A missing header gives an empty string.
    size_t at = text.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return {};
    at += 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

// An answer made only from the request's text, as a server would make it.
std::string AnswerTo(const std::string& request, const std::string& statusLine, const std::string& extra)
{
    // The Via (with its branch), From, Call-ID and CSeq are copied from the request, and To gains
    // tag=srv1. The answer therefore matches only if the sent text carries what the UA's
    // transaction expects. The extra text must end in its own CRLF, and the body is always empty.
    return "SIP/2.0 " + statusLine + "\r\n" + HeaderLine(request, "Via") + "\r\n" + HeaderLine(request, "From") +
           "\r\n" + HeaderLine(request, "To") + ";tag=srv1\r\n" + HeaderLine(request, "Call-ID") + "\r\n" +
           HeaderLine(request, "CSeq") + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

} // namespace

// The UA hands the library each request's text as built: what goes on the
// wire is that text, an answer made from it finds its transaction, and a
// retransmission repeats it byte for byte.
TEST_F(ThreadlessUa, ARequestLeavesAsBuiltAndAnAnswerMadeFromItsTextFindsIt)
{
    ASSERT_EQ(UaAddCredentials(ua, {"10001", "", "pw", "bench"}), kUaOk);
    UaRegisterParams p;
    p.registrar = "sip:127.0.0.1:5080";
    p.aor = "sip:10001@127.0.0.1";
    const int rid = UaRegister(ua, p);
    ASSERT_GT(rid, 0);
    UaRunTurn(ua);
    // UaRegister only queues; the turn sends it, and exactly one message has left.
    ASSERT_EQ(sent.size(), 1u);
    const std::string first = sent[0];
    ASSERT_EQ(first.rfind("REGISTER sip:127.0.0.1:5080 SIP/2.0\r\nVia: SIP/2.0/UDP ", 0), 0u) << first;
    EXPECT_NE(HeaderLine(first, "Via").find(";branch=z9hG4bK"), std::string::npos);
    EXPECT_EQ(HeaderLine(first, "CSeq"), "CSeq: 1 REGISTER");
    // The blank line ending the head must be the last 4 bytes, so the REGISTER has no body.
    EXPECT_EQ(first.size() - first.find("\r\n\r\n"), 4u) << "nothing after the head";

    ASSERT_EQ(UaInjectMessage(ua, AnswerTo(first, "401 Unauthorized",
                                           "WWW-Authenticate: Digest realm=\"bench\", nonce=\"n1\"\r\n"),
                              "127.0.0.1", 5080),
              kUaOk);
    UaEvent e;
    ASSERT_TRUE(UaEventWait(ua, 0, &e));
    // RegistrationFailure can only come if the 401, built from the sent text, matched the
    // REGISTER's transaction.
    ASSERT_EQ(e.type, UaEventType::RegistrationFailure) << "the answer found the REGISTER's transaction";
    // The retry answers nonce n1. The CSeq goes from 1 to 2 and the Call-ID is kept, while the Via
    // gets a new branch.
    ASSERT_EQ(UaRegisterRetryAuth(ua, rid), kUaOk);
    UaRunTurn(ua);
    ASSERT_EQ(sent.size(), 2u);
    const std::string second = sent[1];
    EXPECT_EQ(HeaderLine(second, "CSeq"), "CSeq: 2 REGISTER");
    EXPECT_EQ(HeaderLine(second, "Call-ID"), HeaderLine(first, "Call-ID"));
    EXPECT_NE(HeaderLine(second, "Authorization").find("nonce=\"n1\""), std::string::npos) << second;
    EXPECT_NE(HeaderLine(second, "Via"), HeaderLine(first, "Via")) << "a new transaction, a new branch";

    // Unanswered, the REGISTER is sent again after half a second, unchanged.
    for (int i = 0; i < 40 * tarvo_test::TimeScale() && sent.size() == 2; ++i) {
        // The loop runs up to 40 passes of 50 ms, which is 2 s at a TimeScale of 1, and stops as
        // soon as a third message shows. UaRunTurn is called on each pass because this UA does
        // nothing between calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        UaRunTurn(ua);
    }
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[2], second);

    ASSERT_EQ(UaInjectMessage(ua, AnswerTo(second, "200 OK", "Contact: <sip:10001@127.0.0.1:5070>;expires=3600\r\n"),
                              "127.0.0.1", 5080),
              kUaOk);
    bool registered = false;
    // All queued events are drained with a 0 ms wait, since RegistrationSuccess need not come
    // first.
    while (UaEventWait(ua, 0, &e))
        registered = registered || e.type == UaEventType::RegistrationSuccess;
    EXPECT_TRUE(registered);
}

// The built text stands for the message only while nothing changes it: a
// library setter used after building drops it, and the message is written
// out afresh with the change.
TEST_F(ThreadlessUa, ChangingABuiltRequestDropsItsBuiltText)
{
    const std::string headers = "From: <sip:10001@127.0.0.1>;tag=a1\r\nTo: <sip:20002@127.0.0.1>\r\n"
                                "Call-ID: k1@127.0.0.1\r\nCSeq: 7 OPTIONS\r\n";
    // The From, To, Call-ID and CSeq come from the given header text; the UA adds the Via.
    OsipMessagePtr m = UaBuildRequest(ua, "OPTIONS", "sip:20002@127.0.0.1:5080", headers, "", "");
    ASSERT_TRUE(m);
    // osip_message_to_str allocates the text, which is released with osip_free. A null result is
    // read as empty, so the failing EXPECT still leaves a string to compare.
    auto text = [&] {
        char* s = nullptr;
        size_t n = 0;
        EXPECT_EQ(osip_message_to_str(m.get(), &s, &n), 0);
        std::string out(s ? s : "", n);
        osip_free(s);
        return out;
    };
    const std::string built = text();
    EXPECT_EQ(built.rfind("OPTIONS sip:20002@127.0.0.1:5080 SIP/2.0\r\nVia: ", 0), 0u) << built;
    EXPECT_NE(built.find("\r\nCSeq: 7 OPTIONS\r\n"), std::string::npos);
    // Setting a header after building must show up in the written text, while the CSeq of the
    // original headers stays.
    ASSERT_EQ(osip_message_set_header(m.get(), "Subject", "changed"), 0);
    const std::string changed = text();
    EXPECT_NE(changed.find("\r\nSubject: changed\r\n"), std::string::npos) << changed;
    EXPECT_NE(changed.find("\r\nCSeq: 7 OPTIONS\r\n"), std::string::npos);
}
