// Colours, fonts and notifications of the native controls.

#include "platform/ui/NativeControl_internal.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/NativeEdit.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"

namespace platform::ui::detail {

namespace {
// Turns 0x00BBGGRR into CSS "#rrggbb". For example, 0x00336699 has R=0x99, G=0x66 and B=0x33,
// which gives "#996633".
std::string CssColor(int c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(static_cast<COLORREF>(c)),
                GetGValue(static_cast<COLORREF>(c)), GetBValue(static_cast<COLORREF>(c)));
  return buf;
}
}  // namespace

// Builds one rule for the widget and its text and entry nodes. A negative bg or fg leaves that
// property out, and kEditTransparent (-2) adds a transparent background instead. The provider from
// the previous call is removed first, so colours replace each other rather than stack. The
// widget's data holds the new provider's reference and drops it on the next call or when the
// widget goes away.
void SetWidgetColors(GtkWidget* widget, int bg, int fg) {
  std::string css = "*, text, entry {";
  if (bg >= 0) css += " background-color: " + CssColor(bg) + "; background-image: none;";
  if (bg == kEditTransparent) css += " background-color: transparent; background-image: none;";
  if (fg >= 0) css += " color: " + CssColor(fg) + "; caret-color: " + CssColor(fg) + ";";
  css += " }";
  GtkStyleContext* ctx = gtk_widget_get_style_context(widget);
  auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(widget), "tarvo-colors"));
  if (old) gtk_style_context_remove_provider(ctx, old);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(ctx, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  g_object_set_data_full(G_OBJECT(widget), "tarvo-colors", provider, g_object_unref);
}

// A null font passes null, which takes the override away so the theme's font applies again.
void SetWidgetFont(GtkWidget* widget, const platform::Font* font) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_override_font(widget, font ? font->Description() : nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// The message is sent, not posted, so the parent's handler has run before the control's own call
// returns. A control without a parent notifies nothing. The control id is cut to 16 bits.
void NotifyParent(HWND control, UINT code) {
  const HWND parent = ::GetParent(control);
  if (parent == nullptr) return;
  ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(::GetDlgCtrlID(control)),
                                               static_cast<std::uint16_t>(code)),
                reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::ui::detail
