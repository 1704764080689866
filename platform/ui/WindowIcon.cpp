#include "platform/ui/WindowIcon.h"

#include <gtk/gtk.h>

#include "platform/ui/NativeWindow_internal.h"

namespace {

// The two pictures ride on the GtkWindow, released with it.
constexpr const char* kKeys[2] = {"tarvo-icon-small", "tarvo-icon-big"};

GdkPixbuf* Decode(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* picture = nullptr;
  const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                          nullptr) != 0;
  if (gdk_pixbuf_loader_close(loader, nullptr) && ok) {
    picture = gdk_pixbuf_loader_get_pixbuf(loader);
    if (picture != nullptr) g_object_ref(picture);
  }
  g_object_unref(loader);
  return picture;
}

GtkWindow* TopOf(HWND hwnd) {
  platform::ui::detail::NativeWindow* nw = platform::ui::detail::Native(hwnd);
  return nw != nullptr && nw->top != nullptr ? GTK_WINDOW(nw->top) : nullptr;
}

}  // namespace

bool SetWindowIcon(HWND hwnd, int which, std::string_view pictureBytes) {
  GtkWindow* window = TopOf(hwnd);
  if (window == nullptr || (which != ICON_SMALL && which != ICON_BIG)) return false;
  GdkPixbuf* picture = Decode(pictureBytes);
  if (picture == nullptr) return false;
  g_object_set_data_full(G_OBJECT(window), kKeys[which], picture, g_object_unref);
  // The desktop picks the size it needs from the list.
  GList* list = nullptr;
  for (const char* key : kKeys)
    if (void* p = g_object_get_data(G_OBJECT(window), key)) list = g_list_append(list, p);
  gtk_window_set_icon_list(window, list);
  g_list_free(list);
  return true;
}

int WindowIconCount(HWND hwnd) {
  GtkWindow* window = TopOf(hwnd);
  if (window == nullptr) return 0;
  GList* list = gtk_window_get_icon_list(window);
  const int n = static_cast<int>(g_list_length(list));
  g_list_free(list);
  return n;
}
