/*
 * Decodes a picture's encoded bytes into a GdkPixbuf by feeding them to a pixbuf loader in one
 * write.
 */
#include "platform/ui/PixbufBytes_internal.h"

namespace platform::ui::detail {

GdkPixbuf* PixbufFromBytes(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* picture = nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) != 0;
  // Close runs even when the write failed, and the picture is taken only when both succeeded.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    picture = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader holds the pixbuf's reference, so one is added before the loader is dropped.
    if (picture != nullptr) g_object_ref(picture);
  }
  g_object_unref(loader);
  return picture;
}

}  // namespace platform::ui::detail
