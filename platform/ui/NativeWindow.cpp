// Native windows over GTK 3: creation and destruction, geometry, texts,
// painting and shapes. Input is in Input.cpp.
//
// Every window is a GtkLayout (it has its own GdkWindow, so it clips its
// children and takes events); top-level windows put theirs into an
// undecorated GtkWindow. Geometry lives in NativeWindow::rect and GTK is told
// to follow it, so the window messages about position and size are sent
// synchronously, in the order Windows sends them.

#include "platform/ui/NativeWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/GtkHost.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/TabOrder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiState_internal.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"

using namespace platform::ui;
using namespace platform::ui::detail;

namespace {

constexpr const char* kHwndKey = "tarvo-hwnd";

std::unordered_map<HWND, std::unique_ptr<NativeWindow>>& Windows() {
  static std::unordered_map<HWND, std::unique_ptr<NativeWindow>> windows;
  return windows;
}

// The Cairo contexts of the paints in progress, innermost last.
struct PaintFrame {
  HWND hwnd;
  cairo_t* cr;
};
std::vector<PaintFrame>& PaintStack() {
  static std::vector<PaintFrame> stack;
  return stack;
}

HWND g_focus = nullptr;  // the window that has the keyboard focus

GtkWidget* Outer(const NativeWindow& nw) { return nw.top ? nw.top : nw.area; }

// GTK refuses zero sizes; Windows allows them.
int GtkSize(int v) { return std::max(1, v); }

void ApplyShape(NativeWindow& nw) {
  GtkWidget* outer = Outer(nw);
  if (!gtk_widget_get_realized(outer)) return;
  GdkWindow* win = gtk_widget_get_window(outer);
  cairo_region_t* shape = nw.region ? nw.region->Native() : nullptr;
  gdk_window_shape_combine_region(win, shape, 0, 0);
  gdk_window_input_shape_combine_region(win, shape, 0, 0);
}

void OnRealize(GtkWidget* widget, gpointer) {
  if (NativeWindow* nw = Native(HwndOfWidget(widget))) ApplyShape(*nw);
}

// A window's own painting into cr, inside its shape: WM_ERASEBKGND, then
// WM_PAINT, with cr as the paint context. The clip stays on cr.
void PaintOwn(HWND hwnd, const NativeWindow& nw, cairo_t* cr) {
  if (nw.region) {
    gdk_cairo_region(cr, nw.region->Native());
    cairo_clip(cr);
  }
  PaintStack().push_back({hwnd, cr});
  ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(cr), 0);
  ::SendMessage(hwnd, WM_PAINT, 0, 0);
  PaintStack().pop_back();
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  const HWND hwnd = HwndOfWidget(widget);
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return FALSE;
  if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) return FALSE;
  cairo_save(cr);
  PaintOwn(hwnd, *nw, cr);
  cairo_restore(cr);
  return FALSE;  // the layout draws the children next
}

gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer) {
  // The window manager's close button: the window decides, as with WM_CLOSE.
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (child != nullptr) ::PostMessage(HwndOfWidget(child), WM_CLOSE, 0, 0);
  return TRUE;
}

void ApplyGeometry(NativeWindow& nw) {
  const int w = nw.rect.Width(), h = nw.rect.Height();
  gtk_widget_set_size_request(nw.area, GtkSize(w), GtkSize(h));
  if (nw.hosted) gtk_widget_set_size_request(nw.hosted, GtkSize(w), GtkSize(h));
  if (nw.top) {
    gtk_window_move(GTK_WINDOW(nw.top), nw.rect.left, nw.rect.top);
    gtk_window_resize(GTK_WINDOW(nw.top), GtkSize(w), GtkSize(h));
  } else if (NativeWindow* p = Native(nw.parent)) {
    gtk_layout_move(GTK_LAYOUT(p->area), nw.area, nw.rect.left, nw.rect.top);
  }
}

std::string Utf8(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

// Paints a window and its visible child windows into cr, as their own
// painting would (native widgets hosted in them excepted).
void PaintTree(HWND hwnd, cairo_t* cr, int depth) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || depth > 16) return;
  cairo_save(cr);
  PaintOwn(hwnd, *nw, cr);
  std::vector<HWND> children;
  for (const auto& [h, child] : Windows()) {
    if (child->parent == hwnd && (child->style & WS_CHILD) && child->visible) children.push_back(h);
  }
  std::sort(children.begin(), children.end());
  for (HWND h : children) {
    NativeWindow* child = Native(h);
    if (child == nullptr) continue;
    cairo_save(cr);
    cairo_translate(cr, child->rect.left, child->rect.top);
    cairo_rectangle(cr, 0, 0, child->rect.Width(), child->rect.Height());
    cairo_clip(cr);
    PaintTree(h, cr, depth + 1);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

// A top-level window about to be mapped gets its own picture as the X
// window's background, so that the X server shows it at once: otherwise the
// window shows black (the toolkit's background for its windows) until the
// toolkit's first draw, which comes a frame later.
void PaintBeforeMap(NativeWindow& nw) {
  const int w = nw.rect.Width(), h = nw.rect.Height();
  if (nw.top == nullptr || w <= 0 || h <= 0) return;
  // A shaped window (cut corners) keeps no background: the X server would
  // draw it in the corners that the shape leaves to what lies below.
  if (nw.region) {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(nw.region->Native(), &extents);
    const bool whole = cairo_region_num_rectangles(nw.region->Native()) == 1 && extents.x <= 0 && extents.y <= 0 &&
                       extents.width >= w && extents.height >= h;
    if (!whole) return;
  }
  gtk_widget_realize(nw.top);
  GdkWindow* win = gtk_widget_get_window(nw.top);
  if (win == nullptr) return;
  cairo_surface_t* surface = gdk_window_create_similar_surface(win, CAIRO_CONTENT_COLOR, w, h);
  cairo_t* cr = cairo_create(surface);
  // Where the window paints nothing, the dialog face colour.
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_paint(cr);
  PaintTree(nw.hwnd, cr, 0);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(win, pattern);
  G_GNUC_END_IGNORE_DEPRECATIONS
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

}  // namespace

// ---- Internal ---------------------------------------------------------------

namespace platform::ui::detail {
static void OnActiveChanged(GtkWidget* top, GParamSpec*, gpointer);
}  // namespace platform::ui::detail

namespace platform::ui::detail {

NativeWindow* Native(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second.get();
}

HWND HwndOfWidget(GtkWidget* widget) {
  for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) {
    if (void* h = g_object_get_data(G_OBJECT(w), kHwndKey)) return static_cast<HWND>(h);
  }
  return nullptr;
}

HWND TopLevelOf(HWND hwnd) {
  for (NativeWindow* nw = Native(hwnd); nw != nullptr; nw = Native(nw->parent)) {
    if (nw->top) return nw->hwnd;
    if (!(nw->style & WS_CHILD)) return nw->hwnd;
  }
  return nullptr;
}

void NativeAttach(HWND hwnd, DWORD exStyle, DWORD style, const RECT& rc, HWND parent, UINT id,
                  std::string_view text) {
  auto nw = std::make_unique<NativeWindow>();
  nw->hwnd = hwnd;
  nw->style = style & ~WS_VISIBLE;
  nw->exStyle = exStyle;
  nw->id = id;
  nw->parent = parent;
  nw->rect = rc;
  nw->restore = rc;
  nw->text = std::string(text);

  nw->area = gtk_layout_new(nullptr, nullptr);
  g_object_ref_sink(nw->area);
  g_object_set_data(G_OBJECT(nw->area), kHwndKey, hwnd);
  gtk_widget_set_can_focus(nw->area, TRUE);
  g_signal_connect(nw->area, "draw", G_CALLBACK(OnDraw), nullptr);

  NativeWindow* p = Native(parent);
  if ((style & WS_CHILD) && p != nullptr) {
    gtk_layout_put(GTK_LAYOUT(p->area), nw->area, rc.left, rc.top);
    g_signal_connect(nw->area, "realize", G_CALLBACK(OnRealize), nullptr);
  } else {
    nw->style &= ~WS_CHILD;
    nw->top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(nw->top), FALSE);
    gtk_window_set_title(GTK_WINDOW(nw->top), Utf8(text).c_str());
    gtk_container_add(GTK_CONTAINER(nw->top), nw->area);
    gtk_widget_show(nw->area);
    if (p != nullptr) {
      if (GtkWidget* ownerTop = gtk_widget_get_toplevel(p->area); GTK_IS_WINDOW(ownerTop)) {
        gtk_window_set_transient_for(GTK_WINDOW(nw->top), GTK_WINDOW(ownerTop));
      }
    }
    if (exStyle & WS_EX_TOPMOST) gtk_window_set_keep_above(GTK_WINDOW(nw->top), TRUE);
    if (exStyle & WS_EX_TOOLWINDOW) gtk_window_set_skip_taskbar_hint(GTK_WINDOW(nw->top), TRUE);
    g_signal_connect(nw->top, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_signal_connect(nw->top, "realize", G_CALLBACK(OnRealize), nullptr);
    g_signal_connect(nw->top, "notify::is-active", G_CALLBACK(OnActiveChanged), nullptr);
    g_object_set_data(G_OBJECT(nw->top), kHwndKey, hwnd);
  }
  // After the toolkit's window exists: keys arrive there.
  ConnectInput(*nw);
  NativeWindow& ref = *nw;
  Windows()[hwnd] = std::move(nw);
  ApplyGeometry(ref);
}

// The top-level window the program last handed the keyboard to, until the
// toolkit tells that it has it (or lost it again). The X server's focus event
// comes a moment after the request, and a quick click on a pop-up's close
// button closes the pop-up before that: it holds the keyboard all the same.
static HWND g_keyboardAsked = nullptr;

static void OnActiveChanged(GtkWidget* top, GParamSpec*, gpointer) {
  if (g_keyboardAsked == HwndOfWidget(top)) g_keyboardAsked = nullptr;
}

static bool HoldsKeyboard(const NativeWindow& nw) {
  return nw.top != nullptr && (gtk_window_is_active(GTK_WINDOW(nw.top)) || g_keyboardAsked == nw.hwnd);
}

static bool CanTakeKeyboard(HWND hwnd, const NativeWindow& leaving) {
  const NativeWindow* o = Native(hwnd);
  return o != nullptr && o != &leaving && o->top != nullptr && !o->minimized && IsWindowVisible(hwnd);
}

// A pop-up that holds the keyboard and goes away hands it back to the window
// that had it before (or else to its owner), as the owner of a closed window
// becomes the active one; with no window manager the X server would leave
// the focus on the root window, where typing goes nowhere. Null when there is
// nobody to hand it to.
HWND KeyboardHeir(const NativeWindow& nw) {
  if (!HoldsKeyboard(nw)) return nullptr;
  if (nw.keyboardFrom != nullptr && CanTakeKeyboard(nw.keyboardFrom, nw)) return nw.keyboardFrom;
  if (nw.parent == nullptr) return nullptr;
  const HWND owner = TopLevelOf(nw.parent);
  return CanTakeKeyboard(owner, nw) ? owner : nullptr;
}

// Gives a top-level window the keyboard and remembers which window had it.
static void GiveKeyboard(NativeWindow& nw) {
  HWND had = g_keyboardAsked;
  if (had == nullptr || had == nw.hwnd) had = GetForegroundWindow();
  if (had != nullptr && had != nw.hwnd) nw.keyboardFrom = had;
  g_keyboardAsked = nw.hwnd;
  gtk_window_present(GTK_WINDOW(nw.top));
}

HWND KeyboardWindow() {
  if (g_keyboardAsked != nullptr && IsWindow(g_keyboardAsked)) return g_keyboardAsked;
  return GetForegroundWindow();
}

// Owned windows stay above their owner, as on Windows: after the owner is
// raised or mapped, its visible owned windows are raised again, oldest first,
// and the window of a modal loop (the one its owner waits for) last; then a
// menu that is open goes back on top. A window manager keeps transient
// windows above their parent itself; without one nothing else would, and a
// raised main window would cover its own message box.
// Toolkit dialogs run modally for a window of the program (the folder
// picker): they stay above their owner as its own modal windows do.
struct ForeignModal {
  GtkWidget* window;
  HWND owner;  // top-level
};
static std::vector<ForeignModal>& ForeignModals() {
  static std::vector<ForeignModal> modals;  // UI thread only, innermost last
  return modals;
}

void PushForeignModal(GtkWidget* window, HWND owner) {
  ForeignModals().push_back({window, TopLevelOf(owner)});
}

void PopForeignModal(GtkWidget* window) {
  auto& m = ForeignModals();
  m.erase(std::remove_if(m.begin(), m.end(), [window](const ForeignModal& f) { return f.window == window; }), m.end());
}

static void KeepOwnedAbove(HWND owner, int depth) {
  if (depth > 8) return;
  std::vector<HWND> owned;
  for (const auto& [h, nw] : Windows()) {
    if (nw->top && nw->visible && h != owner && nw->parent != nullptr && TopLevelOf(nw->parent) == owner)
      owned.push_back(h);
  }
  std::sort(owned.begin(), owned.end(), [](HWND a, HWND b) {
    const bool ma = Native(a)->modal, mb = Native(b)->modal;
    return ma != mb ? mb : a < b;
  });
  for (HWND h : owned) {
    NativeWindow* nw = Native(h);
    if (nw == nullptr) continue;
    if (GdkWindow* w = gtk_widget_get_window(nw->top)) gdk_window_raise(w);
    KeepOwnedAbove(h, depth + 1);
  }
  for (const ForeignModal& f : ForeignModals()) {
    if (f.owner != owner || !gtk_widget_get_mapped(f.window)) continue;
    if (GdkWindow* w = gtk_widget_get_window(f.window)) gdk_window_raise(w);
  }
}

// The top-level window at the root of a window's chain of owners.
static HWND RootOwner(HWND hwnd) {
  HWND root = TopLevelOf(hwnd);
  for (int i = 0; i < 8 && root != nullptr; ++i) {
    NativeWindow* nw = Native(root);
    const HWND up = nw != nullptr && nw->parent != nullptr ? TopLevelOf(nw->parent) : nullptr;
    if (up == nullptr || up == root) break;
    root = up;
  }
  return root;
}

static void KeepStackAbove(HWND hwnd) {
  KeepOwnedAbove(hwnd, 0);
  if (const HWND root = RootOwner(hwnd); root != hwnd) KeepOwnedAbove(root, 0);
  RaiseOpenMenus();
}

// The window of the modal loop that a disabled window waits for, or null.
static HWND ModalOwnedBy(HWND owner) {
  HWND found = nullptr;
  for (const auto& [h, nw] : Windows()) {
    if (nw->top && nw->visible && nw->modal && nw->parent != nullptr && TopLevelOf(nw->parent) == owner &&
        (found == nullptr || h > found))
      found = h;
  }
  return found;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (const auto& [h, nw] : Windows())
    if (nw->top) out.push_back(h);
  return out;
}

void RaiseTopLevel(NativeWindow& nw) {
  if (nw.top == nullptr) return;
  if (GdkWindow* w = gtk_widget_get_window(nw.top)) gdk_window_raise(w);
  KeepOwnedAbove(nw.hwnd, 0);
  RaiseOpenMenus();
}

// Brings a top-level window to the front with the keyboard. A window that
// waits for a modal box hands the keyboard on to the box, as activating a
// disabled window activates its last pop-up on Windows.
static void PresentTopLevel(NativeWindow& nw) {
  GiveKeyboard(nw);
  KeepStackAbove(nw.hwnd);
  HWND target = nw.hwnd;
  for (int i = 0; i < 8 && !IsWindowEnabled(target); ++i) {
    const HWND modal = ModalOwnedBy(target);
    if (modal == nullptr) break;
    target = modal;
  }
  if (NativeWindow* t = Native(target); t != nullptr && t != &nw) GiveKeyboard(*t);
  if (!IsWindowEnabled(target)) {
    for (auto it = ForeignModals().rbegin(); it != ForeignModals().rend(); ++it) {
      if (it->owner == target && gtk_widget_get_mapped(it->window)) {
        gtk_window_present(GTK_WINDOW(it->window));
        break;
      }
    }
  }
}

// A child window going away stops being its top-level window's focus and
// default widget first. The toolkit clears them itself only along the chain
// of focus children it keeps, which a focus given to a window not yet shown
// does not set up: the top-level window would keep a pointer to the freed
// widget and use it when it is destroyed in turn.
static void ForgetAsFocus(GtkWidget* area) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(area);
  if (!GTK_IS_WINDOW(toplevel)) return;
  GtkWindow* window = GTK_WINDOW(toplevel);
  auto within = [area](GtkWidget* w) { return w != nullptr && (w == area || gtk_widget_is_ancestor(w, area)); };
  if (within(gtk_window_get_focus(window))) gtk_window_set_focus(window, nullptr);
  if (within(gtk_window_get_default_widget(window))) gtk_window_set_default(window, nullptr);
}

void NativeDetach(HWND hwnd) {
  auto it = Windows().find(hwnd);
  if (it == Windows().end()) return;
  const HWND heir = KeyboardHeir(*it->second);
  std::unique_ptr<NativeWindow> nw = std::move(it->second);
  Windows().erase(it);
  InputForget(hwnd);
  if (g_focus == hwnd) g_focus = nullptr;
  if (g_keyboardAsked == hwnd) g_keyboardAsked = nullptr;
  for (auto& [h, other] : Windows()) {
    if (other->keyboardFrom == hwnd) other->keyboardFrom = nullptr;
  }
  if (nw->top) {
    gtk_widget_destroy(nw->top);
  } else {
    ForgetAsFocus(nw->area);
    gtk_widget_destroy(nw->area);
  }
  g_object_unref(nw->area);
  if (heir != nullptr) SetForegroundWindow(heir);
}

bool NativeDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return false;
  *result = 0;
  switch (message) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      nw->text = text ? text : "";
      if (nw->setText) nw->setText(nw->text);
      if (nw->top) gtk_window_set_title(GTK_WINDOW(nw->top), Utf8(nw->text).c_str());
      *result = 1;
      return true;
    }
    case WM_GETTEXT: {
      const std::string text = nw->getText ? nw->getText() : nw->text;
      char* buf = reinterpret_cast<char*>(lParam);
      if (buf == nullptr || wParam == 0) return true;
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::memcpy(buf, text.data(), n);
      buf[n] = '\0';
      *result = static_cast<LRESULT>(n);
      return true;
    }
    case WM_NCHITTEST:
      *result = HTCLIENT;
      return true;
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTCAPTION)) BeginCaptionDrag(hwnd);
      return true;
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns go up to the parent, as DefWindowProc does.
      if ((nw->style & WS_CHILD) && nw->parent) *result = ::SendMessage(nw->parent, message, wParam, lParam);
      return true;
    case WM_ERASEBKGND:
      if (nw->hosted == nullptr && wParam != 0) {
        // The dialog face colour, as the class brush of a dialog would paint it.
        cairo_t* cr = reinterpret_cast<cairo_t*>(wParam);
        cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
        cairo_paint(cr);
        *result = 1;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace platform::ui::detail

// ---- CWnd ---------------------------------------------------------------

BOOL CWnd::CreateEx(DWORD exStyle, DWORD style, const RECT& rc, CWnd* parent, UINT id, std::string_view text) {
  // Without the toolkit (no display, or GtkInit not called) there is no native window to make.
  if (m_hWnd != nullptr || !IsUiThread() || !GtkReady()) return 0;
  UiState& s = State();
  HWND hwnd;
  const HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
  {
    std::lock_guard lock(s.mutex);
    if (!s.running) return 0;
    hwnd = Handle(s.nextId++);
    WindowRecord rec;
    rec.wnd = this;
    rec.owner = parentHwnd;
    rec.serial = s.nextSerial++;
    rec.enabled = !(style & WS_DISABLED);
    s.windows.emplace(Id(hwnd), rec);
  }
  m_hWnd = hwnd;
  NativeAttach(hwnd, exStyle, style, rc, parentHwnd, id, text);
  if (Dispatch(this, hwnd, WM_CREATE, 0, 0) == -1) {
    ::DestroyWindow(hwnd);
    return 0;
  }
  if (m_hWnd == hwnd && (style & WS_VISIBLE)) ::ShowWindow(hwnd, SW_SHOW);
  return m_hWnd == hwnd ? 1 : 0;
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) { return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
BOOL CWnd::MoveWindow(const RECT& rc, BOOL repaint) {
  return ::MoveWindow(m_hWnd, rc.left, rc.top, rc.Width(), rc.Height(), repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::GetWindowRect(RECT* rc) const { ::GetWindowRect(m_hWnd, rc); }
void CWnd::GetClientRect(RECT* rc) const { ::GetClientRect(m_hWnd, rc); }
void CWnd::ClientToScreen(POINT* pt) const { ::ClientToScreen(m_hWnd, pt); }
void CWnd::ScreenToClient(POINT* pt) const { ::ScreenToClient(m_hWnd, pt); }
void CWnd::SetWindowText(std::string_view gbk) { ::SetWindowText(m_hWnd, gbk); }
void CWnd::GetWindowText(std::string& gbk) const { gbk = ::GetWindowText(m_hWnd); }
std::string CWnd::GetWindowText() const { return ::GetWindowText(m_hWnd); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rc, BOOL erase) { ::InvalidateRect(m_hWnd, rc, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  NativeWindow* nw = Native(m_hWnd);
  if (nw == nullptr) return 0;
  nw->style = (nw->style & ~remove) | add;
  nw->style &= ~WS_VISIBLE;  // visibility is kept apart
  return 1;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add) {
  NativeWindow* nw = Native(m_hWnd);
  if (nw == nullptr) return 0;
  nw->exStyle = (nw->exStyle & ~remove) | add;
  if (nw->top) gtk_window_set_keep_above(GTK_WINDOW(nw->top), (nw->exStyle & WS_EX_TOPMOST) != 0);
  return 1;
}

// ---- Visibility and geometry -----------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) {
    // A window with no native window of its own (a picture control, which
    // places its drawing area in its parent's container) hears it and shows
    // or hides what it placed there.
    if (IsWindow(hwnd)) ::SendMessage(hwnd, WM_SHOWWINDOW, cmd != SW_HIDE ? 1 : 0, 0);
    return 0;
  }
  const bool wasVisible = nw->visible;
  const bool show = cmd != SW_HIDE;
  if (show != wasVisible) {
    ::SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if ((nw = Native(hwnd)) == nullptr) return wasVisible;
    const HWND heir = show ? nullptr : KeyboardHeir(*nw);
    nw->visible = show;
    if (show && nw->top) {
      // A window manager gives a newly mapped window the keyboard unless told
      // not to; the forms that leave the active window active tell it so.
      const bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA;
      gtk_window_set_focus_on_map(GTK_WINDOW(nw->top), activate);
      PaintBeforeMap(*nw);
      if ((nw = Native(hwnd)) == nullptr) return wasVisible;
    }
    gtk_widget_set_visible(Outer(*nw), show);
    // A window mapped goes on top: what stays above it (or above its owner)
    // goes back above it.
    if (show && nw->top) KeepStackAbove(hwnd);
    if (heir != nullptr) SetForegroundWindow(heir);
  }
  switch (cmd) {
    case SW_MAXIMIZE:
      if (!nw->maximized) {
        nw->restore = nw->rect;
        nw->maximized = true;
        nw->minimized = false;
        ::SendMessage(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(nw->rect.Width(), nw->rect.Height()));
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      nw->minimized = true;
      if (nw->top) gtk_window_iconify(GTK_WINDOW(nw->top));
      ::SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (nw->minimized) {
        nw->minimized = false;
        if (nw->top) gtk_window_deiconify(GTK_WINDOW(nw->top));
        ::SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(nw->rect.Width(), nw->rect.Height()));
      } else if (nw->maximized) {
        nw->maximized = false;
        const RECT r = nw->restore;
        ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER);
      }
      if (nw->top) PresentTopLevel(*nw);
      break;
    default:
      break;
  }
  return wasVisible ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  for (; nw != nullptr; nw = (nw->style & WS_CHILD) ? Native(nw->parent) : nullptr) {
    if (!nw->visible) return 0;
  }
  return 1;
}

BOOL IsIconic(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  return nw != nullptr && nw->minimized ? 1 : 0;
}

BOOL IsZoomed(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  return nw != nullptr && nw->maximized ? 1 : 0;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) {
    wp.x = nw->rect.left;
    wp.y = nw->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = nw->rect.Width();
    wp.cy = nw->rect.Height();
  }
  ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if ((nw = Native(hwnd)) == nullptr) return 0;
  const RECT old = nw->rect;
  nw->rect = RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
  const bool moved = old.left != nw->rect.left || old.top != nw->rect.top;
  const bool sized = old.Width() != nw->rect.Width() || old.Height() != nw->rect.Height();
  if (moved || sized) ApplyGeometry(*nw);
  if (!(flags & SWP_NOZORDER) && nw->top) {
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      const bool above = after == HWND_TOPMOST;
      nw->exStyle = above ? (nw->exStyle | WS_EX_TOPMOST) : (nw->exStyle & ~WS_EX_TOPMOST);
      gtk_window_set_keep_above(GTK_WINDOW(nw->top), above);
    }
    if (after == HWND_TOP || after == HWND_TOPMOST) RaiseTopLevel(*nw);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if ((nw = Native(hwnd)) == nullptr) return 1;
  const RECT now = nw->rect;
  if (moved) ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized) {
    const WPARAM kind = nw->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    ::SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(now.Width(), now.Height()));
  }
  if (moved || sized) {
    WINDOWPOS done{hwnd, after, now.left, now.top, now.Width(), now.Height(), flags};
    ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  }
  return 1;
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || rc == nullptr) return 0;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  *rc = RECT{origin.x, origin.y, origin.x + nw->rect.Width(), origin.y + nw->rect.Height()};
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || rc == nullptr) return 0;
  *rc = RECT{0, 0, nw->rect.Width(), nw->rect.Height()};
  return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (Native(hwnd) == nullptr || pt == nullptr) return 0;
  for (NativeWindow* nw = Native(hwnd); nw != nullptr; nw = (nw->style & WS_CHILD) ? Native(nw->parent) : nullptr) {
    pt->x += nw->rect.left;
    pt->y += nw->rect.top;
  }
  return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (Native(hwnd) == nullptr || pt == nullptr) return 0;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  pt->x -= origin.x;
  pt->y -= origin.y;
  return 1;
}

HWND GetParent(HWND hwnd) { return GetWindow(hwnd, GW_OWNER); }

HWND GetDlgItem(HWND parent, int id) {
  for (const auto& [h, nw] : Windows()) {
    if (nw->parent == parent && (nw->style & WS_CHILD) && static_cast<int>(nw->id) == id) return h;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  return nw ? static_cast<int>(nw->id) : 0;
}

long GetWindowLong(HWND hwnd, int index) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<long>(nw->style | (nw->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<long>(nw->exStyle);
    case GWL_ID: return static_cast<long>(nw->id);
    default: return 0;
  }
}

BOOL SetForegroundWindow(HWND hwnd) {
  NativeWindow* nw = Native(TopLevelOf(hwnd));
  if (nw == nullptr || nw->top == nullptr) return 0;
  // A hidden window stays hidden (the toolkit's present would map it): the
  // main window sent to the tray came back when a late press activated it.
  if (!nw->visible) return 0;
  PresentTopLevel(*nw);
  return 1;
}

HWND GetForegroundWindow() {
  for (const auto& [h, nw] : Windows()) {
    if (nw->top && gtk_window_is_active(GTK_WINDOW(nw->top))) return h;
  }
  return nullptr;
}

HWND FindWindow(const char*, std::string_view captionGbk) {
  HWND found = nullptr;
  for (const auto& [h, nw] : Windows()) {
    // The oldest such window, as the first one made is the main window.
    if (nw->top && nw->text == captionGbk && (found == nullptr || h < found)) found = h;
  }
  return found;
}

BOOL BringWindowToTop(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  if (nw->top) {
    RaiseTopLevel(*nw);
  } else if (GdkWindow* w = gtk_widget_get_window(Outer(*nw))) {
    gdk_window_raise(w);
  }
  return 1;
}

// ---- Text -------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, std::string_view gbk) {
  if (Native(hwnd) == nullptr) return 0;
  const std::string text(gbk);
  return ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

std::string GetWindowText(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return {};
  return nw->getText ? nw->getText() : nw->text;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string text = GetWindowText(hwnd);
  const int n = std::min<int>(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(GetWindowText(hwnd).size()); }

// ---- Painting -------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  if (rc == nullptr) {
    gtk_widget_queue_draw(nw->area);
  } else {
    gtk_widget_queue_draw_area(nw->area, rc->left, rc->top, std::max(0, rc->Width()), std::max(0, rc->Height()));
  }
  return 1;
}

BOOL UpdateWindow(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  if (GdkWindow* w = gtk_widget_get_window(nw->area)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(w, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  return 1;
}

int SetWindowRgn(HWND hwnd, const platform::Region* region, BOOL redraw) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return 0;
  if (region) {
    nw->region = *region;
  } else {
    nw->region.reset();
  }
  ApplyShape(*nw);
  if (redraw) gtk_widget_queue_draw(nw->area);
  return 1;
}

bool GetWindowRgn(HWND hwnd, platform::Region* out) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || !nw->region) return false;
  if (out) *out = *nw->region;
  return true;
}

// ---- Focus ------------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  const HWND previous = g_focus;
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr) return previous;
  if (nw->hosted != nullptr) {
    // A hosted widget takes the focus its own way: a combo with an entry
    // hands it to the entry (the combo itself cannot hold it); a scrolled
    // text box gives it to the text inside (the frame cannot hold it).
    // The text and its selection stay as they are, as an edit control's do
    // when it takes the focus (the toolkit's own grab selects the whole
    // text, and the next key would replace it).
    if (GTK_IS_WINDOW(gtk_widget_get_toplevel(nw->hosted))) {
      GtkWidget* w = TypingWidgetOf(*nw);
      if (GTK_IS_ENTRY(w))
        gtk_entry_grab_focus_without_selecting(GTK_ENTRY(w));
      else
        gtk_widget_grab_focus(w);
    }
  } else if (GtkWidget* top = gtk_widget_get_toplevel(nw->area); GTK_IS_WINDOW(top)) {
    gtk_window_set_focus(GTK_WINDOW(top), nw->area);
  }
  // The toolkit reports focus only for a window that has the input focus;
  // the program's focus follows the request at once either way.
  if (g_focus != hwnd) {
    g_focus = hwnd;
    if (previous && IsWindow(previous)) ::SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    ::SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

HWND GetFocus() { return g_focus; }

namespace platform::ui::detail {
GtkWidget* FocusWidgetOf(const NativeWindow& nw) {
  if (nw.hosted != nullptr && GTK_IS_SCROLLED_WINDOW(nw.hosted)) {
    if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(nw.hosted))) return inner;
  }
  return nw.hosted;
}

GtkWidget* TypingWidgetOf(const NativeWindow& nw) {
  GtkWidget* w = FocusWidgetOf(nw);
  if (GTK_IS_COMBO_BOX(w) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(w))) return gtk_bin_get_child(GTK_BIN(w));
  return w;
}

bool IsTextField(const NativeWindow& nw) {
  if (nw.hosted == nullptr || (nw.style & WS_DISABLED) || !IsWindowVisible(nw.hwnd)) return false;
  if (GTK_IS_COMBO_BOX(nw.hosted)) return gtk_combo_box_get_has_entry(GTK_COMBO_BOX(nw.hosted));
  GtkWidget* w = FocusWidgetOf(nw);
  if (GTK_IS_ENTRY(w)) return gtk_editable_get_editable(GTK_EDITABLE(w));
  if (GTK_IS_TEXT_VIEW(w)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(w));
  return false;
}

namespace {
// The text fields among the windows that pass the filter, in the order they
// were made (handles grow as windows are made).
template <typename Filter>
std::vector<HWND> TextFields(Filter keep) {
  std::vector<HWND> fields;
  for (const auto& [h, nw] : Windows()) {
    if (keep(*nw)) fields.push_back(h);
  }
  std::sort(fields.begin(), fields.end());
  return fields;
}

bool IsInside(HWND hwnd, HWND ancestor) {
  for (NativeWindow* nw = Native(hwnd); nw != nullptr && (nw->style & WS_CHILD); nw = Native(nw->parent)) {
    if (nw->parent == ancestor) return true;
  }
  return false;
}
}  // namespace

bool IsTabStop(const NativeWindow& nw) {
  if (nw.hosted != nullptr) return IsTextField(nw);
  return (nw.style & WS_CHILD) && (nw.style & WS_TABSTOP) && !(nw.style & WS_DISABLED) && IsWindowVisible(nw.hwnd);
}

HWND NextTabStop(HWND from, bool backwards) {
  NativeWindow* self = Native(from);
  if (self == nullptr || !(self->style & WS_CHILD)) return nullptr;
  const HWND parent = self->parent;
  const std::vector<HWND> stops = TextFields([&](const NativeWindow& nw) {
    return nw.parent == parent && (nw.style & WS_CHILD) && (nw.hwnd == from || IsTabStop(nw));
  });
  if (stops.size() < 2) return nullptr;
  std::vector<RECT> places;
  places.reserve(stops.size());
  for (HWND h : stops) places.push_back(Native(h)->rect);
  const std::vector<size_t> order = platform::ui::ReadingOrder(places);
  const auto at = std::find_if(order.begin(), order.end(), [&](size_t i) { return stops[i] == from; }) - order.begin();
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  return stops[order[static_cast<size_t>((at + (backwards ? n - 1 : 1)) % n)]];
}
}  // namespace platform::ui::detail

HWND FirstTextFieldIn(HWND window) {
  const std::vector<HWND> fields =
      TextFields([&](const NativeWindow& nw) { return IsInside(nw.hwnd, window) && IsTextField(nw); });
  return fields.empty() ? nullptr : fields.front();
}

BOOL IsTextFieldIn(HWND field, HWND window) {
  NativeWindow* nw = Native(field);
  return nw != nullptr && IsInside(field, window) && IsTextField(*nw) ? 1 : 0;
}

namespace platform::ui::detail {
// Focus reported by the toolkit (a click into a native edit, Tab).
void NoteFocus(HWND hwnd, bool in) {
  if (in && g_focus != hwnd) {
    const HWND previous = g_focus;
    g_focus = hwnd;
    if (previous && IsWindow(previous)) ::SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    ::SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
}
}  // namespace platform::ui::detail

// ---- Hosting ----------------------------------------------------------------

GtkWidget* NativeLayoutOf(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  return nw ? nw->area : nullptr;
}

BOOL HostNativeWidget(HWND hwnd, GtkWidget* widget) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || widget == nullptr) return 0;
  if (nw->hosted) gtk_widget_destroy(nw->hosted);
  nw->hosted = widget;
  gtk_layout_put(GTK_LAYOUT(nw->area), widget, 0, 0);
  gtk_widget_set_size_request(widget, GtkSize(nw->rect.Width()), GtkSize(nw->rect.Height()));
  gtk_widget_show_all(widget);
  ConnectHostedInput(*nw, widget);
  return 1;
}

GtkWidget* HostedWidgetOf(HWND hwnd) {
  NativeWindow* nw = Native(hwnd);
  return nw ? nw->hosted : nullptr;
}

bool RenderWindow(HWND hwnd, platform::Bitmap& out) {
  NativeWindow* nw = Native(hwnd);
  if (nw == nullptr || !out.Ok()) return false;
  // Let the toolkit lay out what was shown or moved since the last pass.
  for (int i = 0; i < 100 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  if ((nw = Native(hwnd)) == nullptr || !gtk_widget_is_drawable(nw->area)) return false;
  cairo_t* cr = cairo_create(out.Surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (nw->region) {
    gdk_cairo_region(cr, nw->region->Native());
    cairo_clip(cr);
  }
  gtk_widget_draw(nw->area, cr);
  cairo_destroy(cr);
  cairo_surface_flush(out.Surface());
  return true;
}

// ---- Paint DC -----------------------------------------------------------------

namespace {
cairo_t* LivePaintCairo(HWND hwnd) {
  for (auto it = PaintStack().rbegin(); it != PaintStack().rend(); ++it) {
    if (it->hwnd == hwnd) return it->cr;
  }
  return nullptr;
}

cairo_t* PaintCairo(HWND hwnd) {
  if (cairo_t* cr = LivePaintCairo(hwnd)) return cr;
  static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  return cr;
}
}  // namespace

namespace platform::ui {

PaintDC::PaintDC(HWND hwnd) : platform::DC(PaintCairo(hwnd)) {
  m_live = LivePaintCairo(hwnd) == Cairo();
  // The DC took its own reference; a scratch context is ours to drop.
  if (!m_live) cairo_destroy(Cairo());
}

PaintDC::~PaintDC() = default;

}  // namespace platform::ui
