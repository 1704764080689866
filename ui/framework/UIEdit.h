// The skinned edit box: its own background and text colours, a grey cue
// text while it is empty and unfocused, an optional hand cursor and click
// forwarding (a window told of every left click before the caret moves).
// Built over the native CEdit: a single-line edit shows the cue as the
// entry's placeholder, a multi-line one paints it over the text view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/DCTypes.h"
#include "platform/ui/NativeEdit.h"

inline constexpr COLORREF kCueTextColor = 0x808080;
inline constexpr unsigned kCueTextFormat = DT_SINGLELINE | DT_VCENTER;  // 0x24

// The cue shows while the text is empty, the cue is not, and the edit does
// not have the focus.
bool EditCueShown(std::string_view text, std::string_view cue, bool focused);
// Where the cue goes in the client rectangle: 4 pixels in from the left,
// less the vertical scroll bar when there is one.
RECT EditCueRect(const RECT& client, bool vscroll, int scrollBarWidth);

class UIEdit : public CEdit {
 public:
  UIEdit();
  ~UIEdit() override;

  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);

  void SetLogFont(const LOGFONT& lf);
  // Stores the cue text (GBK) and repaints.
  void SetCueText(std::string_view gbk);
  const std::string& CueText() const { return GetCueBanner(); }
  // Background (below 0: not painted, the theme's shows; kEditTransparent:
  // the parent's painting shows) and text colour, 0x00BBGGRR.
  void SetEditColors(int bg, int fg);
  bool CueShownNow() const;
  // The edit spans the box its page's picture draws around it (parent
  // pixels) and keeps its text where its window is now: a click anywhere on
  // the drawn box focuses it. Its background goes transparent, so the
  // box's own frame shows.
  void CoverBox(const RECT& box);

  int m_clrBack = 0xFFFFFF;   // 0x00BBGGRR, below 0 not painted
  int m_clrText = 0;          // 0x00BBGGRR
  std::uint8_t m_handCursor = 0;
  HWND m_hwndClickTarget = nullptr;  // told WM_LBUTTONDOWN (0, 0) before every left click

 protected:
  LRESULT OnCreate(WPARAM, LPARAM);
  void OnDestroy();
  void OnFocusChange() { Invalidate(1); }
  LRESULT OnSetCursor(WPARAM, LPARAM);
  void OnLButtonDown(WPARAM, LPARAM);
  // A press on the edit's own window beside its text (the box's margin).
  void OnBoxPress(WPARAM, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  friend struct UIEditSignals;
  void Hook();
  bool m_hooked = false;
  bool m_focused = false;
};
