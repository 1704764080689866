#include "media/MediaEventQueue.h"
#include "tests/TimeScale.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using media::MediaEventCallback;
using media::MediaEventQueue;
using media::MediaTimerTable;

namespace {

struct Delivered {
    int category, code;
    std::string text;
    int waitsBefore; // ms waited since the previous delivery
};

// Collects deliveries; the fake wait counts the ms it was asked to wait instead of sleeping.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Delivered> got;
    std::atomic<int> waits{0};
    int lastMark = 0;

    static Recorder* current;
    static void Fn(int category, int code, const char* text)
    {
        Recorder* r = current;
        std::lock_guard<std::mutex> g(r->m);
        int w = r->waits.load();
        r->got.push_back({category, code, text, w - r->lastMark});
        r->lastMark = w;
        r->cv.notify_all();
    }
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, tarvo_test::Scaled(std::chrono::seconds(5)), [&] { return got.size() >= n; });
    }
};
Recorder* Recorder::current = nullptr;

} // namespace

TEST(MediaEventQueue, DeliversOneEventPer100MsInArrivalOrder)
{
    Recorder rec;
    Recorder::current = &rec;
    MediaTimerTable timers;
    timers.SetWait([&](std::stop_token, int ms) {
        rec.waits += ms;
        std::this_thread::yield();
        return true;
    });
    MediaEventQueue q(timers);
    MediaEventCallback cb;
    cb.fn = &Recorder::Fn;
    q.SetCallback(cb);
    q.Push(0, 3, "Channel[0]RTP timeout!!!\n");
    q.Push(2, 9, "b");
    q.Push(4, 10, "c");
    ASSERT_EQ(q.Init(), 0);
    ASSERT_TRUE(rec.WaitFor(3));
    q.Uninit();
    ASSERT_EQ(rec.got.size(), 3u);
    EXPECT_EQ(rec.got[0].text, "Channel[0]RTP timeout!!!\n");
    EXPECT_EQ(rec.got[1].code, 9);
    EXPECT_EQ(rec.got[2].category, 4);
    for (const auto& d : rec.got)
        EXPECT_EQ(d.waitsBefore, 100) << "100 ms between two deliveries";
}

// At rest the delivery timer does not wake: it waits only while events are
// queued, and a push wakes it for the next delivery one period later.
TEST(MediaEventQueue, DeliveryTimerSleepsWhileTheQueueIsEmpty)
{
    Recorder rec;
    Recorder::current = &rec;
    MediaTimerTable timers;
    timers.SetWait([&](std::stop_token, int ms) {
        rec.waits += ms;
        std::this_thread::yield();
        return true;
    });
    MediaEventQueue q(timers);
    MediaEventCallback cb;
    cb.fn = &Recorder::Fn;
    q.SetCallback(cb);
    ASSERT_EQ(q.Init(), 0);
    auto settled = [&] {
        // Waits that keep growing for 50 ms are a timer running without work.
        int before = rec.waits.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return rec.waits.load() == before;
    };
    auto until = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(5));
    while (!settled() && std::chrono::steady_clock::now() < until) {
    }
    EXPECT_LE(rec.waits.load(), 100) << "at most the one look at start";
    EXPECT_TRUE(settled());
    for (int round = 0; round < 3; ++round) {
        int before = rec.waits.load();
        q.Push(3, 1, "uplink_Lostrate=0 dnlink_Lostrate=0 rttMs=20");
        q.Push(3, 1, "second");
        ASSERT_TRUE(rec.WaitFor(size_t(2 * round + 2)));
        EXPECT_TRUE(settled());
        // One period before each delivery; a wake that came between the two
        // pushes may add one look that finds the queue empty.
        int waited = rec.waits.load() - before;
        EXPECT_GE(waited, 200) << "round " << round;
        EXPECT_LE(waited, 300) << "round " << round;
    }
    q.Uninit();
}

TEST(MediaEventQueue, CutsLongTextsAndDropsEventsWithoutCallback)
{
    Recorder rec;
    Recorder::current = &rec;
    MediaTimerTable timers;
    MediaEventQueue q(timers);
    q.Push(6, 13, std::string(300, 'x').c_str());
    q.Push(6, 13, "dropped");
    // Not started: tick by hand as the delivery timer would. A slot that is not
    // the delivery timer's delivers nothing.
    ASSERT_EQ(q.Init(), 0);
    timers.Stop(q.DeliverySlot());
    q.Deliver(q.DeliverySlot() + 1);
    EXPECT_EQ(q.Pending(), 2u);
    MediaEventCallback cb;
    cb.fn = &Recorder::Fn;
    q.SetCallback(cb);
    q.Deliver(q.DeliverySlot());
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0].text, std::string(255, 'x'));
    q.SetCallback({});
    q.Deliver(q.DeliverySlot());
    EXPECT_EQ(q.Pending(), 0u);
    EXPECT_EQ(rec.got.size(), 1u);
}

TEST(MediaTimers, TwentyFirstTimerIsRefused)
{
    MediaTimerTable timers;
    std::vector<std::string> log;
    timers.SetLog([&](const char* l) { log.emplace_back(l); });
    for (int i = 0; i < MediaTimerTable::kSlots; ++i)
        EXPECT_EQ(timers.Create([](int) {}), i);
    EXPECT_EQ(timers.Create([](int) {}), -1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "tm_create_timer: timer list is full, can`t create!!");
    timers.Destroy(4);
    EXPECT_EQ(timers.Create([](int) {}), 4);
}

TEST(MediaTimers, RealWaitKeepsCadenceAndStopsAtOnce)
{
    MediaTimerTable timers;
    std::atomic<int> ticks{0};
    int slot = timers.Create([&](int) { ++ticks; });
    timers.Start(slot);
    auto until = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(5));
    while (ticks < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(ticks.load(), 2);
    timers.Stop(slot);
    int after = ticks;
    EXPECT_FALSE(timers.IsRunning(slot));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ticks.load(), after);
}

TEST(MediaEventQueue, ProducersAndTearDownDuringDeliveryAreSafe)
{
    static std::atomic<int> delivered{0};
    delivered = 0;
    MediaTimerTable timers;
    timers.SetWait([](std::stop_token, int) {
        std::this_thread::yield();
        return true;
    });
    auto q = std::make_unique<MediaEventQueue>(timers);
    MediaEventCallback cb;
    // Each delivery takes a millisecond, so the 800 events are still being
    // delivered when the queue goes, however busy the machine is.
    cb.fn = [](int, int, const char*) {
        ++delivered;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    q->SetCallback(cb);
    ASSERT_EQ(q->Init(), 0);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&q] {
            for (int i = 0; i < 200; ++i)
                q->Push(3, 1, "uplink_Lostrate=0 dnlink_Lostrate=0 rttMs=20");
        });
    for (auto& p : producers)
        p.join();
    auto until = std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::seconds(5));
    while (delivered.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_GT(delivered.load(), 0);
    q.reset(); // tears down while the timer is still delivering
    EXPECT_LT(delivered.load(), 800);
}

TEST(MediaEventQueue, ProcessQueueIsInertUntilInitialised)
{
    EXPECT_EQ(media::media_event_push(0, 3, "x"), 0);
    media::media_event_queue_init();
    EXPECT_EQ(media::media_event_push(0, 3, "x"), 1);
    media::media_event_queue_uninit();
    EXPECT_EQ(media::media_event_push(0, 3, "x"), 0);
}
