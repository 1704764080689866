// The UI thread and its hook into the GLib main loop.
//
// The queue is one GSource on GLib's default main context. It is ready when
// a send, call or post waits or a timer is due, and otherwise asks the loop
// to sleep until the next timer; another thread's post wakes the context.
// The source may recurse, because modal loops iterate the main context from
// inside a handler that this very source is dispatching.

#include "platform/ui/UiThread.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiState_internal.h"
#include "platform/ui/WindowRegistry.h"

namespace platform::ui::detail {

UiState& State() {
  // Never destroyed: worker threads may still post while statics are torn down.
  static UiState* state = new UiState;
  return *state;
}

void Wake() { g_main_context_wakeup(g_main_context_default()); }

namespace {

bool ReadyLocked(UiState& s) {
  return !s.sends.empty() || !s.posts.empty() || NextTimerDelayLocked(s) == 0;
}

gboolean SourcePrepare(GSource*, gint* timeout) {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  if (ReadyLocked(s)) {
    *timeout = 0;
    return TRUE;
  }
  const std::int64_t delay = NextTimerDelayLocked(s);
  *timeout = delay < 0 ? -1 : static_cast<gint>(std::min<std::int64_t>(delay, INT_MAX));
  return FALSE;
}

gboolean SourceCheck(GSource*) {
  UiState& s = State();
  std::lock_guard lock(s.mutex);
  return ReadyLocked(s);
}

gboolean SourceDispatch(GSource*, GSourceFunc, gpointer) {
  // A handler's exception must not unwind through GLib's C frames; the
  // message that threw is lost, the queue goes on.
  try {
    PumpPass();
  } catch (...) {
  }
  return G_SOURCE_CONTINUE;
}

GSourceFuncs g_sourceFuncs = {SourcePrepare, SourceCheck, SourceDispatch, nullptr, nullptr, nullptr};

}  // namespace

}  // namespace platform::ui::detail

namespace platform::ui {

using namespace detail;

int UiThreadStart() {
  UiState& s = State();
  GSource* source;
  {
    std::lock_guard lock(s.mutex);
    if (s.running) return s.uiThread.load() == std::this_thread::get_id() ? 0 : -1;
    s.running = true;
    s.quit = false;
    s.uiThread = std::this_thread::get_id();
    source = g_source_new(&g_sourceFuncs, sizeof(GSource));
    s.source = source;
  }
  g_source_set_can_recurse(source, TRUE);
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_name(source, "tarvo message queue");
  g_source_attach(source, g_main_context_default());
  return 0;
}

void UiThreadStop() {
  if (!IsUiThread()) return;
  UiState& s = State();
  // Windows first, newest first, while their handlers may still run; a
  // window's destruction takes the windows it owns with it.
  for (;;) {
    HWND newest = nullptr;
    {
      std::lock_guard lock(s.mutex);
      std::uint64_t best = 0;
      for (const auto& [id, rec] : s.windows) {
        if (!rec.destroying && rec.serial > best) {
          best = rec.serial;
          newest = Handle(id);
        }
      }
    }
    if (newest == nullptr) break;
    DestroyWindow(newest);
  }
  std::deque<PostedMessage> posts;
  std::deque<std::shared_ptr<PendingCall>> sends;
  GSource* source;
  {
    std::lock_guard lock(s.mutex);
    s.running = false;
    posts.swap(s.posts);
    sends.swap(s.sends);
    for (auto& call : sends) {
      if (call->state == PendingCall::State::kQueued) {
        call->state = PendingCall::State::kReleased;
        call->releaseReason = kSendNoUiThread;
        call->changed.notify_all();
      }
    }
    s.timers.clear();
    s.windows.clear();
    s.quit = false;
    source = s.source;
    s.source = nullptr;
    s.uiThread = std::thread::id{};
  }
  if (source != nullptr) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  // posts and sends are freed here, outside the lock, with their payloads.
}

bool IsUiThread() {
  return State().uiThread.load() == std::this_thread::get_id();
}

int PumpMessages() {
  if (!IsUiThread()) return 0;
  return PumpPass();
}

int RunOnUiThread(std::function<void()> fn, std::stop_token stop) {
  if (IsUiThread()) {
    fn();
    return kUiCallDone;
  }
  auto call = std::make_shared<PendingCall>();
  call->fn = std::move(fn);
  switch (QueueAndWait(call, std::move(stop), kInfinite)) {
    case kSendHandled:
      return kUiCallDone;
    case kSendCancelled:
    case kSendTimedOut:
      return kUiCallCancelled;
    default:
      return kUiCallNoUiThread;
  }
}

bool PostUiCall(std::function<void()> fn) {
  UiState& s = State();
  bool wake;
  {
    std::lock_guard lock(s.mutex);
    if (!s.running || s.posts.size() >= kMaxPostedMessages) return false;
    wake = s.posts.empty();
    s.posts.push_back(PostedMessage{nullptr, 0, 0, 0, nullptr, std::move(fn)});
  }
  if (wake) Wake();
  return true;
}

}  // namespace platform::ui
