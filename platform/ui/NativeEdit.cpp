// Edit controls over GtkEntry and GtkTextView.

#include "platform/ui/NativeEdit.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/NativeControl_internal.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/NativeWindow_internal.h"

using namespace platform::ui::detail;

namespace {

// Reads the whole buffer, hidden characters left out by the FALSE argument, and converts it from
// UTF-8 to GBK.
std::string BufferText(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* utf8 = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string gbk = platform::Utf8ToGbk(utf8 ? utf8 : "");
  g_free(utf8);
  return gbk;
}

// Finds the window through the widget. A widget that has no window yet, or none any more, notifies
// nothing.
struct EditHooks {
  static void Changed(GtkWidget* widget) {
    if (HWND hwnd = HwndOfWidget(widget)) NotifyParent(hwnd, EN_CHANGE);
  }
};

void OnChanged(GtkEditable* e, gpointer) { EditHooks::Changed(GTK_WIDGET(e)); }
// The buffer's signal carries the buffer, so the text view is passed as user data to find the
// window.
void OnBufferChanged(GtkTextBuffer*, gpointer view) { EditHooks::Changed(GTK_WIDGET(view)); }
// Returns FALSE so GTK's own focus handling still runs.
gboolean OnFocus(GtkWidget* w, GdkEventFocus* e, gpointer) {
  if (HWND hwnd = HwndOfWidget(w)) NotifyParent(hwnd, e->in ? EN_SETFOCUS : EN_KILLFOCUS);
  return FALSE;
}

constexpr guint kRefusalShownS = 3;  // seconds the refusal's balloon stays
// Key under which the entry keeps its balloon. The next key is where the balloon keeps its pending
// hide timer's id.
constexpr char kRefusalKey[] = "tarvo-number-refusal";
constexpr char kRefusalTimerKey[] = "tarvo-number-refusal-timer";

// Clears the stored id first, so a later ShowRefusal does not remove a source that has already
// run. Returning G_SOURCE_REMOVE makes each timer fire only once.
gboolean HideRefusal(gpointer popover) {
  g_object_set_data(G_OBJECT(popover), kRefusalTimerKey, nullptr);
  gtk_widget_hide(GTK_WIDGET(popover));
  return G_SOURCE_REMOVE;
}

// The balloon a number field shows under itself when it refuses a
// character, as the Windows edit does: the user learns why the key did
// nothing. One per field, made at its first refusal.
void ShowRefusal(GtkWidget* entry) {
  auto* popover = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(entry), kRefusalKey));
  if (popover == nullptr) {
    popover = gtk_popover_new(entry);
    // Not modal, so the balloon takes no input away from the entry and typing goes on while it
    // shows.
    gtk_popover_set_modal(GTK_POPOVER(popover), FALSE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    // The balloon's fixed label text.
    GtkWidget* label = gtk_label_new(reinterpret_cast<const char*>(u8"只能输入数字"));
    gtk_widget_set_margin_start(label, 6);
    gtk_widget_set_margin_end(label, 6);
    gtk_widget_set_margin_top(label, 3);
    gtk_widget_set_margin_bottom(label, 3);
    gtk_container_add(GTK_CONTAINER(popover), label);
    gtk_widget_show(label);
    // The entry owns the balloon: it is destroyed when the entry drops this data, at the latest
    // when the entry is finalised.
    g_object_set_data_full(G_OBJECT(entry), kRefusalKey, popover,
                           [](gpointer p) { gtk_widget_destroy(GTK_WIDGET(p)); });
  }
  gtk_widget_show(popover);
  // Shown its full time after the last refusal. The timeout holds the
  // balloon, so a field gone meanwhile leaves it valid.
  if (guint old = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(popover), kRefusalTimerKey)); old != 0)
    g_source_remove(old);
  // The hide time restarts from the last refusal. Refusals at 0 s and 2 s hide the balloon at 5 s,
  // not at 3 s.
  const guint timer = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kRefusalShownS, HideRefusal,
                                                 g_object_ref(popover), g_object_unref);
  g_object_set_data(G_OBJECT(popover), kRefusalTimerKey, GUINT_TO_POINTER(timer));
}

// ES_NUMBER: digits only, as the edit refuses other characters the user
// types or pastes, and says so.
void OnInsertText(GtkEditable* e, gchar* text, gint length, gint*, gpointer) {
  // Checks every byte, so any non-digit refuses the whole insertion. Pasting "12a" inserts nothing
  // at all. Bytes of a multi-byte UTF-8 character never fall in '0' to '9', so they are refused
  // too.
  for (gint i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      // Stopping the emission keeps the default handler from inserting the text.
      g_signal_stop_emission_by_name(e, "insert-text");
      gtk_widget_error_bell(GTK_WIDGET(e));
      // The balloon shows only while the entry has focus, which is when the user is typing into
      // it.
      if (gtk_widget_has_focus(GTK_WIDGET(e))) ShowRefusal(GTK_WIDGET(e));
      return;
    }
  }
}

// A text the program puts into a digits-only field shows as it is (a stored
// number such as "+86 139..." included): the filter is for the user's input.
class ProgramText {
 public:
  // Blocks OnInsertText on this entry for as long as the object lives. It matches the connection
  // made with null user data, and the destructor unblocks it on any return path.
  explicit ProgramText(GtkWidget* entry) : m_entry(entry) {
    g_signal_handlers_block_by_func(m_entry, reinterpret_cast<gpointer>(OnInsertText), nullptr);
  }
  ~ProgramText() {
    g_signal_handlers_unblock_by_func(m_entry, reinterpret_cast<gpointer>(OnInsertText), nullptr);
  }
  ProgramText(const ProgramText&) = delete;
  ProgramText& operator=(const ProgramText&) = delete;

 private:
  GtkWidget* m_entry;
};

}  // namespace

CEdit::~CEdit() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  // The window is made hidden, so the widget is hosted before anything shows. The WS_VISIBLE check
  // at the end shows it.
  if (!CreateEx(0, style & ~WS_VISIBLE, rc, parent, id)) return 0;
  m_multiline = (style & ES_MULTILINE) != 0;
  GtkWidget* hosted;
  if (m_multiline) {
    m_widget = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_widget), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_widget), !(style & ES_READONLY));
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(m_widget), !(style & ES_READONLY));
    // With WS_VSCROLL the scroller is hosted, while m_widget stays the text view. Every text
    // operation therefore goes to the view, not to the scroller.
    if (style & WS_VSCROLL) {
      hosted = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(hosted), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
      gtk_container_add(GTK_CONTAINER(hosted), m_widget);
    } else {
      hosted = m_widget;
    }
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_widget)), "changed", G_CALLBACK(OnBufferChanged),
                     m_widget);
  } else {
    m_widget = gtk_entry_new();
    // Keeps the entry's width request small, so the window's rectangle sets its width.
    gtk_entry_set_width_chars(GTK_ENTRY(m_widget), 1);
    gtk_entry_set_has_frame(GTK_ENTRY(m_widget), FALSE);
    if (style & ES_PASSWORD) {
      gtk_entry_set_visibility(GTK_ENTRY(m_widget), FALSE);
      gtk_entry_set_input_purpose(GTK_ENTRY(m_widget), GTK_INPUT_PURPOSE_PASSWORD);
    }
    gtk_editable_set_editable(GTK_EDITABLE(m_widget), !(style & ES_READONLY));
    // ES_CENTER wins when both ES_CENTER and ES_RIGHT are given.
    gtk_entry_set_alignment(GTK_ENTRY(m_widget), (style & ES_CENTER) ? 0.5f : (style & ES_RIGHT) ? 1.0f : 0.0f);
    // The digit filter is connected only to a single-line ES_NUMBER edit; a multi-line edit has
    // none.
    if (style & ES_NUMBER) g_signal_connect(m_widget, "insert-text", G_CALLBACK(OnInsertText), nullptr);
    g_signal_connect(m_widget, "changed", G_CALLBACK(OnChanged), nullptr);
    hosted = m_widget;
  }
  // Focus handlers go on the view or entry itself, since the scroller never takes keyboard focus.
  g_signal_connect(m_widget, "focus-in-event", G_CALLBACK(OnFocus), nullptr);
  g_signal_connect(m_widget, "focus-out-event", G_CALLBACK(OnFocus), nullptr);
  HostNativeWidget(m_hWnd, hosted);

  NativeWindow* nw = Native(m_hWnd);
  GtkWidget* w = m_widget;
  const bool multi = m_multiline;
  nw->getText = [w, multi]() -> std::string {
    if (multi) return BufferText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)));
    return platform::Utf8ToGbk(gtk_entry_get_text(GTK_ENTRY(w)));
  };
  // Both branches fire the widget's "changed" signal, so the parent gets EN_CHANGE. Only the entry
  // may carry the digit filter, so only that branch blocks it, letting stored text such as "+86
  // ..." show in full.
  nw->setText = [w, multi](std::string_view gbk) {
    const std::string utf8 = platform::GbkToUtf8(gbk);
    if (multi) {
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), utf8.c_str(), -1);
    } else {
      ProgramText own(w);
      gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
    }
  };
  if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return 1;
}

// Checks the UTF-8 text before any conversion, because after GBK conversion the '?' put in for a
// missing character can no longer be told apart.
bool CEdit::TextFitsCodePage() const {
  if (m_widget == nullptr) return true;
  if (!m_multiline) return platform::FitsGbk(gtk_entry_get_text(GTK_ENTRY(m_widget)));
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_widget));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* utf8 = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  const bool fits = platform::FitsGbk(utf8 ? utf8 : "");
  g_free(utf8);
  return fits;
}

void CEdit::SetCueBanner(std::string_view gbk) {
  m_cue = std::string(gbk);
  if (m_widget && !m_multiline) {
    gtk_entry_set_placeholder_text(GTK_ENTRY(m_widget), platform::GbkToUtf8(gbk).c_str());
  }
}

// A multi-line edit only stores the limit. For GtkEntry, a maximum length of 0 means no limit.
void CEdit::SetLimitText(int chars) {
  m_limit = chars;
  if (m_widget && !m_multiline) gtk_entry_set_max_length(GTK_ENTRY(m_widget), chars);
}

void CEdit::SetSel(int start, int end) {
  if (m_widget == nullptr) return;
  if (!m_multiline) {
    // A negative start selects nothing and then moves the caret to the end.
    gtk_editable_select_region(GTK_EDITABLE(m_widget), start < 0 ? -1 : start, end);
    if (start < 0) gtk_editable_set_position(GTK_EDITABLE(m_widget), -1);
    return;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_widget));
  GtkTextIter a, b;
  // Multi-line: a start of -1 collapses the selection at the end, and an end of -1 reaches the
  // buffer's end. SetSel(2, -1) on "hello" selects "llo".
  if (start < 0) {
    gtk_text_buffer_get_end_iter(buffer, &a);
    b = a;
  } else {
    gtk_text_buffer_get_iter_at_offset(buffer, &a, start);
    if (end < 0) {
      gtk_text_buffer_get_end_iter(buffer, &b);
    } else {
      gtk_text_buffer_get_iter_at_offset(buffer, &b, end);
    }
  }
  gtk_text_buffer_select_range(buffer, &a, &b);
}

// Single-line: the selection is deleted, the text is inserted at the caret, and the caret is moved
// past it. In "abcdef" with 1 to 3 selected, "XY" gives "aXYdef" with the caret at 3. ProgramText
// lets this text past the digit filter.
void CEdit::ReplaceSel(std::string_view gbk) {
  if (m_widget == nullptr) return;
  const std::string utf8 = platform::GbkToUtf8(gbk);
  if (!m_multiline) {
    GtkEditable* e = GTK_EDITABLE(m_widget);
    ProgramText own(m_widget);
    gtk_editable_delete_selection(e);
    gint pos = gtk_editable_get_position(e);
    gtk_editable_insert_text(e, utf8.c_str(), -1, &pos);
    gtk_editable_set_position(e, pos);
    return;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_widget));
  // Deletes the selection interactively (editable by default), then inserts at the cursor, which
  // is where the deletion left it.
  gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
  gtk_text_buffer_insert_at_cursor(buffer, utf8.c_str(), -1);
}

void CEdit::SetReadOnly(BOOL readOnly) {
  if (m_widget == nullptr) return;
  if (m_multiline) {
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_widget), !readOnly);
  } else {
    gtk_editable_set_editable(GTK_EDITABLE(m_widget), !readOnly);
  }
}

void CEdit::SetPasswordChar(char ch) {
  if (m_widget == nullptr || m_multiline) return;
  gtk_entry_set_visibility(GTK_ENTRY(m_widget), ch == 0);
  // Only the char's byte value is used as the mask code point. A multi-line edit ignores this
  // call.
  if (ch != 0) gtk_entry_set_invisible_char(GTK_ENTRY(m_widget), static_cast<gunichar>(static_cast<unsigned char>(ch)));
}

// The colours are stored even before Create, but are applied only when the widget exists. With a
// scroller they go to the text view only.
void CEdit::SetColors(int bg, int fg) {
  m_bg = bg;
  m_fg = fg;
  if (m_widget) SetWidgetColors(m_widget, bg, fg);
}

void CEdit::SetFont(std::shared_ptr<platform::Font> font) {
  m_font = std::move(font);
  if (m_widget) SetWidgetFont(m_widget, m_font.get());
}

// A single-line edit always has one line. A text buffer counts at least one line, even when it is
// empty.
int CEdit::GetLineCount() const {
  if (m_widget == nullptr) return 0;
  if (!m_multiline) return 1;
  return gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_widget)));
}

void CEdit::SetTextInset(const RECT& inset) {
  if (m_widget == nullptr) return;
  // A multi-line view takes all four sides as its own margins. A single-line entry uses left and
  // right only, through CSS padding.
  if (m_multiline) {
    GtkTextView* view = GTK_TEXT_VIEW(m_widget);
    gtk_text_view_set_left_margin(view, inset.left);
    gtk_text_view_set_top_margin(view, inset.top);
    gtk_text_view_set_right_margin(view, inset.right);
    gtk_text_view_set_bottom_margin(view, inset.bottom);
    return;
  }
  // The theme's padding stays under the inset, read once before ours.
  GtkStyleContext* ctx = gtk_widget_get_style_context(m_widget);
  // The previous inset's provider is removed before the padding is read, so only the theme's
  // padding is measured. With theme padding 8 and an inset left of 4, each call gives 12, never
  // 16.
  auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(m_widget), "tarvo-inset"));
  if (old) gtk_style_context_remove_provider(ctx, old);
  GtkBorder padding{};
  gtk_style_context_get_padding(ctx, gtk_style_context_get_state(ctx), &padding);
  char css[128];
  std::snprintf(css, sizeof css, "entry { padding-left: %dpx; padding-right: %dpx; }", padding.left + inset.left,
                padding.right + inset.right);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(ctx, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  g_object_set_data_full(G_OBJECT(m_widget), "tarvo-inset", provider, g_object_unref);
}

// Lets a subclass send EN_CHANGE for a change the toolkit did not report.
void CEdit::EmitChange() { NotifyParent(m_hWnd, EN_CHANGE); }

// Tags are named by colour and weight and made once for each pair, then reused. Colour 0x0000FF in
// bold gives "c255-1" with red text, since R is the low byte. Colour -1 gives a tag with no
// foreground of its own. The text always goes at the end, whatever the caret's position.
void CRichEditCtrl::AppendText(std::string_view gbk, int color, bool bold) {
  if (m_widget == nullptr) return;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_widget));
  char name[32];
  std::snprintf(name, sizeof name, "c%d-%d", color, bold ? 1 : 0);
  GtkTextTag* tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), name);
  if (tag == nullptr) {
    tag = gtk_text_buffer_create_tag(buffer, name, "weight", bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, nullptr);
    if (color >= 0) {
      GdkRGBA rgba{GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0, 1.0};
      g_object_set(tag, "foreground-rgba", &rgba, nullptr);
    }
  }
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  const std::string utf8 = platform::GbkToUtf8(gbk);
  gtk_text_buffer_insert_with_tags(buffer, &end, utf8.c_str(), -1, tag, nullptr);
}
