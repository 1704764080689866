// Cursors over GDK named cursors, made once per id on the default display.

#include "platform/ui/Cursor.h"

#include <gtk/gtk.h>

#include <map>

#include "platform/ui/NativeWindow_internal.h"

using namespace platform::ui::detail;

namespace {
// The cursor passed to the latest SetCursor, which the next SetCursor returns as the previous one;
// null until the first call.
HCURSOR g_current = nullptr;

// Maps the system ids to the names GDK looks up; IDC_ARROW and any unknown id both get "default".
const char* CursorName(int id) {
  switch (id) {
    case IDC_IBEAM: return "text";
    case IDC_WAIT: return "wait";
    case IDC_CROSS: return "crosshair";
    case IDC_SIZENWSE: return "nwse-resize";
    case IDC_SIZEALL: return "move";
    case IDC_HAND: return "pointer";
    default: return "default";
  }
}
}  // namespace

HCURSOR LoadCursor(void*, int id) {
  // One cursor per id, kept for the life of the program. When there is no default display, nullptr
  // is returned and nothing is cached, so a later call can still make the cursor.
  static std::map<int, GdkCursor*> cursors;
  auto it = cursors.find(id);
  if (it != cursors.end()) return reinterpret_cast<HCURSOR>(it->second);
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkCursor* cursor = gdk_cursor_new_from_name(display, CursorName(id));
  // When the theme has no cursor of that name, falls back to GDK's built-in hand for IDC_HAND and
  // the left pointer for everything else.
  if (cursor == nullptr) cursor = gdk_cursor_new_for_display(display, id == IDC_HAND ? GDK_HAND2 : GDK_LEFT_PTR);
  cursors[id] = cursor;
  return reinterpret_cast<HCURSOR>(cursor);
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = g_current;
  g_current = cursor;
  // The cursor is remembered even when the pointer is over none of the program's windows. It is
  // set on the layout's bin window, the surface the pointer actually moves over.
  if (NativeWindow* nw = Native(PointerWindow())) {
    if (GdkWindow* w = gtk_layout_get_bin_window(GTK_LAYOUT(nw->area))) {
      gdk_window_set_cursor(w, reinterpret_cast<GdkCursor*>(cursor));
    }
  }
  return previous;
}

void SetWindowCursor(HWND hwnd, HCURSOR cursor) {
  // Only records the cursor on the native window; a handle that has no native window is ignored.
  if (NativeWindow* nw = Native(hwnd)) nw->cursor = cursor;
}
