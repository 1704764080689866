// Native edit controls. Stands in for the Win32 EDIT control (CEdit) and
// the rich edit control (CRichEditCtrl), over GtkEntry (single line,
// password) and GtkTextView (ES_MULTILINE, rich edit).
//
// Texts in and out are GBK. The parent is told EN_CHANGE after every change
// of the text (also one made by SetWindowText, as Windows does), and
// EN_SETFOCUS/EN_KILLFOCUS. Positions (SetSel) count characters.
// The edit's window also gets WM_KEYDOWN and WM_CHAR for the keys typed into
// it, as a notice: the toolkit edits the text, so a subclass limits what may
// be typed with ES_NUMBER and SetLimitText rather than by swallowing WM_CHAR.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"
#include "platform/ui/WinStyles.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {
class Font;
}

// A background "colour" that paints no background: what lies under the
// control (the parent's own painting) shows through, as a transparent
// rich edit does.
inline constexpr int kEditTransparent = -2;

class CEdit : public CWnd {
 public:
  CEdit() = default;
  ~CEdit() override;

  // style: WS_* | ES_* (ES_PASSWORD, ES_READONLY, ES_MULTILINE, ES_NUMBER,
  // ES_CENTER/ES_RIGHT, WS_VSCROLL). Non-zero on success.
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);

  // The grey text shown while the edit is empty (GBK).
  void SetCueBanner(std::string_view gbk);
  const std::string& GetCueBanner() const { return m_cue; }
  // Most characters the user may type; 0: no limit.
  void SetLimitText(int chars);
  // Selects characters [start, end); end -1: to the end; start -1: none.
  void SetSel(int start, int end);
  // Replaces the selection (or inserts at the caret) with the text (GBK).
  void ReplaceSel(std::string_view gbk);
  void SetReadOnly(BOOL readOnly = 1);
  // Password masking on or off; ch 0 shows the text.
  void SetPasswordChar(char ch);
  // Background and text colours, 0x00BBGGRR (-1 keeps the theme's;
  // kEditTransparent for the background lets the parent's painting show).
  void SetColors(int bg, int fg);
  int BackgroundColor() const { return m_bg; }
  int TextColor() const { return m_fg; }
  void SetFont(std::shared_ptr<platform::Font> font);
  const std::shared_ptr<platform::Font>& GetFont() const { return m_font; }
  int GetLineCount() const;
  // Moves the text inward from the window's edges by these pixels (left,
  // top, right, bottom), beyond the toolkit's own padding: a window that
  // spans a whole drawn box keeps its text where the box wants it. A
  // single-line edit centres its line vertically and uses left and right.
  void SetTextInset(const RECT& inset);
  // Whether the text typed or pasted so far is held whole by the GBK text
  // GetWindowText gives: false when a character GBK has no place for (an
  // emoji, a zero-width or direction mark) would come out as '?'. A form that
  // stores or sends the text asks before taking it.
  bool TextFitsCodePage() const;

  // The GTK widget doing the editing (GtkEntry or GtkTextView).
  GtkWidget* Widget() const { return m_widget; }

 protected:
  // Called by the text view variant to style its text; GtkEntry otherwise.
  bool IsMultiline() const { return m_multiline; }
  void EmitChange();

  GtkWidget* m_widget = nullptr;    // GtkEntry or GtkTextView
  bool m_multiline = false;
  std::string m_cue;                // GBK
  std::shared_ptr<platform::Font> m_font;
  int m_bg = -1;                    // 0x00BBGGRR, -1 theme, kEditTransparent none
  int m_fg = -1;
  int m_limit = 0;                  // characters, 0 no limit
};

// The rich edit control: a multi-line edit whose appended text may carry
// its own colour and weight.
class CRichEditCtrl : public CEdit {
 public:
  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CEdit::Create(style | ES_MULTILINE, rc, parent, id);
  }
  // Appends text (GBK) in the colour (0x00BBGGRR, -1 the default) and weight.
  void AppendText(std::string_view gbk, int color = -1, bool bold = false);
  void SetBackgroundColor(COLORREF color) { SetColors(static_cast<int>(color), TextColor()); }
};
