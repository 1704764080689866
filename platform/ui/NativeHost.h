// Native child widgets of windows. Stands in for the child-window part of
// CreateWindow (WS_CHILD inside a parent) for the controls that are real GTK
// widgets: the web view and the picture control's drawing area.
//
// A window that has a native surface registers the GtkFixed that holds its
// children; a child control places its widget there at its rectangle. A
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
// The container, or nullptr.
GtkWidget* GetNativeContainer(HWND hwnd);
// Puts child into the parent's container at rc (position and size request);
// false when the parent has no container.
bool PlaceNativeChild(HWND parent, GtkWidget* child, const RECT& rc);

}  // namespace platform::ui
