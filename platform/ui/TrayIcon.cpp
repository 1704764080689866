/*
 * Implements Shell_NotifyIcon over a backend that is swapped at run time and holds icons keyed by
 * owner window and icon id. The GTK backend makes one GtkStatusIcon per key, and its button
 * signals post the owner's callback message with the mouse message as lParam. FakeTray stores the
 * same data, counts modifications and posts that same message when a test calls Click. Backend()
 * creates the GTK backend on first use, SetTrayBackend replaces it, and Shell_NotifyIcon sends
 * each NIM_ message to whichever backend is current.
 */
#include "platform/ui/TrayIcon.h"
#include "platform/ui/PixbufBytes_internal.h"

#include <gtk/gtk.h>

#include "platform/Text.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow_internal.h"

namespace platform::ui {
namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkStatusIcon is GTK 3's only tray icon

using detail::PixbufFromBytes;

// One GtkStatusIcon per record; its signals post the callback message.
struct GtkIcon {
    NotifyIconData data;
    GtkStatusIcon* icon = nullptr;
};

// Only single presses and releases count; any other event type returns before anything else is
// done. Button 1 maps to the left-button messages and button 3 to the right-button ones; other
// buttons post nothing. Returning FALSE lets GTK go on handling the event.
gboolean OnIconButton(GtkStatusIcon*, GdkEventButton* ev, gpointer p) {
    const auto* rec = static_cast<GtkIcon*>(p);
    UINT mouse = 0;
    const bool press = ev->type == GDK_BUTTON_PRESS;
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return FALSE;
    detail::NoteButtonEvent(reinterpret_cast<const GdkEvent*>(ev));
    if (ev->button == 1) mouse = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (ev->button == 3) mouse = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (mouse) ::PostMessage(rec->data.hWnd, rec->data.uCallbackMessage, rec->data.uID, static_cast<LPARAM>(mouse));
    return FALSE;
}

class GtkTray : public TrayBackend {
public:
    // Drops every remaining icon, so none stays visible once the backend is destroyed.
    ~GtkTray() override {
        for (auto& [key, rec] : m_icons) Drop(*rec);
    }
    // Fails on a duplicate key and leaves the existing icon as it was. The signals get the
    // record's heap address, which stays the same when the unique_ptr moves into the map.
    bool Add(const NotifyIconData& data) override {
        auto key = std::make_pair(data.hWnd, data.uID);
        if (m_icons.count(key)) return false;
        auto rec = std::make_unique<GtkIcon>();
        rec->data = data;
        rec->icon = gtk_status_icon_new();
        g_signal_connect(rec->icon, "button-press-event", G_CALLBACK(OnIconButton), rec.get());
        g_signal_connect(rec->icon, "button-release-event", G_CALLBACK(OnIconButton), rec.get());
        Apply(*rec, data);
        gtk_status_icon_set_visible(rec->icon, TRUE);
        m_icons.emplace(key, std::move(rec));
        return true;
    }
    // Only the callback message, the tip and the picture can change; the owner and id are the key.
    bool Modify(const NotifyIconData& data) override {
        auto it = m_icons.find({data.hWnd, data.uID});
        if (it == m_icons.end()) return false;
        Apply(*it->second, data);
        return true;
    }
    bool Delete(HWND owner, UINT id) override {
        auto it = m_icons.find({owner, id});
        if (it == m_icons.end()) return false;
        Drop(*it->second);
        m_icons.erase(it);
        return true;
    }

private:
    // The tooltip text is converted from GBK to UTF-8 because GTK takes UTF-8.
    static void Apply(GtkIcon& rec, const NotifyIconData& data) {
        rec.data.uCallbackMessage = data.uCallbackMessage;
        rec.data.tip = data.tip;
        gtk_status_icon_set_tooltip_text(rec.icon, platform::GbkToUtf8(data.tip).c_str());
        // An icon that fails to load leaves the previous one.
        if (GdkPixbuf* pb = PixbufFromBytes(data.iconBytes)) {
            gtk_status_icon_set_from_pixbuf(rec.icon, pb);
            g_object_unref(pb);
            rec.data.iconId = data.iconId;
        }
    }
    // Handlers are disconnected before the unref, so a later signal cannot reach a record that is
    // about to be freed.
    static void Drop(GtkIcon& rec) {
        g_signal_handlers_disconnect_by_data(rec.icon, &rec);
        gtk_status_icon_set_visible(rec.icon, FALSE);
        g_object_unref(rec.icon);
        rec.icon = nullptr;
    }

public:
    void* Native(HWND owner, UINT id) const {
        auto it = m_icons.find({owner, id});
        return it == m_icons.end() ? nullptr : it->second->icon;
    }

private:
    std::map<std::pair<HWND, UINT>, std::unique_ptr<GtkIcon>> m_icons;
};

G_GNUC_END_IGNORE_DEPRECATIONS

std::unique_ptr<TrayBackend>& Backend() {
    // Created lazily, so after SetTrayBackend(nullptr) the next call builds a new GtkTray.
    static std::unique_ptr<TrayBackend> backend;  // UI thread only
    if (!backend) backend = std::make_unique<GtkTray>();
    return backend;
}

}  // namespace

// Assigning destroys the previous backend, and the icons it held go with it.
void SetTrayBackend(std::unique_ptr<TrayBackend> backend) { Backend() = std::move(backend); }

// The dynamic_cast gives null when the current backend is FakeTray or any other non-GTK backend.
void* NativeTrayIconForTesting(HWND owner, UINT id) {
    auto* gtkTray = dynamic_cast<GtkTray*>(Backend().get());
    return gtkTray ? gtkTray->Native(owner, id) : nullptr;
}

// emplace keeps the first record for a key and fails on a second add; changes starts at 0.
bool FakeTray::Add(const NotifyIconData& data) {
    return m_icons.emplace(std::make_pair(data.hWnd, data.uID), Icon{data, 0}).second;
}

// Mirrors GtkTray: empty iconBytes keeps the current picture and iconId, and each successful call
// adds one to changes.
bool FakeTray::Modify(const NotifyIconData& data) {
    auto it = m_icons.find({data.hWnd, data.uID});
    if (it == m_icons.end()) return false;
    Icon& icon = it->second;
    icon.data.uCallbackMessage = data.uCallbackMessage;
    icon.data.tip = data.tip;
    if (!data.iconBytes.empty()) {
        icon.data.iconBytes = data.iconBytes;
        icon.data.iconId = data.iconId;
    }
    ++icon.changes;
    return true;
}

bool FakeTray::Delete(HWND owner, UINT id) { return m_icons.erase({owner, id}) > 0; }

const FakeTray::Icon* FakeTray::Find(HWND owner, UINT id) const {
    auto it = m_icons.find({owner, id});
    return it == m_icons.end() ? nullptr : &it->second;
}

// Fails when the icon is not in the tray or the post fails; wParam is the id and lParam the mouse
// message.
bool FakeTray::Click(HWND owner, UINT id, UINT mouseMessage) const {
    const Icon* icon = Find(owner, id);
    return icon && ::PostMessage(owner, icon->data.uCallbackMessage, id, static_cast<LPARAM>(mouseMessage));
}

}  // namespace platform::ui

// The backend's bool becomes 1 or 0; an unknown message returns 0 without touching the backend.
BOOL Shell_NotifyIcon(DWORD message, const platform::ui::NotifyIconData& data) {
    auto& backend = platform::ui::Backend();
    switch (message) {
        case platform::ui::NIM_ADD: return backend->Add(data);
        case platform::ui::NIM_MODIFY: return backend->Modify(data);
        case platform::ui::NIM_DELETE: return backend->Delete(data.hWnd, data.uID);
        default: return 0;
    }
}
