// The UI thread. Stands in for the Win32 GUI thread that owns the windows
// and its message queue, on the GLib main loop.
//
// UiThreadStart makes the calling thread the UI thread: it attaches the
// message queue to GLib's default main context, so any GLib or GTK loop on
// that thread delivers posts, sends and timers, and another thread's post
// wakes it. Tests without a display can instead call PumpMessages.
#pragma once

#include <functional>
#include <stop_token>

namespace platform::ui {

// 0 on success (also when the caller already is the UI thread); -1 when
// another thread is the UI thread.
int UiThreadStart();

// On the UI thread: destroys every window (newest first), releases every
// waiting sender and UI-thread call, drops queued posts (freeing their
// payloads) and detaches from the main loop. Afterwards posts fail and sends
// return 0 at once. No effect on other threads.
void UiThreadStop();

bool IsUiThread();

// One pass over the queue on the UI thread, without waiting: sent messages
// and UI-thread calls, the posts that were queued when the pass began, then
// due timers. Returns how many were delivered. 0 off the UI thread.
int PumpMessages();

// How a UI-thread call ended.
enum UiCallResult {
  kUiCallDone = 0,       // the function ran to its end
  kUiCallCancelled = 1,  // the stop_token fired first (the function may still run to its end)
  kUiCallNoUiThread = 2, // no UI thread is running, or it stopped before running it
};

// Runs fn on the UI thread and waits for it. On the UI thread it runs at
// once. fn is kept by value until it has run or has been dropped, so it must
// capture what it uses by value: a cancelled caller returns at once.
int RunOnUiThread(std::function<void()> fn, std::stop_token stop = {});

// Queues fn to run on the UI thread, in order with PostMessage. Any thread.
// Returns false when there is no UI thread or the queue is full.
bool PostUiCall(std::function<void()> fn);

}  // namespace platform::ui
