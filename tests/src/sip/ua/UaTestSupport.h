// Helpers for the UA tests: a UA on 127.0.0.1 with the framed transport, a
// fake clock, and event waits with a time-out.
#pragma once

#include "src/sip/SipUdpTransport.h"
#include "src/sip/ua/SipUa.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

struct UaDeleter {
    void operator()(SipUa* ua) const { UaDestroy(ua); }
};
using UaPtr = std::unique_ptr<SipUa, UaDeleter>;

inline UaPtr MakeUa(UaOptions options = {}, bool framed = true)
{
    auto transport = std::make_unique<SipUdpTransport>(framed);
    transport->SetLoopbackOnly(true);
    options.localHost = "127.0.0.1";
    SipUa* ua = nullptr;
    EXPECT_EQ(UaCreate(std::move(transport), options, &ua), kUaOk);
    return UaPtr(ua);
}

// Waits for the next event of `type`, skipping others; false after timeoutMs.
inline bool WaitFor(SipUa* ua, UaEventType type, UaEvent* out, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        UaEvent e;
        if (UaEventWait(ua, 50, &e)) {
            if (e.type == type) {
                *out = std::move(e);
                return true;
            }
        }
    }
    return false;
}

struct FakeClock {
    std::atomic<int64_t> nowMs{1000000};
    std::function<int64_t()> Fn()
    {
        return [this] { return nowMs.load(); };
    }
};
