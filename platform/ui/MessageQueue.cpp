// The UI thread's message queue: PostMessage, SendMessage and one pump pass.
//
// Posts wait in one FIFO; sends and UI-thread calls wait in a second queue
// that the pump serves first, as Windows delivers sent messages before
// posted ones. The pump takes one item at a time under the lock and runs it
// outside: a handler may run a nested modal loop, which then continues with
// the very next item, so the order of posts holds across nesting.

#include "platform/ui/MessageQueue.h"

// steady_clock comes with <condition_variable>: <chrono> itself holds a "\u00b5s"
// literal that the GBK execution character set cannot encode.
#include <condition_variable>
#include <utility>
#include <thread>
#include <vector>

#include "platform/ui/UiState_internal.h"
#include "platform/ui/UiThread.h"

namespace platform::ui::detail {

namespace {

// The message being handled; only the UI thread touches it.
const MSG* g_current = nullptr;
// Its payload, nullptr when it carries none.
const MessagePayload* g_currentPayload = nullptr;

bool Finished(const PendingCall& call) {
  return call.state == PendingCall::State::kDone || call.state == PendingCall::State::kReleased;
}

// Marks a call released and wakes its waiter. Lock held.
void ReleaseLocked(PendingCall& call, int reason) {
  call.state = PendingCall::State::kReleased;
  call.releaseReason = reason;
  call.changed.notify_all();
}

}  // namespace

// Settles a call that the UI thread took: done with the answer, or released
// when its window was gone; frees its data outside the lock.
static void FinishPendingCall(const std::shared_ptr<PendingCall>& call, bool ran, LRESULT result) {
  UiState& s = State();
  PayloadPtr payload;
  std::function<void()> fn;
  {
    std::lock_guard lock(s.mutex);
    if (call->state == PendingCall::State::kRunning) {
      if (ran) {
        call->state = PendingCall::State::kDone;
        call->result = result;
        call->changed.notify_all();
      } else {
        ReleaseLocked(*call, kSendTargetGone);
      }
    }
    payload = std::move(call->payload);
    fn = std::move(call->fn);
  }
  // payload and fn are freed here, outside the lock.
}

// Runs a send or UI-thread call taken from the queue (state kRunning).
void RunPendingCall(const std::shared_ptr<PendingCall>& call) {
  UiState& s = State();
  if (call->hwnd == nullptr) {
    // A UI-thread call: nothing may escape into GLib's C frames.
    try {
      call->fn();
    } catch (...) {
    }
    FinishPendingCall(call, true, 0);
    return;
  }
  CWnd* wnd = nullptr;
  {
    std::lock_guard lock(s.mutex);
    wnd = LookupLocked(s, call->hwnd);
  }
  if (wnd == nullptr) {
    FinishPendingCall(call, false, 0);
    return;
  }
  WPARAM wParam = call->wParam;
  LPARAM lParam = call->lParam;
  if (call->payload) call->payload->Bind(wParam, lParam);
  LRESULT result;
  try {
    result = Dispatch(wnd, call->hwnd, call->message, wParam, lParam, call->payload.get());
  } catch (...) {
    // The sender must not wait for an answer that will never come.
    FinishPendingCall(call, true, 0);
    throw;
  }
  FinishPendingCall(call, true, result);
}

namespace {

void DeliverPost(PostedMessage& post) {
  if (!post.hwnd) {
    try {
      if (post.fn) post.fn();
    } catch (...) {
    }
    return;
  }
  UiState& s = State();
  CWnd* wnd = nullptr;
  {
    std::lock_guard lock(s.mutex);
    wnd = LookupLocked(s, post.hwnd);
  }
  if (wnd == nullptr) return;  // the window died after the post: dropped
  if (post.payload && post.payload->Expired()) return;
  WPARAM wParam = post.wParam;
  LPARAM lParam = post.lParam;
  if (post.payload) post.payload->Bind(wParam, lParam);
  Dispatch(wnd, post.hwnd, post.message, wParam, lParam, post.payload.get());
}

}  // namespace

CWnd* LookupLocked(UiState& s, HWND hwnd) {
  auto it = s.windows.find(Id(hwnd));
  return it == s.windows.end() ? nullptr : it->second.wnd;
}

LRESULT Dispatch(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 const MessagePayload* payload) {
  const MSG msg{hwnd, message, wParam, lParam};
  struct Restore {
    const MSG* saved;
    const MessagePayload* savedPayload;
    ~Restore() {
      g_current = saved;
      g_currentPayload = savedPayload;
    }
  } restore{g_current, g_currentPayload};
  g_current = &msg;
  g_currentPayload = payload;
  // Nothing may touch wnd after this call: the handler may have deleted it.
  return wnd->WindowProc(message, wParam, lParam);
}

void ReleaseSendsToLocked(UiState& s, HWND hwnd, std::deque<std::shared_ptr<PendingCall>>& out) {
  for (auto it = s.sends.begin(); it != s.sends.end();) {
    if ((*it)->hwnd == hwnd) {
      if ((*it)->state == PendingCall::State::kQueued) ReleaseLocked(**it, kSendTargetGone);
      out.push_back(std::move(*it));
      it = s.sends.erase(it);
    } else {
      ++it;
    }
  }
}

int QueueAndWait(std::shared_ptr<PendingCall> call, std::stop_token stop, UINT timeoutMs) {
  UiState& s = State();
  std::unique_lock lock(s.mutex);
  if (!s.running) return kSendNoUiThread;
  if (stop.stop_requested()) return kSendCancelled;
  if (call->hwnd != nullptr && LookupLocked(s, call->hwnd) == nullptr) return kSendTargetGone;
  s.sends.push_back(call);
  lock.unlock();
  Wake();
  lock.lock();
  const auto done = [&] { return Finished(*call); };
  bool finished;
  if (timeoutMs == kInfinite) {
    finished = call->changed.wait(lock, stop, done);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    finished = call->changed.wait_until(lock, stop, deadline, done);
  }
  if (finished) {
    return call->state == PendingCall::State::kDone ? kSendHandled : call->releaseReason;
  }
  // Cancelled or timed out. A queued call is skipped by the pump; a running
  // one finishes on the UI thread with the data it owns.
  const int reason = stop.stop_requested() ? kSendCancelled : kSendTimedOut;
  const bool wasQueued = call->state == PendingCall::State::kQueued;
  call->state = PendingCall::State::kReleased;
  call->releaseReason = reason;
  PayloadPtr payload;
  std::function<void()> fn;
  if (wasQueued) {
    payload = std::move(call->payload);
    fn = std::move(call->fn);
  }
  lock.unlock();
  return reason;
}

std::shared_ptr<PendingCall> TakeQueuedSendLocked(UiState& s) {
  while (!s.sends.empty()) {
    std::shared_ptr<PendingCall> next = std::move(s.sends.front());
    s.sends.pop_front();
    if (next->state == PendingCall::State::kQueued) {
      next->state = PendingCall::State::kRunning;
      return next;
    }
    // A released call leaves here; its waiter already freed its data.
  }
  return nullptr;
}

int PumpPass() {
  UiState& s = State();
  std::size_t budget;
  std::uint64_t outerPass;
  {
    std::lock_guard lock(s.mutex);
    outerPass = s.currentPass;
    s.currentPass = ++s.pass;
    budget = s.posts.size();
  }
  // Also when a handler throws: the source's dispatch catches it.
  struct PassEnd {
    UiState& s;
    std::uint64_t outerPass;
    ~PassEnd() {
      std::lock_guard lock(s.mutex);
      s.currentPass = outerPass;
    }
  } passEnd{s, outerPass};
  int delivered = 0;
  for (;;) {
    std::shared_ptr<PendingCall> call;
    PostedMessage post;
    bool havePost = false;
    {
      std::lock_guard lock(s.mutex);
      call = TakeQueuedSendLocked(s);
      if (!call && budget > 0 && !s.posts.empty()) {
        post = std::move(s.posts.front());
        s.posts.pop_front();
        --budget;
        havePost = true;
      }
    }
    if (call) {
      RunPendingCall(call);
    } else if (havePost) {
      DeliverPost(post);
    } else {
      break;
    }
    ++delivered;
  }
  return delivered + FireDueTimers();
}

}  // namespace platform::ui::detail

namespace platform::ui {

using namespace detail;

int SendMessageEx(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadPtr payload,
                  std::stop_token stop, UINT timeoutMs, LRESULT* result) {
  if (result) *result = 0;
  if (IsUiThread()) {
    // Direct call, as Windows does for a window of the calling thread.
    UiState& s = State();
    CWnd* wnd;
    {
      std::lock_guard lock(s.mutex);
      wnd = LookupLocked(s, hwnd);
    }
    if (wnd == nullptr) return kSendTargetGone;
    if (payload) payload->Bind(wParam, lParam);
    const LRESULT r = Dispatch(wnd, hwnd, message, wParam, lParam, payload.get());
    if (result) *result = r;
    return kSendHandled;
  }
  auto call = std::make_shared<PendingCall>();
  call->hwnd = hwnd;
  call->message = message;
  call->wParam = wParam;
  call->lParam = lParam;
  call->payload = std::move(payload);
  if (hwnd == nullptr) return kSendTargetGone;
  const int rc = QueueAndWait(call, std::move(stop), timeoutMs);
  if (rc == kSendHandled && result) {
    std::lock_guard lock(State().mutex);
    *result = call->result;
  }
  return rc;
}

const MSG* GetCurrentMessage() { return g_current; }

const MessagePayload* GetCurrentPayload() { return g_currentPayload; }

std::size_t PendingPostCount() {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  return s.posts.size();
}

std::size_t PendingSendCount() {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  std::size_t n = 0;
  for (const auto& call : s.sends) n += call->state == PendingCall::State::kQueued;
  return n;
}

}  // namespace platform::ui

using namespace platform::ui;
using namespace platform::ui::detail;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessage(hwnd, message, wParam, lParam, nullptr);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadPtr payload) {
  UiState& s = State();
  bool wake;
  {
    std::lock_guard lock(s.mutex);
    if (!s.running || LookupLocked(s, hwnd) == nullptr || s.posts.size() >= kMaxPostedMessages) {
      // payload is freed on return: a refused post is a dropped message.
      return 0;
    }
    wake = s.posts.empty();
    s.posts.push_back(PostedMessage{hwnd, message, wParam, lParam, std::move(payload), {}});
  }
  // A non-empty queue has already woken the loop, which drains it all.
  if (wake) Wake();
  return 1;
}

namespace platform::ui {

bool WaitServingSends(const std::function<bool()>& done, UINT timeoutMs) {
  if (!IsUiThread()) return done();
  UiState& s = State();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    std::shared_ptr<PendingCall> call;
    {
      std::lock_guard lock(s.mutex);
      call = TakeQueuedSendLocked(s);
    }
    if (call) {
      RunPendingCall(call);
      continue;
    }
    if (timeoutMs != kInfinite && std::chrono::steady_clock::now() >= deadline) return done();
    // done() has no signal of its own: look again after a short pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace platform::ui

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  SendMessageEx(hwnd, message, wParam, lParam, nullptr, {}, kInfinite, &r);
  return r;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::stop_token stop) {
  LRESULT r = 0;
  SendMessageEx(hwnd, message, wParam, lParam, nullptr, std::move(stop), kInfinite, &r);
  return r;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadPtr payload,
                    std::stop_token stop) {
  LRESULT r = 0;
  SendMessageEx(hwnd, message, wParam, lParam, std::move(payload), std::move(stop), kInfinite, &r);
  return r;
}

BOOL SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                        LRESULT* result) {
  return SendMessageEx(hwnd, message, wParam, lParam, nullptr, {}, timeoutMs, result) == kSendHandled;
}
