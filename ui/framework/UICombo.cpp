// The skinned combo box over the native combo box.

#include "ui/framework/UICombo.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WinStyles.h"

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnMessage;

// The checks run in priority order: disabled wins over dropped, and dropped wins over hover. So a
// disabled combo whose list is still down shows row 3, and a hovered combo with its list down
// shows row 2.
int ComboArrowRow(bool disabled, bool dropped, bool hover) {
  if (disabled) return 3;
  if (dropped) return 2;
  if (hover) return 1;
  return 0;
}

// The arrow is the button widened by one pixel on each side and inset one pixel from the client's
// top and bottom. With client (0, 0, 120, 24) and button (97, 0, 119, 24), the arrow is (96, 1,
// 120, 23).
RECT ComboArrowRect(const RECT& c, const RECT& b) { return RECT{b.left - 1, c.top + 1, b.right + 1, c.bottom - 1}; }

struct UIComboSignals {
  // This one handler is connected to both focus-in and focus-out of the entry part, and ev->in
  // tells the two apart. Returning FALSE lets the toolkit's own focus handling go on.
  static gboolean Focus(GtkWidget*, GdkEventFocus* ev, gpointer self) {
    auto* combo = static_cast<UICombo*>(self);
    combo->m_focused = ev->in != 0 ? 1 : 0;
    combo->Redraw();
    return FALSE;
  }
  // The popup-shown property changes both when the list opens and when it closes. Redrawing makes
  // ArrowRowNow switch to row 2 or back.
  static void Popup(GObject*, GParamSpec*, gpointer self) { static_cast<UICombo*>(self)->Redraw(); }
  // The skin's arrow over the toolkit's: the strip row stretched into the
  // square at the right end of the control.
  static gboolean Draw(GtkWidget* w, cairo_t* cr, gpointer self) {
    auto* combo = static_cast<UICombo*>(self);
    const auto& arrow = combo->m_arrow;
    // The strip is split into four equal rows, so a strip under 4 pixels tall leaves a row with no
    // pixels. In that case the toolkit's own arrow stays as it is.
    if (!arrow || !arrow->Ok() || arrow->Height() < 4) return FALSE;
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    const RECT client{0, 0, a.width, a.height};
    // The button square is as wide as the allocation is high. For a 120 x 24 allocation it spans x
    // 97 to 119.
    const RECT button{a.width - a.height + 1, 0, a.width - 1, a.height};
    const RECT r = ComboArrowRect(client, button);
    // An 88-pixel strip gives 22-pixel rows, so row 2 is read from source y 44.
    const int rowH = arrow->Height() / 4;
    platform::DC dc(cr);
    dc.DrawImage(*arrow, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, combo->ArrowRowNow() * rowH,
                 arrow->Width(), rowH);
    return FALSE;
  }
};

UICombo::UICombo() = default;

UICombo::~UICombo() {
  if (m_hWnd != nullptr) DestroyWindow();
  if (m_css != nullptr) g_object_unref(m_css);
}

BOOL UICombo::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  // CBS_DROPDOWN is ORed into whatever style the caller passed.
  if (!CComboBox::Create(style | CBS_DROPDOWN, rc, parent, id)) return 0;
  Hook();
  SetFont(platform::Font::Create(-14, 400, "宋体"));
  return 1;
}

void UICombo::Hook() {
  // Hook is reached from Create, SetArrowImage and SetComboColors, and the flag keeps the signals
  // from being connected twice. While there is no widget it returns without setting the flag, so a
  // later call tries again.
  if (m_hooked || Widget() == nullptr) return;
  // The flag is set before SetComboColors runs below. That call comes back into Hook and must
  // return at once, or the two would recurse without end.
  m_hooked = true;
  GtkWidget* w = Widget();
  g_signal_connect(w, "notify::popup-shown", G_CALLBACK(UIComboSignals::Popup), this);
  g_signal_connect_after(w, "draw", G_CALLBACK(UIComboSignals::Draw), this);
  // The focus signals go to the entry child, and only when the combo has one.
  if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(w))) {
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(UIComboSignals::Focus), this);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(UIComboSignals::Focus), this);
  }
  // Made through the factory the combo never passed through Create: it
  // takes its own default colours here.
  SetComboColors(m_clrBack, m_clrText);
}

void UICombo::Redraw() {
  if (Widget() != nullptr) gtk_widget_queue_draw(Widget());
}

int UICombo::ArrowRowNow() const {
  // Without a window the control counts as neither disabled nor dropped, so only hover can change
  // the row.
  const bool disabled = m_hWnd != nullptr && !IsWindowEnabled();
  return ComboArrowRow(disabled, m_hWnd != nullptr && GetDroppedState(), m_hover != 0);
}

void UICombo::SetLogFont(const LOGFONT& lf) { SetFont(platform::Font::Create(lf)); }

void UICombo::SetCueText(std::string_view gbk) {
  SetCueBanner(gbk);
  Redraw();
}

void UICombo::SetArrowImage(std::shared_ptr<platform::Image> image) {
  Hook();
  m_arrow = std::move(image);
  Redraw();
}

void UICombo::SetComboColors(int bg, int fg) {
  Hook();
  // The colours are stored even when there is no widget yet, so the Hook call in Create applies
  // them later.
  m_clrBack = bg;
  m_clrText = fg;
  GtkWidget* w = Widget();
  if (w == nullptr) return;
  if (m_css == nullptr) m_css = gtk_css_provider_new();
  char css[512];
  auto hex = [](int c, char* out) {
    // Turns 0x00BBGGRR into CSS #rrggbb: 0x0000FF gives "#ff0000". Eight bytes hold '#', six
    // digits and the terminator.
    std::snprintf(out, 8, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  };
  char b[8], f[8];
  // A negative colour takes the default: white background, black text.
  hex(bg < 0 ? 0xFFFFFF : bg, b);
  hex(fg < 0 ? 0 : fg, f);
  std::snprintf(css, sizeof css,
                "combobox, box, button, entry { background-color: %s; background-image: none; color: %s;"
                " box-shadow: none; transition: none; }",
                b, f);
  // One provider is kept per combo, and each load replaces its rules, so repeated calls do not
  // stack up providers.
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(m_css), css, -1, nullptr);
  auto apply = [this](GtkWidget* x) {
    // The priority is one above the application level, so these rules win over application-wide
    // CSS.
    gtk_style_context_add_provider(gtk_widget_get_style_context(x), GTK_STYLE_PROVIDER(m_css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  };
  apply(w);
  // The entry has its own style context and would not take the combo's provider otherwise.
  if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(w))) apply(gtk_bin_get_child(GTK_BIN(w)));
  Redraw();
}

LRESULT UICombo::OnCreate(WPARAM, LPARAM) {
  // This runs inside CComboBox::Create, before Hook. Colours set earlier are replaced by these
  // defaults, and the defaults are what Hook then applies.
  m_clrBack = 0xFFFFFF;
  m_clrText = 0;
  m_arrow.reset();
  m_focused = 0;
  m_hover = 0;
  return 0;
}

void UICombo::OnDestroy() {
  m_arrow.reset();
  m_focused = 0;
  m_hover = 0;
  // Clearing the flag lets a window created again get its signals connected afresh. m_css is kept
  // for reuse.
  m_hooked = false;
}

void UICombo::OnMouseMove(WPARAM, LPARAM) {
  // Tracking is asked for again on every move, since each WM_MOUSELEAVE or WM_MOUSEHOVER ends it.
  // The 5 ms hover time makes hover come almost at once.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 5};
  ::TrackMouseEvent(&tme);
}

void UICombo::OnMouseHover() {
  // Hover is already set, so a redraw would change nothing.
  if (m_hover) return;
  m_hover = 1;
  Redraw();
}

void UICombo::OnMouseLeave() {
  m_hover = 0;
  Redraw();
}

const MessageMap* UICombo::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UICombo::OnCreate>(WM_CREATE),
      OnMessage<&UICombo::OnDestroy>(WM_DESTROY),
      OnMessage<&UICombo::OnMouseMove>(WM_MOUSEMOVE),
      OnMessage<&UICombo::OnMouseHover>(WM_MOUSEHOVER),
      OnMessage<&UICombo::OnMouseLeave>(WM_MOUSELEAVE),
  };
  // Messages not listed here fall through to CComboBox's map.
  static const MessageMap kMap(CComboBox::ClassMessageMap(), kEntries);
  return &kMap;
}
