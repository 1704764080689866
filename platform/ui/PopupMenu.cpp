#include "platform/ui/PopupMenu.h"

#include <gtk/gtk.h>

#include <vector>

#include "platform/Text.h"
#include "platform/ui/NativeWindow_internal.h"

namespace platform::ui {
namespace {

MenuChooser& Chooser() {
    static MenuChooser chooser;  // UI thread only
    return chooser;
}
MenuShownHook& ShownHook() {
    static MenuShownHook hook;  // UI thread only
    return hook;
}

struct TrackState {
    UINT chosen = 0;        // command id picked, 0 none
    GMainLoop* loop = nullptr;
    std::vector<GtkWidget*> menus;  // the menu and its sub-menus, each after its parent
};

// The menus being tracked, innermost last.
std::vector<TrackState*>& OpenMenus() {
    static std::vector<TrackState*> open;  // UI thread only
    return open;
}

constexpr char kCommandKey[] = "tarvo-command";

// Ends the loop from idle: "deactivate" comes before the chosen item's "activate".
void QuitSoon(TrackState* state) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        g_main_loop_ref(state->loop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

void OnItemActivate(GtkMenuItem* item, gpointer p) {
    auto* state = static_cast<TrackState*>(p);
    state->chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey));
    QuitSoon(state);
}

void OnMenuDone(GtkMenuShell*, gpointer p) { QuitSoon(static_cast<TrackState*>(p)); }

// The last press or release of a mouse button that the program saw, kept
// for a menu opened from a posted message (the tray icon's click reaches the
// main window that way), which has no event of its own in hand.
struct NotedButton {
    GdkEvent* event = nullptr;  // a copy, owned
    gint64 at = 0;              // g_get_monotonic_time() when noted, us
};
NotedButton& LastButton() {
    static NotedButton noted;  // UI thread only
    return noted;
}
constexpr gint64 kTriggerFreshUs = 1000 * 1000;  // older than this, a button event opened no menu

// The event that opened the menu, as the toolkit wants it for the menu's
// grab (its device, button and time): the one being handled, else the
// button event just seen, else a release of no button at the current time
// (a timer may open a menu too). The caller frees it.
GdkEvent* MenuTrigger(GdkDisplay* display, GdkDevice* pointer) {
    if (GdkEvent* current = gtk_get_current_event()) return current;
    const NotedButton& noted = LastButton();
    if (noted.event != nullptr && g_get_monotonic_time() - noted.at < kTriggerFreshUs) return gdk_event_copy(noted.event);
    GdkEvent* e = gdk_event_new(GDK_BUTTON_RELEASE);
    e->button.window = GDK_WINDOW(g_object_ref(gdk_screen_get_root_window(gdk_display_get_default_screen(display))));
    e->button.send_event = TRUE;
    e->button.time = GDK_CURRENT_TIME;
    e->button.button = 0;
    if (pointer) gdk_event_set_device(e, pointer);
    return e;
}

// Shows the menu at the pointer's position on its screen, as TrackPopupMenu
// at the cursor does. False when it could not be shown.
bool PopupAtPointer(GtkWidget* menu) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    if (pointer) gdk_device_get_position(pointer, &screen, &x, &y);
    if (!screen) screen = gdk_display_get_default_screen(display);
    GdkRectangle at{x, y, 1, 1};
    GdkEvent* trigger = MenuTrigger(display, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_screen_get_root_window(screen), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    return gtk_widget_get_visible(menu);
}

// A menu stays above every other window while it is open, as a menu does:
// with no window manager nothing keeps it there, and a window of the program
// that comes up or is raised after it (a pop-up, a tooltip, the main window)
// would cover it, so that clicks meant for its entries went to that window
// while the keys still reached the menu through its grab. When the innermost
// open level is covered, every open level is raised again, parents first;
// a level covered only by its own open sub-menu is left as it is.
bool HasOpenSubMenu(GtkWidget* menu) {
    GtkWidget* item = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
    GtkWidget* sub = item ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    return sub != nullptr && gtk_widget_get_mapped(sub);
}

gboolean OnMenuCovered(GtkWidget*, GdkEventVisibility* e, gpointer p) {
    auto* state = static_cast<TrackState*>(p);
    if (e->state == GDK_VISIBILITY_UNOBSCURED) return FALSE;
    GtkWidget* covered = nullptr;
    for (GtkWidget* m : state->menus) {
        if (gtk_widget_get_window(gtk_widget_get_toplevel(m)) == e->window) covered = m;
    }
    if (covered == nullptr || HasOpenSubMenu(covered)) return FALSE;
    for (GtkWidget* m : state->menus) {
        GtkWidget* top = gtk_widget_get_toplevel(m);
        if (gtk_widget_get_mapped(top)) gdk_window_raise(gtk_widget_get_window(top));
    }
    return FALSE;
}

void KeepOnTop(GtkWidget* menu, TrackState& state) {
    GtkWidget* top = gtk_widget_get_toplevel(menu);  // the menu's own pop-up window
    gtk_widget_add_events(top, GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(top, "visibility-notify-event", G_CALLBACK(OnMenuCovered), &state);
}

GtkWidget* Build(const PopupMenu& menu, TrackState& state) {
    GtkWidget* gtkMenu = gtk_menu_new();
    state.menus.push_back(gtkMenu);
    KeepOnTop(gtkMenu, state);
    for (const auto& item : menu.Items()) {
        GtkWidget* w = nullptr;
        if (item.kind == PopupMenu::Kind::kSeparator) {
            w = gtk_separator_menu_item_new();
        } else {
            w = gtk_menu_item_new_with_label(platform::GbkToUtf8(item.text).c_str());
            if (item.kind == PopupMenu::Kind::kSubMenu) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), Build(*item.sub, state));
            } else {
                g_object_set_data(G_OBJECT(w), kCommandKey, GUINT_TO_POINTER(item.id));
                g_signal_connect(w, "activate", G_CALLBACK(OnItemActivate), &state);
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), w);
    }
    gtk_widget_show_all(gtkMenu);
    return gtkMenu;
}

}  // namespace

void PopupMenu::AppendItem(UINT id, std::string text) {
    m_items.push_back({Kind::kItem, id, std::move(text), nullptr});
}

void PopupMenu::AppendSeparator() { m_items.push_back({Kind::kSeparator, 0, {}, nullptr}); }

PopupMenu& PopupMenu::AppendSubMenu(std::string text) {
    m_items.push_back({Kind::kSubMenu, 0, std::move(text), std::make_unique<PopupMenu>()});
    return *m_items.back().sub;
}

std::vector<UINT> PopupMenu::Commands() const {
    std::vector<UINT> ids;
    for (const auto& item : m_items) {
        if (item.kind == Kind::kItem) ids.push_back(item.id);
        if (item.kind == Kind::kSubMenu) {
            const auto sub = item.sub->Commands();
            ids.insert(ids.end(), sub.begin(), sub.end());
        }
    }
    return ids;
}

UINT PopupMenu::FindCommand(const std::string& text) const {
    for (const auto& item : m_items) {
        if (item.kind == Kind::kItem && item.text == text) return item.id;
        if (item.kind == Kind::kSubMenu) {
            if (UINT id = item.sub->FindCommand(text)) return id;
        }
    }
    return 0;
}

UINT PopupMenu::Track(HWND /*owner*/) {
    if (Chooser()) return Chooser()(*this);
    TrackState state;
    state.loop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* gtkMenu = Build(*this, state);
    g_object_ref_sink(gtkMenu);
    g_signal_connect(gtkMenu, "deactivate", G_CALLBACK(OnMenuDone), &state);
    detail::PointerTakenAway();
    // The menu ends the loop when it closes, by a choice or by dismissal.
    if (PopupAtPointer(gtkMenu)) {
        if (ShownHook()) ShownHook()(gtkMenu);
        OpenMenus().push_back(&state);
        g_main_loop_run(state.loop);
        OpenMenus().pop_back();
    }
    for (GtkWidget* m : state.menus) g_signal_handlers_disconnect_by_data(gtk_widget_get_toplevel(m), &state);
    g_signal_handlers_disconnect_by_data(gtkMenu, &state);
    gtk_widget_destroy(gtkMenu);
    g_object_unref(gtkMenu);
    g_main_loop_unref(state.loop);
    return state.chosen;
}

void SetMenuChooserForTesting(MenuChooser chooser) { Chooser() = std::move(chooser); }
void SetMenuShownHookForTesting(MenuShownHook hook) { ShownHook() = std::move(hook); }

}  // namespace platform::ui

namespace platform::ui::detail {

void NoteButtonEvent(const GdkEvent* event) {
    NotedButton& noted = LastButton();
    if (noted.event != nullptr) gdk_event_free(noted.event);
    noted.event = gdk_event_copy(event);
    noted.at = g_get_monotonic_time();
}

void RaiseOpenMenus() {
    for (TrackState* state : OpenMenus()) {
        for (GtkWidget* m : state->menus) {
            GtkWidget* top = gtk_widget_get_toplevel(m);
            if (!gtk_widget_get_mapped(top)) continue;
            if (GdkWindow* w = gtk_widget_get_window(top)) gdk_window_raise(w);
        }
    }
}

}  // namespace platform::ui::detail
