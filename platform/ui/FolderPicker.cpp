#include "platform/ui/FolderPicker.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/Text.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/WindowRegistry.h"

namespace platform::ui {
namespace {

FolderPickerShownHook& ShownHook() {
    static FolderPickerShownHook hook;  // UI thread only
    return hook;
}

constexpr int kPickerWidth = 600, kPickerHeight = 420;  // pixels

// Where the picker belongs at its size now: centred over its parent, inside
// the work area, buttons and all. Its drawn size (with its own frame) is
// known only after it mapped, and the chooser changes it more than once as
// it fills itself: each change places it again. A timer would race those
// changes, and on a busy machine lose (the picker stayed where its passing
// full-screen size had pushed it, off its parent).
void PlaceOverParent(GtkWidget* widget) {
    GtkWindow* dialog = GTK_WINDOW(widget);
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (parent == nullptr || window == nullptr || !gtk_widget_get_mapped(widget)) return;
    int px = 0, py = 0, pw = 0, ph = 0;
    gtk_window_get_position(parent, &px, &py);
    gtk_window_get_size(parent, &pw, &ph);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    GdkRectangle area = frame;
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), window))
        gdk_monitor_get_workarea(monitor, &area);
    const int fx = std::clamp(px + (pw - frame.width) / 2, area.x, std::max(area.x, area.x + area.width - frame.width));
    const int fy =
        std::clamp(py + (ph - frame.height) / 2, area.y, std::max(area.y, area.y + area.height - frame.height));
    if (fx == frame.x && fy == frame.y) return;
    int x = 0, y = 0;
    gtk_window_get_position(dialog, &x, &y);
    gtk_window_move(dialog, x + fx - frame.x, y + fy - frame.y);
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer) {
    PlaceOverParent(widget);
    return FALSE;
}

void CentreOverParent(GtkWidget* widget, gpointer) {
    GtkWindow* dialog = GTK_WINDOW(widget);
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    if (parent == nullptr) return;
    int px = 0, py = 0, pw = 0, ph = 0;
    gtk_window_get_position(parent, &px, &py);
    gtk_window_get_size(parent, &pw, &ph);
    GtkRequisition least{};
    gtk_widget_get_preferred_size(widget, &least, nullptr);
    const int w = std::max(kPickerWidth, least.width), h = std::max(kPickerHeight, least.height);
    GdkRectangle area{0, 0, w, h};
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget),
                                                                gtk_widget_get_window(widget)))
        gdk_monitor_get_workarea(monitor, &area);
    const int x = std::clamp(px + (pw - w) / 2, area.x, std::max(area.x, area.x + area.width - w));
    const int y = std::clamp(py + (ph - h) / 2, area.y, std::max(area.y, area.y + area.height - h));
    gtk_window_resize(dialog, w, h);
    gtk_window_move(dialog, x, y);
    // With no window manager only the program gives it the keyboard, and
    // only once it is mapped.
    gtk_window_present(dialog);
    // From here on every change of its size or place is checked.
    g_signal_connect(widget, "configure-event", G_CALLBACK(OnConfigure), nullptr);
    PlaceOverParent(widget);
}

}  // namespace

std::string BrowseForFolder(uintptr_t owner, const std::string& title, const std::string& start) {
    const HWND ownerWnd = reinterpret_cast<HWND>(owner);
    // Over the owner's window: with no window manager a picker without a
    // parent would open at the screen's corner.
    GtkWindow* parent = nullptr;
    if (GtkWidget* layout = ownerWnd && IsWindow(ownerWnd) ? NativeLayoutOf(ownerWnd) : nullptr) {
        if (GtkWidget* top = gtk_widget_get_toplevel(layout); GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(platform::GbkToUtf8(title).c_str(), parent,
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, reinterpret_cast<const char*>(u8"取消"),
                                                    GTK_RESPONSE_CANCEL, reinterpret_cast<const char*>(u8"确定"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Centred over the owner, at a size that keeps it there: the chooser
    // sizes itself to most of the screen as it maps, and the screen's edges
    // would then push it off-centre.
    if (parent != nullptr) g_signal_connect_after(dialog, "map", G_CALLBACK(CentreOverParent), nullptr);
    // It opens in the folder in use, so that 确定 keeps it as it is.
    if (!start.empty()) {
        const std::string utf8 = platform::GbkToUtf8(start);
        if (g_file_test(utf8.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), utf8.c_str());
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // The owner takes no input while the picker is open, as on Windows.
    const bool disabled = ownerWnd && IsWindow(ownerWnd) && IsWindowEnabled(ownerWnd);
    if (disabled) EnableWindow(ownerWnd, 0);
    if (ShownHook()) ShownHook()(dialog);
    std::string chosen;
    // The window that has the keyboard gets it back when the picker closes:
    // with no window manager the X server would leave it on the root window.
    const HWND hadKeyboard = detail::KeyboardWindow();
    if (ownerWnd && IsWindow(ownerWnd)) detail::PushForeignModal(dialog, ownerWnd);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    detail::PopForeignModal(dialog);
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = platform::Utf8ToGbk(path);
            g_free(path);
        }
    }
    gtk_widget_destroy(dialog);
    if (disabled && IsWindow(ownerWnd)) EnableWindow(ownerWnd, 1);
    if (hadKeyboard != nullptr && IsWindow(hadKeyboard)) SetForegroundWindow(hadKeyboard);
    else if (ownerWnd && IsWindow(ownerWnd)) SetForegroundWindow(ownerWnd);
    return chosen;
}

void SetFolderPickerShownHookForTesting(FolderPickerShownHook hook) { ShownHook() = std::move(hook); }

}  // namespace platform::ui
