#include "platform/ui/FolderPicker.h"

#include <gtk/gtk.h>

#include "platform/Text.h"
#include "platform/ui/WindowRegistry.h"

namespace platform::ui {
namespace {

FolderPickerShownHook& ShownHook() {
    static FolderPickerShownHook hook;  // UI thread only
    return hook;
}

}  // namespace

std::string BrowseForFolder(uintptr_t owner, const std::string& title) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(platform::GbkToUtf8(title).c_str(), nullptr,
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, reinterpret_cast<const char*>(u8"取消"),
                                                    GTK_RESPONSE_CANCEL, reinterpret_cast<const char*>(u8"确定"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The owner takes no input while the picker is open, as on Windows.
    const HWND ownerWnd = reinterpret_cast<HWND>(owner);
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
