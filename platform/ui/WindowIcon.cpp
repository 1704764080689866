/*
 * Sets and counts the icons of a program window's top-level GtkWindow. Each picture is stored on
 * the window under its slot's key, and every set rebuilds the window's icon list from both slots,
 * so setting one size keeps the other.
 */
#include "platform/ui/WindowIcon.h"

#include <gtk/gtk.h>

#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/PixbufBytes_internal.h"

namespace {

// The two pictures ride on the GtkWindow, released with it.
constexpr const char* kKeys[2] = {"tarvo-icon-small", "tarvo-icon-big"};

// Null for an unknown handle or a window without a top-level widget.
GtkWindow* TopOf(HWND hwnd) {
  platform::ui::detail::NativeWindow* nw = platform::ui::detail::Native(hwnd);
  return nw != nullptr && nw->top != nullptr ? GTK_WINDOW(nw->top) : nullptr;
}

}  // namespace

bool SetWindowIcon(HWND hwnd, int which, std::string_view pictureBytes) {
  GtkWindow* window = TopOf(hwnd);
  if (window == nullptr || (which != ICON_SMALL && which != ICON_BIG)) return false;
  GdkPixbuf* picture = platform::ui::detail::PixbufFromBytes(pictureBytes);
  if (picture == nullptr) return false;
  // Storing under a key that already holds a picture unrefs the old one.
  g_object_set_data_full(G_OBJECT(window), kKeys[which], picture, g_object_unref);
  // The desktop picks the size it needs from the list.
  GList* list = nullptr;
  for (const char* key : kKeys)
    if (void* p = g_object_get_data(G_OBJECT(window), key)) list = g_list_append(list, p);
  gtk_window_set_icon_list(window, list);
  // Frees only the list nodes; the window data still owns the pictures.
  g_list_free(list);
  return true;
}

int WindowIconCount(HWND hwnd) {
  GtkWindow* window = TopOf(hwnd);
  if (window == nullptr) return 0;
  // The returned list is a copy whose nodes the caller frees.
  GList* list = gtk_window_get_icon_list(window);
  const int n = static_cast<int>(g_list_length(list));
  g_list_free(list);
  return n;
}
