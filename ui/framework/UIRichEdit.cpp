// The rich-text box over the native rich edit control.

#include "ui/framework/UIRichEdit.h"

#include <gtk/gtk.h>

#include <cstring>

#include "platform/ui/Font.h"
#include "platform/ui/WinStyles.h"

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnMessage;

namespace {

// The starting format is bold, 210 twips (14 pixels by TwipsToPixels) and white text, with the
// face name copied as a fixed byte string.
CHARFORMAT PresetFormat() {
  CHARFORMAT cf;
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_SIZE | CFM_FACE;  // 0xE0000007
  cf.dwEffects = CFE_BOLD;
  cf.yHeight = 210;
  cf.crTextColor = 0xFFFFFF;
  std::strcpy(cf.szFaceName, "黑体");
  return cf;
}

// Returning TRUE stops GTK from passing the event on, so Ctrl+wheel does nothing while a plain
// wheel scrolls.
gboolean OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer) {
  return RichEditSwallowsWheel((ev->state & GDK_CONTROL_MASK) ? MK_CONTROL : 0) ? TRUE : FALSE;
}

}  // namespace

// Adding 720, half of 1440, rounds to nearest for non-negative input; 210 twips give
// (20160+720)/1440 = 14 pixels.
int TwipsToPixels(int twips) { return (twips * 96 + 720) / 1440; }

bool RichEditSwallowsWheel(WPARAM keys) { return (keys & MK_CONTROL) != 0; }

UIRichEdit::UIRichEdit() : m_cf(PresetFormat()) {
  m_pf.dwMask = PFM_LINESPACING;
  m_pf.bLineSpacingRule = 1;
  m_pf.dyLineSpacing = 30;
}

UIRichEdit::~UIRichEdit() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL UIRichEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  if (!CRichEditCtrl::Create(style, rc, parent, id)) return 0;
  // The handler is connected only when a native widget exists; otherwise only WM_MOUSEWHEEL
  // filters the wheel.
  if (Widget() != nullptr) g_signal_connect(Widget(), "scroll-event", G_CALLBACK(OnScroll), nullptr);
  return 1;
}

void UIRichEdit::SetTextFormat(const CHARFORMAT& cf, bool clearBold) {
  // Once cleared, bold stays off: nothing here sets it back.
  if (clearBold) m_cf.dwEffects &= ~CFE_BOLD;
  m_cf.yHeight = cf.yHeight;
  m_cf.crTextColor = cf.crTextColor;
  std::memcpy(m_cf.szFaceName, cf.szFaceName, sizeof m_cf.szFaceName);
  // Keeps the name terminated even when cf fills all 32 bytes.
  m_cf.szFaceName[sizeof m_cf.szFaceName - 1] = '\0';
  Apply();
}

void UIRichEdit::Apply() {
  LOGFONT lf{};
  // A negative height asks for the character height in pixels.
  lf.lfHeight = -TwipsToPixels(m_cf.yHeight);
  lf.lfWeight = (m_cf.dwEffects & CFE_BOLD) ? 700 : 400;
  std::memcpy(lf.lfFaceName, m_cf.szFaceName, sizeof lf.lfFaceName);
  lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
  SetFont(platform::Font::Create(lf));
  SetColors(BackgroundColor(), static_cast<int>(m_cf.crTextColor));
  if (GtkWidget* w = Widget(); w != nullptr && m_pf.bLineSpacingRule == 1) {
    // One and a half lines: half a line of space under every line.
    const int half = (-lf.lfHeight) / 2;
    gtk_text_view_set_pixels_below_lines(GTK_TEXT_VIEW(w), half);
    gtk_text_view_set_pixels_inside_wrap(GTK_TEXT_VIEW(w), half);
  }
}

LRESULT UIRichEdit::OnCreate(WPARAM, LPARAM) {
  m_clrBack = 0xFFFFFF;
  return 0;
}

LRESULT UIRichEdit::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  // LOWORD holds the key flags; a swallowed wheel returns 1 without the default handling.
  if (RichEditSwallowsWheel(LOWORD(wParam))) return 1;
  return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

const MessageMap* UIRichEdit::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIRichEdit::OnCreate>(WM_CREATE),
      OnMessage<&UIRichEdit::OnMouseWheel>(WM_MOUSEWHEEL),
  };
  static const MessageMap kMap(CRichEditCtrl::ClassMessageMap(), kEntries);
  return &kMap;
}
