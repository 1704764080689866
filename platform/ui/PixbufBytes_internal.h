// A picture's encoded bytes (PNG, ICO, ...) decoded into a GdkPixbuf, for the
// platform's own widgets that take one (tray icon, window icon).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace platform::ui::detail {

// A new reference (g_object_unref it), or nullptr for no bytes or no picture.
GdkPixbuf* PixbufFromBytes(std::string_view bytes);

}  // namespace platform::ui::detail
