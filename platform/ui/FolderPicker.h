// The folder picker. Stands in for SHBrowseForFolder with
// SHGetPathFromIDList over GtkFileChooserDialog in folder mode.
//
// Its signature is the one app/zqutil.h takes as its BrowseFolderHook, so the
// program installs it with SetBrowseFolderHook(&platform::ui::BrowseForFolder).
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::ui {

// Shows a modal folder picker with the title (GBK) centred over the owner
// window's top-level window (a window id, or 0), open at the start folder
// (GBK; empty or missing: the picker's own choice). Returns the chosen
// folder (GBK, '/' separated), or the empty text when the user cancels.
std::string BrowseForFolder(uintptr_t owner, const std::string& title, const std::string& start = {});

// Called with the GtkFileChooserDialog once it is built, before it runs
// (tests under Xvfb answer it through this). Null: nothing.
using FolderPickerShownHook = std::function<void(void* gtkDialog)>;
void SetFolderPickerShownHookForTesting(FolderPickerShownHook hook);

}  // namespace platform::ui
