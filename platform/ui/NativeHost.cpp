#include "platform/ui/NativeHost.h"

#include <gtk/gtk.h>

#include <unordered_map>

namespace platform::ui {
namespace {

std::unordered_map<HWND, GtkWidget*>& Containers() {
    static std::unordered_map<HWND, GtkWidget*> map;  // UI thread only
    return map;
}

void OnContainerDestroyed(GtkWidget* widget, gpointer) {
    auto& map = Containers();
    for (auto it = map.begin(); it != map.end();) {
        it = it->second == widget ? map.erase(it) : std::next(it);
    }
}

}  // namespace

void SetNativeContainer(HWND hwnd, GtkWidget* fixed) {
    auto& map = Containers();
    if (!fixed) {
        map.erase(hwnd);
        return;
    }
    map[hwnd] = fixed;
    g_signal_connect(fixed, "destroy", G_CALLBACK(OnContainerDestroyed), nullptr);
}

GtkWidget* GetNativeContainer(HWND hwnd) {
    auto& map = Containers();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

bool PlaceNativeChild(HWND parent, GtkWidget* child, const RECT& rc) {
    GtkWidget* fixed = GetNativeContainer(parent);
    if (!fixed || !child || !GTK_IS_FIXED(fixed)) return false;
    gtk_widget_set_size_request(child, rc.Width() > 0 ? rc.Width() : 1, rc.Height() > 0 ? rc.Height() : 1);
    if (gtk_widget_get_parent(child) == fixed) {
        gtk_fixed_move(GTK_FIXED(fixed), child, rc.left, rc.top);
    } else {
        gtk_fixed_put(GTK_FIXED(fixed), child, rc.left, rc.top);
    }
    return true;
}

}  // namespace platform::ui
