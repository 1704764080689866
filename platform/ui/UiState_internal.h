// Shared state of the window registry, message queue, timers and modal
// loops. One lock guards all of it: the registry is asked from every thread
// by PostMessage, and a send must be released atomically with the window's
// death. Handlers never run under the lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stop_token>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/ui/CWnd.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/Messages.h"

typedef struct _GSource GSource;

namespace platform::ui::detail {

inline std::uintptr_t Id(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }
inline HWND Handle(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }

struct WindowRecord {
  CWnd* wnd = nullptr;         // the object; only the UI thread dereferences it
  HWND owner = nullptr;        // owner given at creation
  std::uint64_t serial = 0;    // creation order
  bool enabled = true;         // EnableWindow state
  bool destroying = false;     // DestroyWindow has begun
  bool modalEnded = false;     // EndModalLoop was called and not yet consumed
  int modalResult = 0;         // the code given to EndModalLoop
};

// A cross-thread SendMessage or RunOnUiThread waiting for the UI thread.
//   kQueued -> kRunning [pump]    kRunning -> kDone [pump]
//   kQueued -> kReleased [window destroyed, waiter cancelled or timed out, UI stop]
//   kRunning -> kReleased [waiter cancelled or timed out; the handler still finishes]
struct PendingCall {
  enum class State { kQueued, kRunning, kDone, kReleased };
  HWND hwnd = nullptr;            // target window; nullptr for a UI-thread call
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  PayloadPtr payload;             // owned data, freed when handled or released
  std::function<void()> fn;       // the UI-thread call, when hwnd is nullptr
  State state = State::kQueued;   // guarded by UiState::mutex
  LRESULT result = 0;             // the handler's answer, valid in kDone
  int releaseReason = 0;          // SendResult when released by someone else
  std::condition_variable_any changed;  // signalled under the lock on kDone/kReleased
};

struct PostedMessage {
  HWND hwnd = nullptr;        // target; nullptr for a UI-thread call
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  PayloadPtr payload;         // owned data
  std::function<void()> fn;   // PostUiCall's function
};

struct TimerRecord {
  UINT intervalMs = 0;        // ms
  std::int64_t dueMs = 0;     // UiNowMs() at which it fires next
  std::uint64_t lastPass = 0; // pump pass in which it fired or was set last; 0 none
};

struct UiState {
  std::mutex mutex;
  std::atomic<std::thread::id> uiThread{};  // the UI thread while running
  bool running = false;       // UiThreadStart done, UiThreadStop not begun
  GSource* source = nullptr;  // the queue's source on the default main context
  std::unordered_map<std::uintptr_t, WindowRecord> windows;
  std::uintptr_t nextId = 0x10000;  // next handle id; never reused
  std::uint64_t nextSerial = 1;
  std::deque<PostedMessage> posts;
  std::deque<std::shared_ptr<PendingCall>> sends;
  std::map<std::pair<std::uintptr_t, UINT_PTR>, TimerRecord> timers;  // by (window, id)
  std::uint64_t pass = 0;     // pump passes so far; each pass is numbered from 1
  std::uint64_t currentPass = 0;  // the innermost pass running now (modal loops nest them); 0 none
  bool quit = false;          // PostQuitMessage seen
  int quitCode = 0;
  std::function<std::int64_t()> clock;  // test clock; empty: steady clock
};

UiState& State();

// Wakes the UI thread's main loop (never call with the lock held).
void Wake();

// Calls the window's procedure as the current message (with its payload,
// when it carries one). No lock held.
LRESULT Dispatch(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 const MessagePayload* payload = nullptr);

// The live, not yet unregistered object of a handle. Lock held.
CWnd* LookupLocked(UiState& s, HWND hwnd);

// Fires the due timers once each in this pass. UI thread, no lock held.
int FireDueTimers();

// ms until the next timer is due (0 when one is due), or -1 without timers. Lock held.
std::int64_t NextTimerDelayLocked(UiState& s);

std::int64_t NowLocked(UiState& s);

// Queues a pending call (a send or a UI-thread call), wakes the UI thread and
// waits for it as SendMessageEx describes. Returns a SendResult.
int QueueAndWait(std::shared_ptr<PendingCall> call, std::stop_token stop, UINT timeoutMs);

// Releases every queued send to the window (it is gone). Lock held; the
// released calls go to `out` so that their payloads are freed after unlocking.
void ReleaseSendsToLocked(UiState& s, HWND hwnd, std::deque<std::shared_ptr<PendingCall>>& out);

// The next send or call still queued, marked running; nullptr when none. Lock held.
std::shared_ptr<PendingCall> TakeQueuedSendLocked(UiState& s);

// Runs a call taken by TakeQueuedSendLocked and releases its waiter. No lock held.
void RunPendingCall(const std::shared_ptr<PendingCall>& call);

// One pass over the queue (see PumpMessages). UI thread, no lock held.
int PumpPass();

// Gives DestroyWindow the object's private parts.
struct WindowAccess {
  static void Detach(CWnd* wnd) { wnd->m_hWnd = nullptr; }
  static void PostNcDestroy(CWnd* wnd) { wnd->PostNcDestroy(); }
};

}  // namespace platform::ui::detail
