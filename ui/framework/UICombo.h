// The skinned drop-down combo box: background and text colours for its edit
// and list parts, a grey cue text while its edit part is empty and
// unfocused, and an image arrow button painted from a four-row strip
// (normal, hover, dropped, disabled). Built over the native CComboBox: the
// cue is the edit part's placeholder and the strip row is painted over the
// toolkit's own arrow, on the right, as wide as the combo is high. The
// toolkit shows the placeholder while the edit part is empty and unfocused,
// which is when the cue is to be drawn in place of the edit part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/DCTypes.h"
#include "platform/ui/NativeCombo.h"

namespace platform {
class Image;
}

// Row of the arrow strip: 3 disabled, else 2 while the list is down, else 1
// while hovered, else 0.
int ComboArrowRow(bool disabled, bool dropped, bool hover);
// Arrow rectangle from the client rectangle and the toolkit's button
// rectangle: (B.left - 1, C.top + 1, B.right + 1, C.bottom - 1).
RECT ComboArrowRect(const RECT& client, const RECT& button);

class UICombo : public CComboBox {
 public:
  UICombo();
  ~UICombo() override;

  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
  void SetLogFont(const LOGFONT& lf);
  void SetCueText(std::string_view gbk);
  // The arrow strip; shared with the skin element it came from.
  void SetArrowImage(std::shared_ptr<platform::Image> image);
  const std::shared_ptr<platform::Image>& ArrowImage() const { return m_arrow; }
  // Background and text colour of the whole control, 0x00BBGGRR.
  void SetComboColors(int bg, int fg);
  int BackColor() const { return m_clrBack; }
  int TextColor() const { return m_clrText; }
  // The arrow row the control shows now.
  int ArrowRowNow() const;
  bool IsHover() const { return m_hover != 0; }
  bool IsFocused() const { return m_focused != 0; }

 protected:
  LRESULT OnCreate(WPARAM, LPARAM);
  void OnDestroy();
  void OnMouseMove(WPARAM, LPARAM);
  void OnMouseHover();
  void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 private:
  friend struct UIComboSignals;
  void Hook();
  void Redraw();
  int m_clrBack = 0xFFFFFF;  // 0x00BBGGRR
  int m_clrText = 0;         // 0x00BBGGRR
  std::shared_ptr<platform::Image> m_arrow;
  std::uint8_t m_focused = 0;
  std::uint8_t m_hover = 0;
  bool m_hooked = false;
  void* m_css = nullptr;  // GtkCssProvider of the colours
};
