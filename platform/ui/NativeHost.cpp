/*
 * Keeps a UI-thread map from window handles to registered GtkFixed containers, and places native
 * child widgets in whichever container a parent has. A lookup prefers a registered container and
 * falls back to the window's own layout. Placement puts a new child in, or moves one already
 * there.
 */
#include "platform/ui/NativeHost.h"

#include "platform/ui/NativeWindow.h"

#include <gtk/gtk.h>

#include <unordered_map>

namespace platform::ui {
namespace {

std::unordered_map<HWND, GtkWidget*>& Containers() {
    static std::unordered_map<HWND, GtkWidget*> map;  // UI thread only
    return map;
}

// Erases every entry pointing at the destroyed widget, since one fixed may serve several handles.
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
    // Dropping the entry on destroy keeps lookups from returning a freed widget.
    g_signal_connect(fixed, "destroy", G_CALLBACK(OnContainerDestroyed), nullptr);
}

// A registered container, else the layout of a real window (NativeWindow).
GtkWidget* GetNativeContainer(HWND hwnd) {
    auto& map = Containers();
    auto it = map.find(hwnd);
    if (it != map.end()) return it->second;
    return NativeLayoutOf(hwnd);
}

bool PlaceNativeChild(HWND parent, GtkWidget* child, const RECT& rc) {
    GtkWidget* box = GetNativeContainer(parent);
    if (!box || !child) return false;
    // A zero or negative width or height becomes a request of 1, so a rect 0 wide asks for width
    // 1.
    gtk_widget_set_size_request(child, rc.Width() > 0 ? rc.Width() : 1, rc.Height() > 0 ? rc.Height() : 1);
    // A child already in this container is moved; any other is put, so repeated calls reposition
    // it.
    const bool placed = gtk_widget_get_parent(child) == box;
    if (GTK_IS_FIXED(box)) {
        if (placed)
            gtk_fixed_move(GTK_FIXED(box), child, rc.left, rc.top);
        else
            gtk_fixed_put(GTK_FIXED(box), child, rc.left, rc.top);
    } else if (GTK_IS_LAYOUT(box)) {
        if (placed)
            gtk_layout_move(GTK_LAYOUT(box), child, rc.left, rc.top);
        else
            gtk_layout_put(GTK_LAYOUT(box), child, rc.left, rc.top);
    } else {
        // Neither a fixed nor a layout, so the container cannot take a positioned child.
        return false;
    }
    return true;
}

}  // namespace platform::ui
