// The skinned edit box over the native edit control.

#include "ui/framework/UIEdit.h"

#include <gtk/gtk.h>

#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WinStyles.h"

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnMessage;

bool EditCueShown(std::string_view text, std::string_view cue, bool focused) {
  // An empty cue never shows, even on empty text and without focus.
  return text.empty() && !cue.empty() && !focused;
}

RECT EditCueRect(const RECT& client, bool vscroll, int scrollBarWidth) {
  // For client (0, 0, 200, 100) with a 17-pixel bar, the cue goes at (4, 0, 183, 100).
  RECT r = client;
  if (vscroll) r.right -= scrollBarWidth;
  r.left += 4;
  return r;
}

struct UIEditSignals {
  // The native widget takes the clicks: the target hears of them first.
  static gboolean Press(GtkWidget*, GdkEventButton* ev, gpointer self) {
    auto* edit = static_cast<UIEdit*>(self);
    // Only a single left press counts, not GDK_2BUTTON_PRESS. Returning FALSE still lets the
    // widget move the caret, after the target has heard.
    if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS) edit->OnLButtonDown(0, 0);
    return FALSE;
  }
  static gboolean Focus(GtkWidget*, GdkEventFocus* ev, gpointer self) {
    auto* edit = static_cast<UIEdit*>(self);
    edit->m_focused = ev->in != 0;
    // The repaint lets Draw add or drop the cue as focus changes.
    if (edit->Widget()) gtk_widget_queue_draw(edit->Widget());
    return FALSE;
  }
  // A multi-line edit has no placeholder of its own: the cue is painted
  // over the empty text view.
  static gboolean Draw(GtkWidget* w, cairo_t* cr, gpointer self) {
    auto* edit = static_cast<UIEdit*>(self);
    // Connected after the default handler, so the cue is painted over the text view. This handler
    // passes no scroll bar.
    if (!edit->CueShownNow()) return FALSE;
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    RECT r = EditCueRect(RECT{0, 0, a.width, a.height}, false, 0);
    platform::DC dc(cr);
    if (edit->GetFont()) dc.SelectFont(edit->GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kCueTextColor);
    dc.DrawText(edit->CueText(), r, kCueTextFormat);
    return FALSE;
  }
};

UIEdit::UIEdit() = default;

UIEdit::~UIEdit() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// WM_CREATE during CEdit::Create has reset the colours, so SetEditColors below applies the
// defaults.
BOOL UIEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  if (!CEdit::Create(style, rc, parent, id)) return 0;
  Hook();
  SetEditColors(m_clrBack, m_clrText);
  SetFont(platform::Font::Create(-14, 400, "宋体"));
  return 1;
}

void UIEdit::Hook() {
  // The guard stops double connection; a null widget leaves the flag clear so a later call can
  // hook.
  if (m_hooked || m_widget == nullptr) return;
  m_hooked = true;
  g_signal_connect(m_widget, "button-press-event", G_CALLBACK(UIEditSignals::Press), this);
  g_signal_connect(m_widget, "focus-in-event", G_CALLBACK(UIEditSignals::Focus), this);
  g_signal_connect(m_widget, "focus-out-event", G_CALLBACK(UIEditSignals::Focus), this);
  // Only a multi-line edit paints the cue itself; a single-line one shows it as the entry's
  // placeholder.
  if (IsMultiline()) g_signal_connect_after(m_widget, "draw", G_CALLBACK(UIEditSignals::Draw), this);
}

bool UIEdit::CueShownNow() const {
  // Without a window there is no text to test, so no cue.
  if (m_hWnd == nullptr) return false;
  return EditCueShown(GetWindowText(), GetCueBanner(), m_focused);
}

void UIEdit::SetLogFont(const LOGFONT& lf) { SetFont(platform::Font::Create(lf)); }

void UIEdit::SetCueText(std::string_view gbk) {
  Hook();
  SetCueBanner(gbk);
  if (m_widget) gtk_widget_queue_draw(m_widget);
}

void UIEdit::SetEditColors(int bg, int fg) {
  Hook();
  m_clrBack = bg;
  m_clrText = fg;
  // kEditTransparent is tested first and reaches SetColors unchanged; any other negative
  // background becomes -1.
  SetColors(bg == kEditTransparent ? kEditTransparent : bg < 0 ? -1 : bg, fg);
}

LRESULT UIEdit::OnCreate(WPARAM, LPARAM) {
  m_clrBack = 0xFFFFFF;
  m_clrText = 0;
  m_hwndClickTarget = nullptr;
  m_focused = false;
  return 0;
}

void UIEdit::OnDestroy() {
  m_clrBack = 0xFFFFFF;
  m_clrText = 0;
  // Clearing the flag lets a window created again get its signals connected.
  m_hooked = false;
}

LRESULT UIEdit::OnSetCursor(WPARAM wParam, LPARAM lParam) {
  // With m_handCursor zero, the default handling picks the cursor.
  if (!m_handCursor) return DefWindowProc(WM_SETCURSOR, wParam, lParam);
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  return 1;
}

void UIEdit::CoverBox(const RECT& box) {
  if (m_hWnd == nullptr) return;
  RECT place;
  GetWindowRect(&place);
  POINT topLeft{place.left, place.top};
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&topLeft);
  // Inset is the gap from each box edge to the current window. Box (10, 10, 210, 40) and a 180 x
  // 20 window at (20, 15) give (10, 5, 10, 5).
  const RECT inset{topLeft.x - box.left, topLeft.y - box.top, box.right - (topLeft.x + place.Width()),
                   box.bottom - (topLeft.y + place.Height())};
  // A window that sticks out of the box on any side is left as it is.
  if (inset.left < 0 || inset.top < 0 || inset.right < 0 || inset.bottom < 0) return;
  MoveWindow(box.left, box.top, box.Width(), box.Height());
  // After the move, the inset keeps the text where the window was before.
  SetTextInset(inset);
  SetEditColors(kEditTransparent, m_clrText);
}

void UIEdit::OnBoxPress(WPARAM, LPARAM lParam) {
  // The click target is told first, even when the edit is disabled or read-only.
  OnLButtonDown(0, 0);
  if (!IsWindowEnabled() || (GetStyle() & ES_READONLY)) return;
  // The caret goes to the end nearer the press, the text left as it is.
  RECT rc;
  GetClientRect(&rc);
  // A press left of the middle of the client puts the caret at the start.
  const bool left = GET_X_LPARAM(lParam) < rc.Width() / 2;
  SetFocus();
  if (left) {
    SetSel(0, 0);
  } else {
    SetSel(-1, -1);
  }
}

void UIEdit::OnLButtonDown(WPARAM, LPARAM) {
  // Without a target, or with a handle that maps to no window, nothing is sent.
  if (m_hwndClickTarget == nullptr) return;
  if (CWnd* target = CWnd::FromHandle(m_hwndClickTarget)) target->SendMessage(WM_LBUTTONDOWN, 0, 0);
}

const MessageMap* UIEdit::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIEdit::OnCreate>(WM_CREATE),
      OnMessage<&UIEdit::OnDestroy>(WM_DESTROY),
      OnMessage<&UIEdit::OnFocusChange>(WM_SETFOCUS),
      OnMessage<&UIEdit::OnFocusChange>(WM_KILLFOCUS),
      OnMessage<&UIEdit::OnSetCursor>(WM_SETCURSOR),
      OnMessage<&UIEdit::OnBoxPress>(WM_LBUTTONDOWN),
  };
  // WM_LBUTTONDOWN goes to OnBoxPress. OnLButtonDown is reached only from OnBoxPress and the
  // toolkit's press signal.
  static const MessageMap kMap(CEdit::ClassMessageMap(), kEntries);
  return &kMap;
}
