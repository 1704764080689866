// The event queue is read without waiting for the UA's thread: an owner that
// looks for events while a turn holds the UA's lock gets them at once.
#include "src/sip/ua/SipUa.h"
#include "src/sip/ua/SipUa_internal.h"
#include "tests/src/sip/ua/UaTestSupport.h"
#include "tests/TimeScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

namespace {

UaEvent Event(UaEventType type, int rid)
{
    UaEvent e;
    e.type = type;
    e.rid = rid;
    return e;
}

} // namespace

TEST(UaEventQueue, EventsAreTakenWhileATurnHoldsTheLock)
{
    UaPtr ua = MakeUa();
    ASSERT_TRUE(ua);
    UaPostEvent(ua.get(), Event(UaEventType::RegistrationSuccess, 7));

    // What the thread holds for the length of a turn (reading, sending, timers);
    // held here until the owner's calls below have returned. The time-outs are
    // generous: the owner must not wait for the turn at all.
    std::unique_lock<std::mutex> turn(ua->lock);
    auto take = [&](int timeoutMs) {
        return std::async(std::launch::async, [&ua, timeoutMs] {
            UaEvent e;
            return UaEventWait(ua.get(), timeoutMs, &e) ? e.rid : -1;
        });
    };
    auto polled = take(0);
    bool pollDone = polled.wait_for(tarvo_test::Scaled(std::chrono::seconds(10))) == std::future_status::ready;
    // An owner asleep on the queue is woken by an event queued meanwhile.
    auto waited = take(10000);
    UaPostEvent(ua.get(), Event(UaEventType::RegistrationFailure, 8));
    bool waitDone = waited.wait_for(tarvo_test::Scaled(std::chrono::seconds(10))) == std::future_status::ready;
    turn.unlock();
    ASSERT_TRUE(pollDone);
    ASSERT_TRUE(waitDone);
    EXPECT_EQ(polled.get(), 7);
    EXPECT_EQ(waited.get(), 8);
}
