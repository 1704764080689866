// Combo boxes over GtkComboBoxText.

#include "platform/ui/NativeCombo.h"

#include <gtk/gtk.h>

#include "platform/Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/NativeControl_internal.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/NativeWindow_internal.h"

using namespace platform::ui::detail;

// Handlers for the GTK signals of a combo, each turning one toolkit event into a CBN_*
// notification to the parent. The user data connected in Create is the CComboBox itself, and
// friendship lets the handlers read m_quiet, m_hWnd and m_dropped.
struct ComboSignals {
  static CComboBox* Self(gpointer p) { return static_cast<CComboBox*>(p); }
  static void Changed(GtkComboBox* combo, gpointer p) {
    CComboBox* self = Self(p);
    // m_quiet above zero means the program is changing the combo itself, so nothing is reported; a
    // null m_hWnd means there is no window left to notify from.
    if (self->m_quiet > 0 || self->m_hWnd == nullptr) return;
    // A pick from the list selects an item; typing leaves none selected.
    if (gtk_combo_box_get_active(combo) >= 0) NotifyParent(self->m_hWnd, CBN_SELCHANGE);
  }
  // The entry also changes when a pick copies the item's text into it. In that case an item is
  // active, so only Changed reports it, as CBN_SELCHANGE; text typed by the user leaves the active
  // index at -1 and is reported here as CBN_EDITCHANGE.
  static void EntryChanged(GtkEditable*, gpointer p) {
    CComboBox* self = Self(p);
    if (self->m_quiet > 0 || self->m_hWnd == nullptr) return;
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(self->m_widget)) < 0) NotifyParent(self->m_hWnd, CBN_EDITCHANGE);
  }
  // Runs on each change of the "popup-shown" property. m_dropped is updated even without a window,
  // so GetDroppedState stays right. m_quiet is not consulted, so a ShowDropDown call also sends
  // CBN_DROPDOWN or CBN_CLOSEUP.
  static void PopupShown(GObject* obj, GParamSpec*, gpointer p) {
    CComboBox* self = Self(p);
    gboolean shown = FALSE;
    g_object_get(obj, "popup-shown", &shown, nullptr);
    self->m_dropped = shown != FALSE;
    if (self->m_hWnd) NotifyParent(self->m_hWnd, shown ? CBN_DROPDOWN : CBN_CLOSEUP);
  }
  // One handler serves both focus-in and focus-out, told apart by e->in. Returning FALSE lets GTK
  // go on with its own focus handling.
  static gboolean Focus(GtkWidget*, GdkEventFocus* e, gpointer p) {
    CComboBox* self = Self(p);
    if (self->m_hWnd) NotifyParent(self->m_hWnd, e->in ? CBN_SETFOCUS : CBN_KILLFOCUS);
    return FALSE;
  }
};

namespace {
// Scope counter for m_quiet. It nests, so a quiet step inside another quiet one takes the count 1,
// 2, 1, and the count is restored on every return path.
struct Quiet {
  explicit Quiet(int& n) : m_n(n) { ++m_n; }
  ~Quiet() { --m_n; }
  int& m_n;
};
}  // namespace

CComboBox::~CComboBox() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CComboBox::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  // The combo keeps a border and a list scroll bar, whatever it was given.
  style |= WS_BORDER | WS_VSCROLL;
  if (!CreateEx(0, style & ~WS_VISIBLE, rc, parent, id)) return 0;
  // The low two style bits choose the kind of combo: only CBS_DROPDOWNLIST is a list without an
  // edit field, and any other value gets a GtkEntry.
  const bool hasEntry = (style & 0x3) != CBS_DROPDOWNLIST;
  m_widget = hasEntry ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  g_signal_connect(m_widget, "changed", G_CALLBACK(ComboSignals::Changed), this);
  g_signal_connect(m_widget, "notify::popup-shown", G_CALLBACK(ComboSignals::PopupShown), this);
  GtkWidget* focusable = m_widget;
  if (hasEntry) {
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(m_widget));
    // Keeps the entry's own width request small, so the window's rectangle sets the width rather
    // than a default number of characters.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    g_signal_connect(entry, "changed", G_CALLBACK(ComboSignals::EntryChanged), this);
    focusable = entry;
  }
  // With an edit field, keyboard focus lands on the entry, not on the combo, so the focus handlers
  // go there.
  g_signal_connect(focusable, "focus-in-event", G_CALLBACK(ComboSignals::Focus), this);
  g_signal_connect(focusable, "focus-out-event", G_CALLBACK(ComboSignals::Focus), this);
  HostNativeWidget(m_hWnd, m_widget);

  // The lambdas capture the widget and a pointer to m_quiet, not this. setText therefore depends
  // on this CComboBox still being alive when it runs.
  NativeWindow* nw = Native(m_hWnd);
  GtkWidget* w = m_widget;
  int* quiet = &m_quiet;
  // With an edit field this gives whatever is in the entry. Without one it gives the active item's
  // text, or an empty string when nothing is selected.
  nw->getText = [w, hasEntry]() -> std::string {
    if (hasEntry) return platform::Utf8ToGbk(gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w)))));
    gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
    std::string gbk = platform::Utf8ToGbk(t ? t : "");
    g_free(t);
    return gbk;
  };
  // A list-only combo has no text of its own to set, so SetWindowText changes nothing there. The
  // Quiet guard keeps the entry's change from being reported as CBN_EDITCHANGE.
  nw->setText = [w, hasEntry, quiet](std::string_view gbk) {
    if (!hasEntry) return;
    Quiet q(*quiet);
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
    gtk_entry_set_text(GTK_ENTRY(entry), platform::GbkToUtf8(gbk).c_str());
    // A text the program puts in is typed on from its end.
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  };
  // The combo is shown only after the widget is hosted and its hooks are set, because CreateEx was
  // called without WS_VISIBLE.
  if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return 1;
}

int CComboBox::AddString(std::string_view gbk) { return InsertString(-1, gbk); }

// A negative or too-large index appends. For example, with 3 items, index 7 becomes 3, and 3 is
// returned.
int CComboBox::InsertString(int index, std::string_view gbk) {
  if (m_widget == nullptr) return CB_ERR;
  Quiet q(m_quiet);
  const int count = GetCount();
  if (index < 0 || index > count) index = count;
  gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(m_widget), index, platform::GbkToUtf8(gbk).c_str());
  return index;
}

// Returns the number of items left; deleting one of 4 items returns 3.
int CComboBox::DeleteString(int index) {
  if (m_widget == nullptr || index < 0 || index >= GetCount()) return CB_ERR;
  Quiet q(m_quiet);
  gtk_combo_box_text_remove(GTK_COMBO_BOX_TEXT(m_widget), index);
  return GetCount();
}

// The entry's text is cleared as well, so no typed text outlives the list. Both steps are quiet.
void CComboBox::ResetContent() {
  if (m_widget == nullptr) return;
  Quiet q(m_quiet);
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(m_widget));
  if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(m_widget))) {
    gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(m_widget))), "");
  }
}

// Counts the model's top-level rows, which are the list's items.
int CComboBox::GetCount() const {
  if (m_widget == nullptr) return 0;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(m_widget));
  return model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
}

int CComboBox::GetCurSel() const {
  if (m_widget == nullptr) return CB_ERR;
  const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(m_widget));
  return active < 0 ? CB_ERR : active;
}

// Any index outside [0, count), -1 included, clears the selection and returns CB_ERR, which is how
// -1 clears.
int CComboBox::SetCurSel(int index) {
  if (m_widget == nullptr) return CB_ERR;
  Quiet q(m_quiet);
  if (index < 0 || index >= GetCount()) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(m_widget), -1);
    return CB_ERR;
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(m_widget), index);
  return index;
}

// gtk_tree_model_iter_nth_child fails for a negative or too-large index, which gives the empty
// result. The text is read from the entry's text column when the combo has one, and from column 0
// otherwise.
std::string CComboBox::GetLBText(int index) const {
  if (m_widget == nullptr) return {};
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(m_widget));
  GtkTreeIter iter;
  if (model == nullptr || !gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return {};
  gchar* text = nullptr;
  gtk_tree_model_get(model, &iter, gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(m_widget)) >= 0
                                       ? gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(m_widget))
                                       : 0,
                     &text, -1);
  std::string gbk = platform::Utf8ToGbk(text ? text : "");
  g_free(text);
  return gbk;
}

void CComboBox::ShowDropDown(BOOL show) {
  if (m_widget == nullptr) return;
  if (show) {
    gtk_combo_box_popup(GTK_COMBO_BOX(m_widget));
  } else {
    gtk_combo_box_popdown(GTK_COMBO_BOX(m_widget));
  }
}

// Reflects the last "popup-shown" change seen by PopupShown, not a fresh query of the widget.
BOOL CComboBox::GetDroppedState() const { return m_dropped ? 1 : 0; }

// Both offsets are cut to 16 bits and packed start-low, end-high. A selection from 2 to 5 gives
// 0x00050002; a caret at 4 with nothing selected gives 0x00040004. A list-only combo gives 0.
DWORD CComboBox::GetEditSel() const {
  if (m_widget == nullptr || !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(m_widget))) return 0;
  gint start = 0, end = 0;
  GtkEditable* entry = GTK_EDITABLE(gtk_bin_get_child(GTK_BIN(m_widget)));
  if (!gtk_editable_get_selection_bounds(entry, &start, &end)) start = end = gtk_editable_get_position(entry);
  return (static_cast<DWORD>(start) & 0xFFFF) | ((static_cast<DWORD>(end) & 0xFFFF) << 16);
}

// GTK takes a negative end as the end of the text, which gives the header's meaning of -1.
BOOL CComboBox::SetEditSel(int start, int end) {
  if (m_widget == nullptr || !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(m_widget))) return 0;
  Quiet q(m_quiet);
  gtk_editable_select_region(GTK_EDITABLE(gtk_bin_get_child(GTK_BIN(m_widget))), start, end);
  return 1;
}

// The banner is always remembered in m_cue. It is shown only when the widget already exists and
// has an entry, so a call before Create, or on a list-only combo, only stores it.
void CComboBox::SetCueBanner(std::string_view gbk) {
  m_cue = std::string(gbk);
  if (m_widget && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(m_widget))) {
    gtk_entry_set_placeholder_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(m_widget))), platform::GbkToUtf8(gbk).c_str());
  }
}

// The font is set on the combo and again on its entry, so the typed text and the list use the same
// font.
void CComboBox::SetFont(std::shared_ptr<platform::Font> font) {
  m_font = std::move(font);
  if (m_widget == nullptr) return;
  SetWidgetFont(m_widget, m_font.get());
  if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(m_widget))) {
    SetWidgetFont(gtk_bin_get_child(GTK_BIN(m_widget)), m_font.get());
  }
}
