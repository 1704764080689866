// Shared pieces of the native controls: colours and fonts on GTK widgets,
// and notifications to the parent window.
#pragma once

#include <memory>

#include "platform/ui/DCTypes.h"
#include "platform/ui/WinTypes.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {
class Font;
}

namespace platform::ui::detail {

// Background and text colour of a native control (0x00BBGGRR; -1 keeps the theme's).
void SetWidgetColors(GtkWidget* widget, int bg, int fg);
void SetWidgetFont(GtkWidget* widget, const platform::Font* font);
// WM_COMMAND (id, code) from the control to its parent, as a control notifies.
void NotifyParent(HWND control, UINT code);

}  // namespace platform::ui::detail
