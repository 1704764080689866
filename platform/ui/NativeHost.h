// Native child widgets of windows. Stands in for the child-window part of
// CreateWindow (WS_CHILD inside a parent) for the controls that are real GTK
// widgets: the web view and the picture control's drawing area.
//
// A real window (NativeWindow) offers its GtkLayout; another native surface
// registers the GtkFixed that holds its children. A child control places its
// widget there at its rectangle. A
// window without a container (tests without a display) simply gets no
// native child: its logic runs all the same. UI thread only.
#pragma once

#include "platform/ui/DCTypes.h"
#include "platform/ui/WinTypes.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::ui {

// Registers (or, with nullptr, forgets) the GtkFixed holding hwnd's children.
// The entry is dropped when the container is destroyed.
void SetNativeContainer(HWND hwnd, GtkWidget* fixed);
// The registered container, else the window's layout, or nullptr.
GtkWidget* GetNativeContainer(HWND hwnd);
// Puts child into the parent's container at rc (position and size request);
// false when the parent has no container.
bool PlaceNativeChild(HWND parent, GtkWidget* child, const RECT& rc);

}  // namespace platform::ui
