// Start-up of the toolkit. Stands in for the window system being there: the
// X11 display, the program's font aliases and the look of the native
// controls the windows host.
#pragma once

namespace platform::ui {

// Chooses X11 (windows are placed at fixed positions, which Wayland
// forbids), points fontconfig at the program's font aliases, starts GTK and
// installs the style of hosted native controls (no padding, square borders,
// so an edit fits the rectangle the skin gives it). Call once on the UI
// thread, before UiThreadStart. Returns 0, or -1 when no display can be
// opened. Later calls return the first call's result.
int GtkInit();

// True once GtkInit has succeeded.
bool GtkReady();

}  // namespace platform::ui
