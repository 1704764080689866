// Native windows. Stands in for the Win32 window manager over GTK 3 under
// X11: top-level windows without decoration, child windows that paint
// themselves, show/hide, move/size, z-order and topmost, window texts (GBK),
// invalidation and painting, window regions, focus, capture and mouse
// tracking, and hosting of a native GtkWidget inside a window.
//
// A window is a CWnd made with CWnd::CreateEx. It gets a GtkLayout (its own X
// window) that paints through WM_PAINT and turns the pointer and keys into
// the Windows mouse and key messages (Input.cpp); a window without WS_CHILD
// also gets an undecorated GtkWindow placed at a fixed screen position. Child
// windows lie in their parent's layout at parent client coordinates.
//
// Geometry is kept here, not asked of the X server: MoveWindow takes effect
// at once for GetWindowRect and sends WM_WINDOWPOSCHANGING, WM_MOVE and
// WM_SIZE synchronously, as Windows does. All of it runs on the UI thread;
// GtkInit must have run first (GtkHost.h).
//
// Stacking follows Windows with or without a window manager: a pop-up's
// owned windows stay above it (a window in a modal loop above the others),
// a menu that is open stays above every window, and raising or activating a
// window that waits for a modal box hands the keyboard to the box. A press
// on a window activates its top-level window. A top-level window is painted
// before it is mapped, so that it never shows unpainted.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/CWnd.h"
#include "platform/ui/DC.h"
#include "platform/ui/DCTypes.h"
#include "platform/ui/Region.h"
#include "platform/ui/WinStyles.h"

typedef struct _GtkWidget GtkWidget;

// ---- Visibility, position and size ---------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd);  // non-zero when it was visible before
BOOL IsWindowVisible(HWND hwnd);      // visible itself and every parent
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint = 1);
// after: HWND_TOP, HWND_TOPMOST, HWND_NOTOPMOST or nullptr; flags SWP_*.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rc);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rc);  // (0, 0, width, height)
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a pop-up
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
long GetWindowLong(HWND hwnd, int index);  // GWL_STYLE, GWL_EXSTYLE, GWL_ID
BOOL SetForegroundWindow(HWND hwnd);
// The program's top-level window that holds the keyboard focus, or nullptr
// when the keyboard is with another program (or nobody).
HWND GetForegroundWindow();
// The top-level window whose text is the caption (GBK), or nullptr. The class
// name is not kept and is ignored. Used to find a running main window.
HWND FindWindow(const char* className, std::string_view captionGbk);
BOOL BringWindowToTop(HWND hwnd);

// ---- Text -----------------------------------------------------------------

// Window texts are GBK. The caption of a top-level window is its title; a
// control that hosts a native widget gives and takes the widget's text.
BOOL SetWindowText(HWND hwnd, std::string_view gbk);
std::string GetWindowText(HWND hwnd);
// Copies at most size - 1 bytes and a terminator; returns the bytes copied.
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);

// ---- Painting -------------------------------------------------------------

// rc null: the whole client area. erase: WM_ERASEBKGND before WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase = 1);
// Paints what is invalid now, without waiting for the main loop.
BOOL UpdateWindow(HWND hwnd);
// The window region; pixels outside are not drawn and take no input. A null
// region removes the shape. The window keeps a copy.
int SetWindowRgn(HWND hwnd, const platform::Region* region, BOOL redraw = 1);
// The current shape; false when the window has none.
bool GetWindowRgn(HWND hwnd, platform::Region* out);

// ---- Focus, capture, mouse tracking --------------------------------------

HWND SetFocus(HWND hwnd);  // returns the window that had the focus
HWND GetFocus();
HWND SetCapture(HWND hwnd);  // returns the previous capture window
BOOL ReleaseCapture();       // sends WM_CAPTURECHANGED to the window losing it
HWND GetCapture();
// TME_LEAVE: WM_MOUSELEAVE once when the pointer leaves the window (also
// into a child); TME_HOVER: WM_MOUSEHOVER once after the pointer rested.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
BOOL GetCursorPos(POINT* pt);  // screen coordinates

// ---- Native widgets inside windows ---------------------------------------

// The layout of a window: the GtkLayout that its children (and a hosted
// widget) live in. nullptr for a window without a native part.
GtkWidget* NativeLayoutOf(HWND hwnd);
// A control made of a native widget is a child window that hosts it:
//
//   BOOL CWebView::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
//     if (!CreateEx(0, style, rc, parent, id)) return 0;
//     return HostNativeWidget(m_hWnd, webkit_web_view_new());
//   }
//
// Puts a native widget into the window, filling its client area and resized
// with it; the window takes ownership (it is destroyed with the window). Its
// focus is reported as the window's WM_SETFOCUS/WM_KILLFOCUS. A window hosts
// one widget; hosting another replaces it.
BOOL HostNativeWidget(HWND hwnd, GtkWidget* widget);
GtkWidget* HostedWidgetOf(HWND hwnd);

// The first text field (a visible, enabled, editable edit or combo box with
// an entry) inside a window, in the order the fields were made; null when
// it has none. IsTextFieldIn: the field is such a field inside the window.
HWND FirstTextFieldIn(HWND window);
BOOL IsTextFieldIn(HWND field, HWND window);

// Renders the window, its children and hosted widgets into a bitmap of the
// window's size (the region's outside stays transparent). For tests and
// screenshots; the window need not be mapped.
bool RenderWindow(HWND hwnd, platform::Bitmap& out);

namespace platform::ui {

// A paint device context for the window: inside its WM_PAINT (or while the
// toolkit draws it) the window's Cairo context clipped to the invalid area;
// elsewhere a scratch surface whose drawing is lost. Stands in for CPaintDC.
class PaintDC : public platform::DC {
 public:
  explicit PaintDC(HWND hwnd);
  explicit PaintDC(CWnd* wnd) : PaintDC(wnd->m_hWnd) {}
  ~PaintDC();
  // True when drawing reaches the window.
  bool Live() const { return m_live; }

 private:
  bool m_live = false;
};

}  // namespace platform::ui

using CPaintDC = platform::ui::PaintDC;
