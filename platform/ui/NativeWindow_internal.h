// The native part of a window: its GTK widgets and the geometry, text and
// shape kept for it. Shared by NativeWindow.cpp (windows), Input.cpp (events)
// and the native controls. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/CWnd.h"
#include "platform/ui/Region.h"
#include "platform/ui/WinStyles.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;
typedef struct _cairo cairo_t;

namespace platform::ui::detail {

struct NativeWindow {
  HWND hwnd = nullptr;
  DWORD style = 0;               // WS_*
  DWORD exStyle = 0;             // WS_EX_*
  UINT id = 0;                   // control id
  HWND parent = nullptr;         // parent (WS_CHILD) or owner
  GtkWidget* top = nullptr;      // the GtkWindow of a top-level window
  GtkWidget* area = nullptr;     // the GtkLayout: paints, takes input, holds children
  GtkWidget* hosted = nullptr;   // a native widget filling the area, or nullptr
  RECT rect;                     // pixels: parent client coordinates (child), screen (top-level)
  RECT restore;                  // rect before maximising
  bool visible = false;          // own visibility flag
  bool minimized = false;
  bool maximized = false;
  bool modal = false;            // in a modal loop: its owner waits for it
  HWND keyboardFrom = nullptr;   // top-level: the window that held the keyboard when this one took it
  std::string text;              // window text, GBK
  std::optional<Region> region;  // shape in window coordinates
  void* cursor = nullptr;        // the window's own cursor (a GdkCursor*), nullptr: arrow
  // Set by controls that keep their text in the hosted widget.
  std::function<std::string()> getText;
  std::function<void(std::string_view)> setText;
};

void NativeAttach(HWND hwnd, DWORD exStyle, DWORD style, const RECT& rc, HWND parent, UINT id,
                  std::string_view text);
void NativeDetach(HWND hwnd);
NativeWindow* Native(HWND hwnd);
HWND HwndOfWidget(GtkWidget* widget);
// The top-level window that a window lies in (itself when top-level).
HWND TopLevelOf(HWND hwnd);
// Default handling of the messages that native windows answer. False when
// the message is not one of them.
bool NativeDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The widget that holds the keyboard for a hosted control: the text inside
// a scrolled text box, else the hosted widget itself.
GtkWidget* FocusWidgetOf(const NativeWindow& nw);
// The widget that takes typing for a hosted window: a combo box's entry,
// else what FocusWidgetOf gives.
GtkWidget* TypingWidgetOf(const NativeWindow& nw);
// A field the user types into: a visible, enabled, editable edit (single or
// multi-line) or a combo box with an entry.
bool IsTextField(const NativeWindow& nw);
// A control Tab stops at: a text field, or a control of our own (a skinned
// button) with WS_TABSTOP, visible and enabled.
bool IsTabStop(const NativeWindow& nw);
// The next (or previous) tab stop among a window's siblings in reading
// order (TabOrder.h), wrapping round. Null when there is no other.
HWND NextTabStop(HWND from, bool backwards);

// Every top-level window, in no particular order.
std::vector<HWND> TopLevelWindows();
// Raises a top-level window, then what must stay above it: its owned
// windows (a modal one last) and an open menu.
void RaiseTopLevel(NativeWindow& nw);
// A toolkit dialog run modally for the owner's top-level window stays above
// it, and takes the keyboard when the owner is brought forward, until popped.
void PushForeignModal(GtkWidget* window, HWND owner);
void PopForeignModal(GtkWidget* window);
// The top-level window that holds the keyboard, or was last handed it by the
// program and has not yet heard so from the X server; null when none of ours.
HWND KeyboardWindow();
// PopupMenu.cpp: raises the menus that are open, so that no window raised
// while a menu is open covers it.
void RaiseOpenMenus();
// Input.cpp and TrayIcon.cpp: a mouse button's press or release, kept for a
// menu that a posted message opens right after it (PopupMenu.cpp).
void NoteButtonEvent(const GdkEvent* event);

// Input.cpp
void ConnectInput(NativeWindow& nw);
void ConnectHostedInput(NativeWindow& nw, GtkWidget* widget);
void InputForget(HWND hwnd);
// WM_NCLBUTTONDOWN's default for HTCAPTION: a window told that its caption
// was pressed (a page posts it for a press on its face) follows the pointer
// from where it is now while the left button stays down, as the caption
// drag does. Nothing when the button is up already or a drag runs.
void BeginCaptionDrag(HWND hwnd);
// A pop-up menu takes the pointer: the window tracking it hears WM_MOUSELEAVE
// at once, as when the pointer leaves it, so that no hover look stays on it
// while the menu is open and after it closes with the pointer elsewhere.
void PointerTakenAway();
// The hwnd that last took a mouse message (for SetCursor).
HWND PointerWindow();

}  // namespace platform::ui::detail
