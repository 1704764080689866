// The screen over GDK's monitors.

#include "platform/ui/Screen.h"

#include <gtk/gtk.h>

#include "platform/ui/Bitmap.h"

namespace platform::ui {

// Uses the primary monitor, or monitor 0 when none is marked primary. It returns an empty RECT
// when there is no display or no monitor.
RECT WorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

// Fails when there is no root window, the bitmap is not Ok, or GDK cannot read the area.
bool GrabScreen(const RECT& rc, platform::Bitmap& out) {
  GdkWindow* root = gdk_get_default_root_window();
  if (root == nullptr || !out.Ok()) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, rc.left, rc.top, rc.Width(), rc.Height());
  if (pixbuf == nullptr) return false;
  cairo_t* cr = cairo_create(out.Surface());
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  // SOURCE replaces the bitmap's pixels, alpha included, instead of blending over what was there.
  // The flush afterwards makes the new pixels visible to direct reads of the surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  g_object_unref(pixbuf);
  cairo_surface_flush(out.Surface());
  return true;
}

}  // namespace platform::ui

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || param == nullptr) return 0;
  const RECT r = platform::ui::WorkArea();
  // An empty work area, as WorkArea returns when there is no display, fails and leaves *param
  // untouched.
  if (r.Width() <= 0) return 0;
  *static_cast<RECT*>(param) = r;
  return 1;
}

int GetSystemMetrics(int index) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 0;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return 0;
  GdkRectangle r;
  // Uses the monitor's full geometry, panels included, not the work area. Any index other than the
  // two screen sizes returns 0.
  gdk_monitor_get_geometry(monitor, &r);
  if (index == SM_CXSCREEN) return r.width;
  if (index == SM_CYSCREEN) return r.height;
  return 0;
}
