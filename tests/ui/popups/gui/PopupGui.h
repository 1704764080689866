// Shared by the pop-up window tests: a recording main window and a way to
// act on a modal box from inside its own loop.
#pragma once

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/GuiFixture.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Timers.h"
#include "platform/ui/UiThread.h"
#include "ui/main/window/UIMain.h"

namespace popupgui {

// The main window as the pop-ups see it: records what they ask of it and
// skips the real window's start-up.
struct RecordingMain : UIMain {
  std::vector<int> pages;  // OpenPage actions
  int downloads = 0;       // StartDownloadContact calls
  void OpenPage(int action) override { pages.push_back(action); }
  void StartDownloadContact() override { ++downloads; }
  BOOL OnInitDialog() override { return 1; }
};

// Fake time for window timers: the clock moves only when told, and each
// move runs the message queue so that what fell due fires.
struct FakeUiClock {
  std::int64_t now = 1'000'000;  // ms
  FakeUiClock() { platform::ui::SetUiClockForTesting([this] { return now; }); }
  ~FakeUiClock() { platform::ui::SetUiClockForTesting(nullptr); }
  void Advance(int ms) {
    now += ms;
    platform::ui::PumpMessages();
    platform::ui::PumpMessages();  // what the timers posted
  }
};

// Clicks a window with the left button as the pointer would.
inline void Click(CWnd& wnd, int x, int y) {
  platform::ui::MouseInput in;
  in.x = x;
  in.y = y;
  in.kind = platform::ui::MouseInput::kMove;
  platform::ui::DeliverMouseInput(wnd.m_hWnd, in);
  in.kind = platform::ui::MouseInput::kPress;
  in.keys = MK_LBUTTON;
  platform::ui::DeliverMouseInput(wnd.m_hWnd, in);
  in.kind = platform::ui::MouseInput::kRelease;
  in.keys = 0;
  platform::ui::DeliverMouseInput(wnd.m_hWnd, in);
}

inline void Key(CWnd& top, UINT vk) {
  platform::ui::DeliverKeyInput(top.m_hWnd, platform::ui::KeyInput{true, vk, 0});
  platform::ui::DeliverKeyInput(top.m_hWnd, platform::ui::KeyInput{false, vk, 0});
}

// Runs `act` on the first loop turn where `find` gives a shown window; a
// box that `act` did not end is ended with -99 after 3 s, so no test hangs.
template <class Box>
class ModalDriver {
 public:
  // settleMs: how long the box must have been shown before `act` (drawing
  // needs the toolkit to have laid it out).
  ModalDriver(std::function<Box*()> find, std::function<void(Box&)> act, int settleMs = 0)
      : m_find(std::move(find)), m_act(std::move(act)), m_settleUs(settleMs * 1000LL) {
    m_source = g_timeout_add(10, &ModalDriver::Tick, this);
  }
  ~ModalDriver() {
    if (m_source != 0) g_source_remove(m_source);
  }
  bool Acted() const { return m_acted; }

 private:
  static gboolean Tick(gpointer self) {
    auto* d = static_cast<ModalDriver*>(self);
    Box* box = d->m_find();
    if (box == nullptr || box->m_hWnd == nullptr || !box->IsWindowVisible()) return G_SOURCE_CONTINUE;
    if (d->m_seen == 0) d->m_seen = g_get_monotonic_time();
    if (!d->m_acted) {
      if (g_get_monotonic_time() - d->m_seen < d->m_settleUs) return G_SOURCE_CONTINUE;
      d->m_acted = true;
      d->m_started = g_get_monotonic_time();
      d->m_act(*box);
      return G_SOURCE_CONTINUE;
    }
    if (g_get_monotonic_time() - d->m_started > 3'000'000) box->EndDialog(-99);
    return G_SOURCE_CONTINUE;
  }

  std::function<Box*()> m_find;
  std::function<void(Box&)> m_act;
  guint m_source = 0;
  bool m_acted = false;
  gint64 m_started = 0;
  gint64 m_seen = 0;       // when the box was first seen shown, us
  gint64 m_settleUs = 0;   // us
};

}  // namespace popupgui
