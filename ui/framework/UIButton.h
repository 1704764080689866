// The one push button of the program: paints a state row from a vertical
// image strip (four rows: normal, hover, pressed, disabled; a second strip
// while checked), an optional fill, its caption in the state's colour, an
// optional underline; shows a hand cursor and a tooltip, and tracks the
// mouse for its hover state. Its parent gets WM_COMMAND BN_CLICKED.
//
// The choice of row and colour and the layout of picture and caption are
// plain functions, so they are checked without a display; Paint draws the
// button on any device context (a memory bitmap in tests).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"

namespace platform {
class DC;
class Font;
class Image;
namespace ui {
class Tooltip;
}
}  // namespace platform
struct SkinButtonLook;

// Owner-draw state bits (Windows values).
inline constexpr UINT ODS_SELECTED = 0x0001;  // pressed
inline constexpr UINT ODS_DISABLED = 0x0004;

inline constexpr unsigned kButtonDefaultFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS;  // 0x40025

struct ButtonColors {
  COLORREF normal = 0;
  COLORREF hover = 0;
  COLORREF pressed = 0;
  COLORREF checked = 0;   // checked and in no other state
  COLORREF disabled = 0;
};

struct ButtonStateLook {
  int row;         // strip row: 0 normal, 1 hover, 2 pressed, 3 disabled
  COLORREF color;  // caption colour
};

// Disabled before pressed before hover; otherwise row 0 in the checked
// colour when checked, else the normal colour.
ButtonStateLook ButtonStateFor(UINT odsState, bool hover, bool checked, const ButtonColors& colors);

struct ButtonLayout {
  RECT image;  // where the strip row goes (natural size); empty without a picture
  RECT text;   // where the caption is drawn
};

// The item rectangle, the strip's full size (0 x 0 without one), the text
// margins (l, t, r, b) and the check layout. In check layout the caption
// starts right of the scaled picture and the margins are applied twice
// (the left one three times), as the button always did.
ButtonLayout ButtonLayoutFor(const RECT& item, int imageWidth, int imageHeight, const RECT& margins,
                             bool checkLayout, bool hasText);

class UIButton : public CWnd {
 public:
  UIButton();
  ~UIButton() override;

  // A visible owner-drawn button with the caption (GBK). Non-zero on success.
  BOOL Create(const std::string& text, DWORD style, const RECT& rc, CWnd* parent, UINT id);
  // Everything a skin element (or the title button) sets, then a repaint.
  void ApplySkinLook(const SkinButtonLook& look);

  void SetLogFont(const LOGFONT& lf);
  // Creates the tooltip on first use, gives it the text and activates it.
  void SetTipText(std::string_view gbk);
  void SetCheck(std::uint8_t checked);
  std::uint8_t GetCheck() const { return m_checked; }
  bool IsHover() const { return m_hover != 0; }
  bool IsPressed() const { return m_pressed && m_pressedInside; }
  const std::string& TipText() const;
  const std::shared_ptr<platform::Font>& GetFont() const { return m_font; }

  // Paints the whole button into dc for the item rectangle and state bits
  // (ODS_*), with the caption given. The window paints through it.
  void Paint(platform::DC& dc, const RECT& item, UINT odsState, std::string_view caption);
  // ODS_* bits of the window now.
  UINT OwnerDrawState() const;
  // A button Tab reaches (WS_TABSTOP) shows a dotted mark while it holds
  // the keyboard focus; Enter and Space press it then.
  bool ShowsFocusMark() const;
  static void PaintFocusMark(platform::DC& dc, const RECT& item);
  static constexpr COLORREF kFocusMarkDark = 0x282828;   // 0x00BBGGRR
  static constexpr COLORREF kFocusMarkLight = 0xFFFFFF;

  // Owners set these directly and repaint.
  std::shared_ptr<platform::Image> m_imgNormal;   // strip when not checked
  std::shared_ptr<platform::Image> m_imgChecked;  // strip when checked
  ButtonColors m_colors;
  int m_clrFill = -1;                  // 0x00BBGGRR, -1 no fill
  unsigned m_format = kButtonDefaultFormat;  // DT_* flags
  RECT m_margins;                      // text margins l, t, r, b (pixels)
  std::uint8_t m_checkLayout = 0;              // picture left, caption right
  std::uint8_t m_underline = 0;
  COLORREF m_clrUnderline = 0;         // 0x00BBGGRR
  std::uint8_t m_handCursor = 0;

  // The strip the last paint used.
  const std::shared_ptr<platform::Image>& CurrentImage() const { return m_current; }

 protected:
  LRESULT OnCreate(WPARAM, LPARAM);
  void OnDestroy();
  LRESULT OnEraseBkgnd() { return 1; }
  LRESULT OnSetCursor(WPARAM, LPARAM);
  void OnMouseMove(WPARAM, LPARAM);
  void OnMouseHover();
  void OnMouseLeave();
  void OnLButtonDown(WPARAM, LPARAM);
  void OnLButtonDblClk(WPARAM, LPARAM);
  void OnLButtonUp(WPARAM, LPARAM);
  void OnCaptureChanged();
  void OnEnable() { Invalidate(0); }
  void OnFocusChange() { Invalidate(0); }
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnClickMessage(WPARAM, LPARAM);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void Reset();

  std::shared_ptr<platform::Font> m_font;            // default -14 / 400 / "宋体"
  std::unique_ptr<platform::ui::Tooltip> m_tooltip;  // made by the first SetTipText
  std::string m_tipText;  // GBK, the tooltip's text
  std::shared_ptr<platform::Image> m_current;
  std::uint8_t m_hover = 0;
  std::uint8_t m_checked = 0;
  bool m_pressed = false;        // left button went down here and is held
  bool m_pressedInside = false;  // ... and the pointer is over the button
};
