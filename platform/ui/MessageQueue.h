// Posting and sending window messages. Stands in for Win32 PostMessage,
// SendMessage, SendMessageTimeout and the thread's message queue.
//
// There is one UI thread (UiThread.h); every window belongs to it.
// - PostMessage, from any thread, queues the message; the UI thread delivers
//   posts in the order they were queued. A post to a window that does not
//   exist fails; a window destroyed while its post waits never sees it.
// - SendMessage on the UI thread calls the window's handler at once. From any
//   other thread it queues the message ahead of posts and waits until the UI
//   thread has handled it; the waiter is released with 0 when the window is
//   destroyed first, when its stop_token is triggered, on a time-out, or when
//   the UI thread stops.
// - A message may carry a payload by value (MessagePayload.h), freed after
//   delivery or when the message is dropped. Parameters that point into the
//   sender's memory are valid only while the sender waits: a sender that can
//   be cancelled must send its data as a payload, because a cancelled sender
//   returns at once even when the handler has already started.
// - At most kMaxPostedMessages posts wait at a time (as on Windows); a post
//   beyond that fails.
#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>

#include "platform/ui/MessagePayload.h"
#include "platform/ui/Messages.h"

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 platform::ui::PayloadPtr payload);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::stop_token stop);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                    platform::ui::PayloadPtr payload, std::stop_token stop = {});

// Non-zero when the message was handled within timeoutMs; the handler's
// answer goes to *result (may be nullptr).
BOOL SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                        LRESULT* result);

// The message being handled on the UI thread.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

namespace platform::ui {

inline constexpr std::size_t kMaxPostedMessages = 10000;
inline constexpr UINT kInfinite = 0xFFFFFFFF;  // no time-out

// How a send ended.
enum SendResult {
  kSendHandled = 0,     // the handler ran; *result holds its answer
  kSendTargetGone = 1,  // no such window, or it was destroyed before handling
  kSendCancelled = 2,   // the stop_token fired before the handler finished
  kSendTimedOut = 3,    // timeoutMs passed first
  kSendNoUiThread = 4,  // no UI thread is running, or it stopped
};

// The general form behind every SendMessage above.
int SendMessageEx(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadPtr payload,
                  std::stop_token stop, UINT timeoutMs, LRESULT* result);

// A wait on the UI thread that lets sent messages and UI-thread calls
// through (not posts or timers), as MsgWaitForMultipleObjects with
// QS_SENDMESSAGE does: for waiting on a worker that may be sending to a
// window without a stop_token. Returns done() at the end; gives up after
// timeoutMs (kInfinite: never). Off the UI thread it only asks done() once.
bool WaitServingSends(const std::function<bool()>& done, UINT timeoutMs);

// The message being handled (as MFC's GetCurrentMessage), or nullptr outside
// a handler. UI thread only.
const MSG* GetCurrentMessage();
// The payload of the message being handled, or nullptr (none, or outside a
// handler). Valid until the handler returns. UI thread only.
const MessagePayload* GetCurrentPayload();

// Number of posts, and of sends and UI-thread calls, waiting (for tests and diagnostics).
std::size_t PendingPostCount();
std::size_t PendingSendCount();

}  // namespace platform::ui
