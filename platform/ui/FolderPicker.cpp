#include "platform/ui/FolderPicker.h"

#include <gtk/gtk.h>

#include "platform/Text.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WindowRegistry.h"

namespace platform::ui {
namespace {

FolderPickerShownHook& ShownHook() {
    static FolderPickerShownHook hook;  // UI thread only
    return hook;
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
    if (parent != nullptr) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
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
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = platform::Utf8ToGbk(path);
            g_free(path);
        }
    }
    gtk_widget_destroy(dialog);
    if (disabled && IsWindow(ownerWnd)) EnableWindow(ownerWnd, 1);
    return chosen;
}

void SetFolderPickerShownHookForTesting(FolderPickerShownHook hook) { ShownHook() = std::move(hook); }

}  // namespace platform::ui
