/*
 * Keeps one process-wide queue of media events and hands them out, one per tick, on a timer thread
 * of the shared MediaTimerTable. Push copies an event into m_events under m_lock and wakes the
 * delivery timer. The timer calls Deliver, which pops one event and calls the registered callback
 * outside the lock. The free functions guard the single queue and the last callback with g_lock,
 * so a callback set before media_event_queue_init still reaches the queue it creates. Init must
 * run after construction, and Uninit removes the timer before it clears events.
 */
#include "media/MediaEventQueue.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <ortp/ortp.h>

namespace media {

// Only a reference to the table is kept, so the table must outlive the queue; the process's table
// is never destroyed.
MediaEventQueue::MediaEventQueue(MediaTimerTable& timers) : m_timers(timers) {}

MediaEventQueue::~MediaEventQueue()
{
    Uninit();
}

int MediaEventQueue::Init()
{
    // The delivery timer sleeps while the queue is empty; Push wakes it.
    int slot = m_timers.Create([this](int s) { Deliver(s); }, 10, false, [this] { return Pending() > 0; });
    // Create answers -1 when every slot is taken; m_slot then stays -1, and Push only queues.
    if (slot < 0)
        return -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stored under m_lock because Push and Deliver read m_slot from other threads.
        m_slot = slot;
    }
    // Started only after m_slot is stored, so the slot check in the first Deliver passes.
    m_timers.Start(slot);
    return 0;
}

void MediaEventQueue::Uninit()
{
    int slot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Clearing m_slot first stops later pushes from waking the timer and makes any Deliver
        // still running return early.
        slot = m_slot;
        m_slot = -1;
    }
    // Destroy joins the timer thread, whose work test calls Pending and takes m_lock, so m_lock
    // must not be held here.
    if (slot >= 0)
        m_timers.Destroy(slot);
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
    m_callback = {};
}

void MediaEventQueue::Push(int category, int code, const char* text)
{
    // Value-initialising zeroes every field, text included.
    MediaEvent e{};
    e.category = category;
    e.code = code;
    // snprintf cuts the text to fit e.text and always terminates it; a null text becomes an empty
    // string.
    std::snprintf(e.text, sizeof e.text, "%s", text ? text : "");
    int slot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(e);
        slot = m_slot;
    }
    // Outside the queue's lock: the timer's thread asks for work under it.
    if (slot >= 0)
        m_timers.Wake(slot);
}

void MediaEventQueue::Deliver(int slot)
{
    MediaEvent e;
    MediaEventCallback cb;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A foreign or stale slot, or a wake that found the queue already drained, delivers
        // nothing.
        if (slot != m_slot || m_events.empty())
            return;
        e = m_events.front();
        m_events.pop_front();
        cb = m_callback;
    }
    // The event and callback were copied under the lock, so the callback may call Push or
    // SetCallback without deadlock; when no fn is set, the popped event is lost.
    if (cb.fn)
        cb.fn(e.category, e.code, e.text);
}

void MediaEventQueue::SetCallback(const MediaEventCallback& callback)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
}

// Serves as the delivery timer's work test, called on the timer's thread.
size_t MediaEventQueue::Pending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events.size();
}

int MediaEventQueue::DeliverySlot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_slot;
}

namespace {

// Guards g_queue and g_callback.
std::mutex g_lock; // the process's queue
std::unique_ptr<MediaEventQueue> g_queue;
// Kept so that a queue created later by media_event_queue_init receives the callback registered
// before it.
MediaEventCallback g_callback;

} // namespace

MediaTimerTable& media_timer_table()
{
    // Never destroyed: timer threads are joined by media_event_queue_uninit,
    // and a late push at exit must not meet a destroyed table.
    static MediaTimerTable* table = [] {
        auto* t = new MediaTimerTable;
        // Passing the line through "%s" stops ortp_message from reading it as a format.
        t->SetLog([](const char* line) { ortp_message("%s", line); });
        return t;
    }();
    return *table;
}

void media_event_queue_init()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A second init keeps the existing queue.
    if (g_queue)
        return;
    g_queue = std::make_unique<MediaEventQueue>(media_timer_table());
    // Set before Init, so the first delivery already has the callback.
    g_queue->SetCallback(g_callback);
    // When Init finds no free slot the queue still exists and accepts pushes, but no timer
    // delivers them.
    g_queue->Init();
}

void media_event_queue_uninit()
{
    std::unique_ptr<MediaEventQueue> q;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // After the move, pushes see no queue and answer 0.
        q = std::move(g_queue);
    }
    q.reset(); // joins the delivery thread outside the lock that pushes take
}

int media_event_push(int category, int code, const char* text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // 0 means the event was not queued; 1 means it was.
    if (!g_queue)
        return 0;
    // Holding g_lock across Push keeps uninit from destroying the queue midway; Push never joins,
    // so this cannot block on the timer.
    g_queue->Push(category, code, text);
    return 1;
}

void media_event_set_callback(const MediaEventCallback& callback)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Remembered even without a queue, for the next init.
    g_callback = callback;
    if (g_queue)
        g_queue->SetCallback(callback);
}

void ms_init()
{
    ortp_message("ms_init() done");
}

void ms_exit()
{
    ortp_message("ms_exit() done");
}

} // namespace media
