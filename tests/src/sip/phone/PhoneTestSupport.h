// Helpers for the phone tests: a recorder of what reaches the UI callback,
// and a scripted SIP server (SipTestPeer) that registers the phone.
#pragma once

#include "../ua/SipTestPeer.h"

#include "src/sip/RecordingMediaEngine.h"
#include "src/sip/Zuv.h"
#include "src/sip/zqphone.h"

#include "app/ZQValue.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct UiEvent {
    int event, code;
    std::string text;
};

// What the UI callback received, in order (filled on the event thread).
class UiRecorder {
public:
    static UiRecorder& Get()
    {
        static UiRecorder r;
        return r;
    }
    static int Callback(int event, int code, const char* text)
    {
        auto& r = Get();
        {
            std::lock_guard<std::mutex> g(r.m_lock);
            r.m_events.push_back({event, code, text ? text : ""});
        }
        r.m_cv.notify_all();
        return 0;
    }
    // Waits for an application code not yet taken; consumes everything up to it.
    bool WaitCode(int code, int timeoutMs = 5000, UiEvent* out = nullptr)
    {
        std::unique_lock<std::mutex> l(m_lock);
        bool ok = m_cv.wait_for(l, tarvo_test::Scaled(std::chrono::milliseconds(timeoutMs)), [&] {
            for (size_t i = m_taken; i < m_events.size(); ++i)
                if (m_events[i].code == code)
                    return true;
            return false;
        });
        if (!ok)
            return false;
        for (size_t i = m_taken; i < m_events.size(); ++i) {
            if (m_events[i].code == code) {
                if (out)
                    *out = m_events[i];
                m_taken = i + 1;
                break;
            }
        }
        return true;
    }
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<int> out;
        for (auto& e : m_events)
            out.push_back(e.code);
        return out;
    }
    std::string Dump()
    {
        std::string s;
        for (int c : Codes())
            s += std::to_string(c) + " ";
        return s;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<UiEvent> m_events;
    size_t m_taken = 0;
};

inline const char kFarSdp[] =
    "v=0\r\no=far 1 1 IN IP4 127.0.0.1\r\ns=call\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 40000 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n"
    "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-11\r\n";

// The phone, started through its facade against a scripted server on loopback.
class PhoneFixture : public ::testing::Test {
protected:
    SipTestPeer server{true};
    RecordingMediaEngine* engine = nullptr;
    int registerRetryS = 1200;  // s from a REGISTER that did not succeed to its retry

    void SetUp() override
    {
        ZuvNetwork net;
        net.localIp = "127.0.0.1";
        net.sipPort = 0;
        net.loopbackOnly = true;
        net.registerRetryS = registerRetryS;
        Zuv_set_network(net);
        zqphone_set_engine_factory([] { return std::make_unique<RecordingMediaEngine>(); });
        char version[64] = {};
        ASSERT_EQ(zqphone_init("tarvo", "1.0.0", version), 0);
        EXPECT_STREQ(version, "z_v2.4.1");
        engine = static_cast<RecordingMediaEngine*>(zqphone_engine());
    }
    void TearDown() override { zqphone_uninit(); }

    // Registers the phone with the server directly (best server known).
    void Register(int challenges = 0)
    {
        gValue.mBest.Set(TBestServer{"127.0.0.1", server.Port()});
        ASSERT_EQ(zqphone_register("127.0.0.1", "1001", "tarvo123", &UiRecorder::Callback), 0);
        ServeRegister(challenges);
        ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_REG_OK)) << UiRecorder::Get().Dump();
        ASSERT_EQ(zqphone_state.load(), 1);
    }
    // Answers `challenges` REGISTERs with 401 for realm (the server's own address by
    // default), then one with 200; returns the REGISTERs seen.
    int ServeRegister(int challenges, bool succeed = true, const std::string& realm = "127.0.0.1")
    {
        int seen = 0;
        for (;;) {
            std::string reg = server.ReceiveStarting("REGISTER", 3000);
            if (reg.empty())
                return seen;
            ++seen;
            if (seen <= challenges) {
                server.Reply(SipTestPeer::Answer(reg, 401, "Unauthorized", "r1",
                                                 "WWW-Authenticate: Digest realm=\"" + realm + "\", nonce=\"n" +
                                                     std::to_string(seen) + "\"\r\n"));
                continue;
            }
            if (!succeed)
                return seen;
            server.Reply(SipTestPeer::Answer(reg, 200, "OK", "r1",
                                             "Contact: " + SipTestPeer::Header(reg, "Contact") + ";expires=3600\r\n"
                                             "Expires: 3600\r\n"));
            return seen;
        }
    }
    // Dials and returns the INVITE the server received.
    std::string Dial(const std::string& number)
    {
        EXPECT_EQ(zqphone_call(number.c_str()), 0);
        return server.ReceiveStarting("INVITE");
    }
    static std::string ContactOf(const std::string& msg)
    {
        std::string c = SipTestPeer::Header(msg, "Contact");
        size_t s = c.find("sip:");
        size_t e = c.find_first_of(">;", s);
        return c.substr(s, e == std::string::npos ? std::string::npos : e - s);
    }
    // A BYE from the far end inside the dialog of `invite` answered with tag "far".
    std::string FarBye(const std::string& invite, const std::string& extra = "")
    {
        std::string from = SipTestPeer::Header(invite, "To");
        if (from.find("tag=") == std::string::npos)
            from += ";tag=far";
        return "BYE " + ContactOf(invite) + " SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(server.Port()) + ";branch=z9hG4bKbye" +
               std::to_string(++m_branch) + "\r\n"
               "From: " + from + "\r\n"
               "To: " + SipTestPeer::Header(invite, "From") + "\r\n"
               "Call-ID: " + SipTestPeer::Header(invite, "Call-ID") + "\r\n"
               "CSeq: 1 BYE\r\nMax-Forwards: 70\r\n" + extra + "Content-Length: 0\r\n\r\n";
    }
    std::string FarContact() const
    {
        return "Contact: <sip:far@127.0.0.1:" + std::to_string(server.Port()) + ">\r\n";
    }
    // Rings with early media, then answers.
    void Answer(const std::string& invite)
    {
        server.Reply(SipTestPeer::Answer(invite, 183, "Session Progress", "far", FarContact(), kFarSdp));
        ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_PROGRESS)) << UiRecorder::Get().Dump();
        server.Reply(SipTestPeer::Answer(invite, 200, "OK", "far", FarContact(), kFarSdp));
        ASSERT_TRUE(UiRecorder::Get().WaitCode(PHONE_CALL_ANSWERED)) << UiRecorder::Get().Dump();
        ASSERT_FALSE(server.ReceiveStarting("ACK").empty());
    }

    int m_branch = 0;
};
