// Input: the toolkit's pointer and key events as window messages.
//
// Moving and sizing:
//   idle -> moving    [left press, WM_NCHITTEST answers HTCAPTION]
//   idle -> sizing    [left press, WM_NCHITTEST answers HTBOTTOMRIGHT]
//   moving/sizing -> idle  [left release, or the window is destroyed]
// Both follow the pointer in screen coordinates from where the press began,
// so moving the window under the pointer does not feed back into the drag.

#include "platform/ui/Input.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/Text.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/WindowRegistry.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace platform::ui::detail {
void NoteFocus(HWND hwnd, bool in);
}

namespace {

struct Drag {
  HWND hwnd = nullptr;      // the window being moved or sized
  LRESULT hit = HTNOWHERE;  // HTCAPTION or HTBOTTOMRIGHT
  int startX = 0;           // screen pixels of the press
  int startY = 0;
  RECT startRect;           // window rect at the press (parent coordinates)
};
Drag g_drag;

HWND g_capture = nullptr;   // SetCapture's window
HWND g_pointer = nullptr;   // the window the pointer is over
struct Tracking {
  HWND hwnd = nullptr;
  bool leave = false;
  bool hover = false;
  UINT hoverMs = 400;
  guint hoverSource = 0;
  int lastX = 0, lastY = 0;
};
Tracking g_track;

bool InputAllowed(HWND hwnd) {
  // A disabled window, or one inside a disabled window, takes no input.
  for (HWND h = hwnd; h != nullptr;) {
    if (!IsWindowEnabled(h)) return false;
    NativeWindow* nw = Native(h);
    if (nw == nullptr || !(nw->style & WS_CHILD)) break;
    h = nw->parent;
  }
  return true;
}

void StopHoverTimer() {
  if (g_track.hoverSource) {
    g_source_remove(g_track.hoverSource);
    g_track.hoverSource = 0;
  }
}

gboolean OnHoverTimeout(gpointer) {
  g_track.hoverSource = 0;
  const HWND hwnd = g_track.hwnd;
  if (hwnd && g_track.hover) {
    g_track.hover = false;
    ::SendMessage(hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(g_track.lastX, g_track.lastY));
  }
  return G_SOURCE_REMOVE;
}

void RestartHover() {
  StopHoverTimer();
  if (g_track.hover) g_track.hoverSource = g_timeout_add(g_track.hoverMs, OnHoverTimeout, nullptr);
}

UINT ButtonMessage(const MouseInput& in) {
  const int b = in.button;
  switch (in.kind) {
    case MouseInput::kPress: return b == 1 ? WM_LBUTTONDOWN : b == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    case MouseInput::kDoublePress: return b == 1 ? WM_LBUTTONDBLCLK : b == 3 ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
    case MouseInput::kRelease: return b == 1 ? WM_LBUTTONUP : b == 3 ? WM_RBUTTONUP : WM_MBUTTONUP;
    default: return WM_NULL;
  }
}

void FollowDrag(const MouseInput& in) {
  const int dx = in.xRoot - g_drag.startX, dy = in.yRoot - g_drag.startY;
  const RECT r = g_drag.startRect;
  if (g_drag.hit == HTCAPTION) {
    ::SetWindowPos(g_drag.hwnd, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else {
    ::SetWindowPos(g_drag.hwnd, nullptr, 0, 0, r.Width() + dx, r.Height() + dy, SWP_NOMOVE | SWP_NOZORDER);
  }
}

// Client coordinates of the event for another window (the capture window).
void Retarget(HWND from, HWND to, MouseInput& in) {
  POINT p{in.x, in.y};
  ::ClientToScreen(from, &p);
  ::ScreenToClient(to, &p);
  in.x = p.x;
  in.y = p.y;
}

void ApplyWindowCursor(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return;
  if (GdkWindow* w = gtk_layout_get_bin_window(GTK_LAYOUT(nw->area))) {
    gdk_window_set_cursor(w, static_cast<GdkCursor*>(nw->cursor));
  }
}

MouseInput FromButton(const GdkEventButton* e) {
  MouseInput in;
  in.kind = e->type == GDK_2BUTTON_PRESS  ? MouseInput::kDoublePress
            : e->type == GDK_BUTTON_PRESS ? MouseInput::kPress
                                          : MouseInput::kRelease;
  in.button = static_cast<int>(e->button);
  in.x = static_cast<int>(e->x);
  in.y = static_cast<int>(e->y);
  in.xRoot = static_cast<int>(e->x_root);
  in.yRoot = static_cast<int>(e->y_root);
  in.keys = MouseKeysFromState(e->state);
  // The state is from before the event: a press adds its button.
  const WPARAM bit = in.button == 1 ? MK_LBUTTON : in.button == 3 ? MK_RBUTTON : MK_MBUTTON;
  in.keys = in.kind == MouseInput::kRelease ? (in.keys & ~bit) : (in.keys | bit);
  return in;
}

// A press on a window that does not hold the keyboard activates its
// top-level window, as clicking a window does on a desktop (with no window
// manager nothing else would: Escape and typing would still go to the window
// that had them). A window waiting for a modal box hands it to the box.
void ActivateOnPress(HWND hwnd) {
  const HWND top = TopLevelOf(hwnd);
  NativeWindow* nw = Native(top);
  if (nw == nullptr || nw->top == nullptr || gtk_window_is_active(GTK_WINDOW(nw->top))) return;
  SetForegroundWindow(top);
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* e, gpointer) {
  if (e->type == GDK_3BUTTON_PRESS) return TRUE;
  const HWND hwnd = HwndOfWidget(widget);
  if (hwnd == nullptr) return FALSE;
  NoteButtonEvent(reinterpret_cast<const GdkEvent*>(e));
  if (e->type == GDK_BUTTON_PRESS) ActivateOnPress(hwnd);
  if (!IsWindow(hwnd)) return TRUE;
  DeliverMouseInput(hwnd, FromButton(e));
  return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* e, gpointer) {
  const HWND hwnd = HwndOfWidget(widget);
  if (hwnd == nullptr) return FALSE;
  MouseInput in;
  in.kind = MouseInput::kMove;
  in.x = static_cast<int>(e->x);
  in.y = static_cast<int>(e->y);
  in.xRoot = static_cast<int>(e->x_root);
  in.yRoot = static_cast<int>(e->y_root);
  in.keys = MouseKeysFromState(e->state);
  DeliverMouseInput(hwnd, in);
  return TRUE;
}

gboolean OnCrossing(GtkWidget* widget, GdkEventCrossing* e, gpointer) {
  if (e->type != GDK_LEAVE_NOTIFY || e->mode != GDK_CROSSING_NORMAL) return FALSE;
  const HWND hwnd = HwndOfWidget(widget);
  if (hwnd == nullptr) return FALSE;
  MouseInput in;
  in.kind = MouseInput::kLeave;
  DeliverMouseInput(hwnd, in);
  return FALSE;
}

gboolean OnScroll(GtkWidget* widget, GdkEventScroll* e, gpointer) {
  const HWND hwnd = HwndOfWidget(widget);
  if (hwnd == nullptr) return FALSE;
  MouseInput in;
  in.kind = MouseInput::kWheel;
  in.x = static_cast<int>(e->x);
  in.y = static_cast<int>(e->y);
  in.xRoot = static_cast<int>(e->x_root);
  in.yRoot = static_cast<int>(e->y_root);
  in.keys = MouseKeysFromState(e->state);
  switch (e->direction) {
    case GDK_SCROLL_UP: in.wheelDelta = WHEEL_DELTA; break;
    case GDK_SCROLL_DOWN: in.wheelDelta = -WHEEL_DELTA; break;
    case GDK_SCROLL_SMOOTH: in.wheelDelta = static_cast<int>(-e->delta_y * WHEEL_DELTA); break;
    default: return FALSE;
  }
  if (in.wheelDelta == 0) return TRUE;
  DeliverMouseInput(hwnd, in);
  return TRUE;
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* e, gpointer) {
  const HWND top = HwndOfWidget(widget);
  if (top == nullptr) return FALSE;
  KeyInput in;
  in.down = e->type == GDK_KEY_PRESS;
  in.vk = VirtualKeyFromKeyval(e->keyval);
  if (!(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) in.unicode = gdk_keyval_to_unicode(e->keyval);
  in.shift = (e->state & GDK_SHIFT_MASK) != 0;
  in.control = (e->state & GDK_CONTROL_MASK) != 0;
  return DeliverKeyInput(top, in) ? TRUE : FALSE;
}

gboolean OnFocusIn(GtkWidget* widget, GdkEvent*, gpointer) {
  if (HWND hwnd = HwndOfWidget(widget)) NoteFocus(hwnd, true);
  return FALSE;
}

}  // namespace

namespace platform::ui::detail {

void ConnectInput(NativeWindow& nw) {
  gtk_widget_add_events(nw.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                                     GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                     GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(nw.area, "button-press-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(nw.area, "button-release-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(nw.area, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
  g_signal_connect(nw.area, "leave-notify-event", G_CALLBACK(OnCrossing), nullptr);
  g_signal_connect(nw.area, "scroll-event", G_CALLBACK(OnScroll), nullptr);
  g_signal_connect(nw.area, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
  if (nw.top) {
    g_signal_connect(nw.top, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(nw.top, "key-release-event", G_CALLBACK(OnKey), nullptr);
  }
}

void ConnectHostedInput(NativeWindow& nw, GtkWidget* widget) {
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
  // A scrolled text box never holds the focus itself: the text inside does,
  // and only it hears of a click.
  if (GtkWidget* inner = FocusWidgetOf(nw); inner != nullptr && inner != widget)
    g_signal_connect(inner, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
  // A combo box with an entry never holds the focus itself: a click puts it
  // in the entry, and only the entry hears of it.
  if (GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
    g_signal_connect(gtk_bin_get_child(GTK_BIN(widget)), "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
}

void InputForget(HWND hwnd) {
  if (g_drag.hwnd == hwnd) g_drag = Drag{};
  if (g_capture == hwnd) g_capture = nullptr;
  if (g_pointer == hwnd) g_pointer = nullptr;
  if (g_track.hwnd == hwnd) {
    StopHoverTimer();
    g_track = Tracking{};
  }
}

HWND PointerWindow() { return g_pointer; }

void BeginCaptionDrag(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || g_drag.hwnd != nullptr) return;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  // The press that asked for the drag came through the queue: the button
  // may be up again already (a click), and then nothing moves.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return;
  POINT at{};
  if (!GetCursorPos(&at)) return;
  g_drag.hwnd = hwnd;
  g_drag.hit = HTCAPTION;
  g_drag.startX = at.x;
  g_drag.startY = at.y;
  g_drag.startRect = nw->rect;
}

void PointerTakenAway() {
  const HWND hwnd = g_track.hwnd;
  if (hwnd == nullptr || !g_track.leave) return;
  g_track.leave = false;
  g_track.hover = false;
  StopHoverTimer();
  ::SendMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

}  // namespace platform::ui::detail

namespace platform::ui {

void DeliverMouseInput(HWND hwnd, const MouseInput& event) {
  MouseInput in = event;
  if (in.kind == MouseInput::kLeave) {
    if (g_track.hwnd == hwnd && g_track.leave) {
      g_track.leave = false;
      StopHoverTimer();
      ::SendMessage(hwnd, WM_MOUSELEAVE, 0, 0);
    }
    return;
  }
  if (g_drag.hwnd != nullptr) {
    if (in.kind == MouseInput::kMove) {
      FollowDrag(in);
    } else if (in.kind == MouseInput::kRelease && in.button == 1) {
      FollowDrag(in);
      const HWND moved = g_drag.hwnd;
      g_drag = Drag{};
      ::SendMessage(moved, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(in.xRoot, in.yRoot));
    }
    return;
  }
  if (!InputAllowed(hwnd)) return;

  HWND target = hwnd;
  if (g_capture != nullptr && g_capture != hwnd && IsWindow(g_capture)) {
    Retarget(hwnd, g_capture, in);
    target = g_capture;
  }
  g_pointer = target;

  switch (in.kind) {
    case MouseInput::kMove: {
      if (g_track.hwnd == target && g_track.hover && (in.x != g_track.lastX || in.y != g_track.lastY)) RestartHover();
      g_track.lastX = in.x;
      g_track.lastY = in.y;
      const LRESULT hit = ::SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(in.xRoot, in.yRoot));
      if (!::SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE))) {
        ApplyWindowCursor(target);
      }
      ::SendMessage(target, WM_MOUSEMOVE, in.keys, MAKELPARAM(in.x, in.y));
      return;
    }
    case MouseInput::kWheel:
      ::SendMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<std::uint16_t>(in.keys), static_cast<std::uint16_t>(in.wheelDelta)),
                    MAKELPARAM(in.xRoot, in.yRoot));
      return;
    case MouseInput::kPress:
      if (in.button == 1 && target == hwnd) {
        const LRESULT hit = ::SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(in.xRoot, in.yRoot));
        if (hit == HTCAPTION || hit == HTBOTTOMRIGHT) {
          NativeWindow* nw = Native(target);
          if (nw == nullptr) return;
          g_drag.hwnd = target;
          g_drag.hit = hit;
          g_drag.startX = in.xRoot;
          g_drag.startY = in.yRoot;
          g_drag.startRect = nw->rect;
          ::SendMessage(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(in.xRoot, in.yRoot));
          return;
        }
      }
      [[fallthrough]];
    case MouseInput::kDoublePress:
    case MouseInput::kRelease:
      ::SendMessage(target, ButtonMessage(in), in.keys, MAKELPARAM(in.x, in.y));
      return;
    default:
      return;
  }
}

bool DeliverKeyInput(HWND topLevel, const KeyInput& in) {
  if (!InputAllowed(topLevel)) return true;
  HWND focus = ::GetFocus();
  if (focus == nullptr || TopLevelOf(focus) != topLevel) focus = topLevel;
  if (!in.down) {
    if (in.vk) ::SendMessage(focus, WM_KEYUP, in.vk, 1);
    return false;
  }
  if (in.vk) ::SendMessage(focus, WM_KEYDOWN, in.vk, 1);
  if (!IsWindow(focus)) return true;
  NativeWindow* nw = Native(focus);
  const bool multiline = nw != nullptr && nw->hosted != nullptr && (nw->style & ES_MULTILINE) &&
                         (nw->style & ES_WANTRETURN);
  // Tab moves between the tab stops of a form in reading order: its text
  // fields (a multi-line one too; Ctrl+Tab types a tab there) and the
  // controls of our own marked WS_TABSTOP.
  if (in.vk == VK_TAB && !in.control && nw != nullptr && (nw->hosted != nullptr || IsTabStop(*nw))) {
    if (HWND next = NextTabStop(focus, in.shift)) {
      ::SetFocus(next);
      if (NativeWindow* to = Native(next); to != nullptr && to->hosted != nullptr) {
        GtkWidget* w = TypingWidgetOf(*to);
        if (GTK_IS_ENTRY(w) && !gtk_entry_get_visibility(GTK_ENTRY(w))) {
          // A password field keeps what it holds (a remembered password):
          // the caret goes to its end, so the next key adds to it rather
          // than replacing it unseen.
          gtk_editable_select_region(GTK_EDITABLE(w), -1, -1);
          gtk_editable_set_position(GTK_EDITABLE(w), -1);
        } else if (GTK_IS_ENTRY(w)) {
          // A dialog's Tab selects the whole text of the field it moves to.
          gtk_editable_select_region(GTK_EDITABLE(w), 0, -1);
        }
      }
      return true;
    }
  }
  // Enter and Space on a focused button of our own (one Tab reaches, which
  // answers WM_GETDLGCODE with DLGC_BUTTON) press it, as in a dialog; Enter
  // elsewhere is the window's default action.
  if ((in.vk == VK_RETURN || in.vk == VK_SPACE) && nw != nullptr && nw->hosted == nullptr && focus != topLevel &&
      (::SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
    ::SendMessage(focus, BM_CLICK, 0, 0);
    return true;
  }
  if (in.vk == VK_ESCAPE || (in.vk == VK_RETURN && !multiline)) {
    ::SendMessage(topLevel, WM_COMMAND, MAKEWPARAM(in.vk == VK_RETURN ? IDOK : IDCANCEL, 0), 0);
    return true;
  }
  if (in.unicode >= 0x20 || in.vk == VK_BACK || in.vk == VK_RETURN || in.vk == VK_TAB) {
    // WM_CHAR carries the typed character in the program's code page, one
    // message per byte as a multibyte window receives it.
    std::string gbk;
    if (in.unicode >= 0x20) {
      char utf8[8] = {};
      g_unichar_to_utf8(in.unicode, utf8);
      gbk = platform::Utf8ToGbk(utf8);
    } else {
      gbk = std::string(1, static_cast<char>(in.vk));
    }
    for (unsigned char c : gbk) ::SendMessage(focus, WM_CHAR, c, 1);
  }
  // Keys for native edits go on to the toolkit, which edits the text.
  return nw == nullptr || nw->hosted == nullptr ? true : false;
}

UINT VirtualKeyFromKeyval(unsigned keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return VK_F1 + (keyval - GDK_KEY_F1);
  switch (keyval) {
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: return VK_NEXT;
    case GDK_KEY_End: return VK_END;
    case GDK_KEY_Home: return VK_HOME;
    case GDK_KEY_Left: return VK_LEFT;
    case GDK_KEY_Up: return VK_UP;
    case GDK_KEY_Right: return VK_RIGHT;
    case GDK_KEY_Down: return VK_DOWN;
    case GDK_KEY_Insert: return VK_INSERT;
    case GDK_KEY_Delete: return VK_DELETE;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return VK_MENU;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal: return VK_DECIMAL;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_numbersign: return '3';  // '#' is Shift+3 on the keyboards the program knew
    case GDK_KEY_asterisk: return '8';
    default: return 0;
  }
}

WPARAM MouseKeysFromState(unsigned state) {
  WPARAM keys = 0;
  if (state & GDK_BUTTON1_MASK) keys |= MK_LBUTTON;
  if (state & GDK_BUTTON3_MASK) keys |= MK_RBUTTON;
  if (state & GDK_BUTTON2_MASK) keys |= MK_MBUTTON;
  if (state & GDK_SHIFT_MASK) keys |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) keys |= MK_CONTROL;
  return keys;
}

bool IsMovingOrSizing() { return g_drag.hwnd != nullptr; }

}  // namespace platform::ui

// ---- Capture and tracking --------------------------------------------------

HWND SetCapture(HWND hwnd) {
  const HWND previous = g_capture;
  if (previous == hwnd) return previous;
  g_capture = hwnd;
  if (previous && IsWindow(previous)) ::SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  const HWND previous = g_capture;
  g_capture = nullptr;
  if (previous && IsWindow(previous)) ::SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() { return g_capture; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (tme == nullptr || Native(tme->hwndTrack) == nullptr) return 0;
  if (tme->dwFlags & TME_CANCEL) {
    if (g_track.hwnd == tme->hwndTrack) {
      if (tme->dwFlags & TME_LEAVE) g_track.leave = false;
      if (tme->dwFlags & TME_HOVER) {
        g_track.hover = false;
        StopHoverTimer();
      }
    }
    return 1;
  }
  if (g_track.hwnd != tme->hwndTrack) {
    StopHoverTimer();
    g_track = Tracking{};
    g_track.hwnd = tme->hwndTrack;
  }
  if (tme->dwFlags & TME_LEAVE) g_track.leave = true;
  if (tme->dwFlags & TME_HOVER) {
    g_track.hover = true;
    g_track.hoverMs = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
    RestartHover();
  }
  return 1;
}

BOOL GetCursorPos(POINT* pt) {
  if (pt == nullptr) return 0;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 0;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gdk_device_get_position(pointer, nullptr, &pt->x, &pt->y);
  return 1;
}
