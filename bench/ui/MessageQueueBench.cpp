// Throughput and latency of the UI thread's message queue, through the real
// GLib main loop (with its wake-ups), not the test pump.
//
//   BM_PostsAcrossThreads/N   N worker threads post to one window; items/s is
//                             posts delivered per second.
//   BM_PostToHandlerLatency   one worker posts, waits for the handler, repeats;
//                             post_to_handler_us is the mean time from the
//                             post to the handler's start.
//   BM_SendMessageRoundTrip   a worker's cross-thread SendMessage, per call.

#include <benchmark/benchmark.h>

#include <glib.h>

#include <atomic>
#include <condition_variable>  // steady_clock (<chrono> does not compile under GBK literals)
#include <thread>
#include <vector>

#include "platform/ui/CWnd.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/UiThread.h"

using namespace platform::ui;

namespace {

using SteadyClock = std::chrono::steady_clock;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

class CountingWindow : public CWnd {
 public:
  std::atomic<std::int64_t> count{0};
  std::atomic<std::int64_t> latencyNs{0};  // sum over handled posts

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 1) {
      count.fetch_add(1, std::memory_order_release);
      return 0;
    }
    if (message == WM_USER + 2) {
      latencyNs.fetch_add(NowNs() - lParam, std::memory_order_relaxed);
      count.fetch_add(1, std::memory_order_release);
      return 0;
    }
    if (message == WM_USER + 3) return lParam + 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The calling thread is the UI thread.
void BM_PostsAcrossThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  constexpr int kBatch = 8192;  // posts per iteration, below the queue's limit
  UiThreadStart();
  CountingWindow wnd;
  wnd.Create();
  const HWND hwnd = wnd.m_hWnd;
  for (auto _ : state) {
    wnd.count = 0;
    std::vector<std::jthread> posters;
    for (int t = 0; t < threads; ++t) {
      posters.emplace_back([hwnd, n = kBatch / threads] {
        for (int i = 0; i < n; ++i) {
          while (!PostMessage(hwnd, WM_USER + 1, 0, i)) std::this_thread::yield();
        }
      });
    }
    const std::int64_t expected = (kBatch / threads) * threads;
    while (wnd.count.load(std::memory_order_acquire) < expected) {
      g_main_context_iteration(nullptr, TRUE);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kBatch / threads) * threads);
  wnd.DestroyWindow();
  UiThreadStop();
}
BENCHMARK(BM_PostsAcrossThreads)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// A UI thread of its own running the GLib loop, with one window.
class UiThreadFixture {
 public:
  UiThreadFixture() {
    std::atomic<bool> ready{false};
    m_thread = std::thread([this, &ready] {
      UiThreadStart();
      wnd.Create();
      hwnd = wnd.m_hWnd;
      ready = true;
      RunMessageLoop();
      wnd.DestroyWindow();
      UiThreadStop();
    });
    while (!ready) std::this_thread::yield();
  }
  ~UiThreadFixture() {
    PostQuitMessage(0);
    m_thread.join();
  }
  CountingWindow wnd;
  HWND hwnd = nullptr;

 private:
  std::thread m_thread;
};

void BM_PostToHandlerLatency(benchmark::State& state) {
  UiThreadFixture ui;
  std::int64_t sent = 0;
  for (auto _ : state) {
    PostMessage(ui.hwnd, WM_USER + 2, 0, static_cast<LPARAM>(NowNs()));
    ++sent;
    while (ui.wnd.count.load(std::memory_order_acquire) < sent) {
    }
  }
  state.counters["post_to_handler_us"] =
      benchmark::Counter(static_cast<double>(ui.wnd.latencyNs.load()) / 1000.0 / static_cast<double>(sent));
}
BENCHMARK(BM_PostToHandlerLatency)->UseRealTime();

void BM_SendMessageRoundTrip(benchmark::State& state) {
  UiThreadFixture ui;
  LPARAM v = 0;
  for (auto _ : state) {
    v = SendMessage(ui.hwnd, WM_USER + 3, 0, v);
  }
  benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_SendMessageRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
