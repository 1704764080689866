// The media event queue: reports from any thread are appended in arrival
// order; the delivery timer takes one every 100 ms and hands it to the
// callback that call control registered, on the timer's thread, without the
// queue's lock held. A burst therefore drains at ten events a second; an
// empty queue leaves the timer asleep until the next push.
#pragma once

#include "media/MediaEvent.h"
#include "media/MediaTimers.h"

#include <deque>
#include <mutex>

namespace media {

class MediaEventQueue {
public:
    explicit MediaEventQueue(MediaTimerTable& timers);
    ~MediaEventQueue(); // as Uninit

    // Creates and starts the delivery timer. 0, or -1 when no timer slot is free.
    int Init();
    // Stops the delivery timer (joined), drops every queued event, forgets the callback.
    void Uninit();

    // Copies the text, cut to 255 bytes; any thread.
    void Push(int category, int code, const char* text);
    // The delivery timer's tick: at most one event per call. A slot other than
    // the delivery timer's is ignored. An event whose turn comes while no
    // callback is registered is dropped.
    void Deliver(int slot);

    void SetCallback(const MediaEventCallback& callback);
    size_t Pending() const;
    int DeliverySlot() const;

private:
    MediaTimerTable& m_timers;
    mutable std::mutex m_lock; // the list, the callback and the slot
    std::deque<MediaEvent> m_events;
    MediaEventCallback m_callback;
    int m_slot = -1;
};

// The process's media engine uses one queue; call control and the engine's
// threads reach it through these. Without an initialised queue they do nothing.
void media_event_queue_init();
void media_event_queue_uninit();
int media_event_push(int category, int code, const char* text);
void media_event_set_callback(const MediaEventCallback& callback);
MediaTimerTable& media_timer_table();

// Start-up and shut-down of the media layer for call control; they only log.
void ms_init();
void ms_exit();

} // namespace media
