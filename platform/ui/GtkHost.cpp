// Toolkit start-up.

#include "platform/ui/GtkHost.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/ui/Font.h"

namespace platform::ui {

namespace {
int g_result = 1;  // 1: not yet tried

// Native controls inside skinned windows: no theme padding or rounded
// frames, so they fill exactly the rectangle that the skin gives them.
constexpr const char* kCss =
    "entry, textview, combobox button, combobox entry { min-height: 0; padding: 1px 3px; "
    "border-radius: 0; box-shadow: none; }"
    // An edit draws no border of its own: the window it sits in paints the box.
    "entry, textview { border: none; outline: none; background-image: none; }"
    "combobox button { padding: 0 2px; }";
// Opening the display, GDK asks the GL library which visuals suit GL. With
// direct rendering that loads the whole GL driver (with a software
// renderer, its compiler: some 50 MB and a large part of the start-up
// time), though no window of the program ever draws with GL. Answered by
// the X server instead (indirect), the question costs a round trip. Only
// the toolkit's start sees the setting: programs started later (the web
// engine's processes, the desktop's browser) get the environment as it was.
bool OpenDisplay() {
  const bool asked = std::getenv("LIBGL_ALWAYS_INDIRECT") == nullptr;
  if (asked) setenv("LIBGL_ALWAYS_INDIRECT", "1", 1);
  const bool opened = gtk_init_check(nullptr, nullptr);
  if (asked) unsetenv("LIBGL_ALWAYS_INDIRECT");
  return opened;
}
}  // namespace

int GtkInit() {
  if (g_result != 1) return g_result;
  setenv("GDK_BACKEND", "x11", 1);
  platform::FontSetup();
  if (!OpenDisplay()) {
    g_result = -1;
    return g_result;
  }
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  g_result = 0;
  return g_result;
}

bool GtkReady() { return g_result == 0; }

}  // namespace platform::ui
