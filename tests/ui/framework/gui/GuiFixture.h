// A display for window tests: GTK on the X server of $DISPLAY (Xvfb in CI),
// the test's thread as the UI thread, the skin from the source tree, and
// bounded pumping of the toolkit's loop.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/ui/GtkHost.h"
#include "platform/ui/UiThread.h"
#include "tests/TimeScale.h"
#include "ui/framework/zqskin.h"

namespace guitest {

// Before fontconfig and the skin start: pictures and font aliases from the tree.
inline const int kSharedDirSet = (setenv("TARVO_SHARED_DIR", TARVO_SOURCE_ROOT "/res/skin", 1), 0);

// A UTF-8 literal as the toolkit takes it.
inline const char* U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Runs the toolkit's loop (and with it the window messages) until pred holds
// or the deadline passes; returns pred().
inline bool PumpUntilDeadline(const std::function<bool()>& pred, std::chrono::steady_clock::time_point deadline) {
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!gtk_main_iteration_do(FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs the loop until pred holds or the bound (5 s, scaled with the build)
// passes; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred, int boundMs = 5000) {
  return PumpUntilDeadline(pred, std::chrono::steady_clock::now() + tarvo_test::Scaled(std::chrono::milliseconds(boundMs)));
}

// Runs the loop for a while (for drawing to reach the X server).
inline void PumpFor(int ms) {
  PumpUntilDeadline([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

class GuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_ok = platform::ui::GtkInit() == 0;
    if (s_ok) zqskin_load_file(TARVO_SOURCE_ROOT "/res/skin/config_tarvo.xml");
  }
  void SetUp() override {
    if (!s_ok) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ASSERT_EQ(platform::ui::UiThreadStart(), 0);
  }
  void TearDown() override {
    if (s_ok) platform::ui::UiThreadStop();
  }
  static inline bool s_ok = false;
};

}  // namespace guitest
