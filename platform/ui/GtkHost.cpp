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
}  // namespace

int GtkInit() {
  if (g_result != 1) return g_result;
  setenv("GDK_BACKEND", "x11", 1);
  platform::FontSetup();
  if (!gtk_init_check(nullptr, nullptr)) {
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
