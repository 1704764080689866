// The control factory: pages and pop-ups turn skin elements into live
// controls with these functions in OnInitDialog. Each takes the element by
// value (the copy shares its pictures), creates the control as a child of
// the parent with the command id, applies the element's settings and
// returns 0; a failed window creation is not reported.
//
// The rules (which colour counts, which style an edit gets) are plain
// functions, checked without a display; the Create functions apply them.
// Buttons, pictures and web views are the skinned classes' own: the factory
// asks of them only
//   button:  BOOL Create(const std::string& text, DWORD style, const RECT&, CWnd* parent, UINT id)
//            void ApplySkinLook(const SkinButtonLook&)
//   picture: BOOL Create(std::string_view text, DWORD style, const RECT&, CWnd* parent, UINT id)  (CStatic)
//   web:     BOOL Create(DWORD style, const RECT&, CWnd* parent, UINT id)
//            void Navigate(const std::string& urlGbk), void RegisterWindow(HWND)
// and a combo with SetArrowImage(std::shared_ptr<platform::Image>) gets the element's arrow.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"
#include "platform/ui/Font.h"
#include "platform/ui/NativeCombo.h"
#include "platform/ui/NativeEdit.h"
#include "platform/ui/WinStyles.h"
#include "ui/framework/TSkinElement.h"

namespace platform {
class Image;
}

// The font of an element: height FontSize unchanged (negative: character
// height, positive: cell height), weight FontWeight, face FontType cut to
// 31 bytes without splitting a double-byte character; every other field 0.
LOGFONT SkinLogFont(const TSkinElement& el);

// What a skinned button takes from its element.
struct SkinButtonLook {
  std::string text;                                // caption (GBK)
  std::shared_ptr<platform::Image> normalImage;    // strip of four states
  std::shared_ptr<platform::Image> checkedImage;   // checked strip
  // Text colours for normal, hover, pressed, checked, disabled; a state
  // whose colour is not set keeps the button's default.
  std::array<int, 5> textColors{};                 // 0x00BBGGRR
  std::array<bool, 5> textColorSet{};
  bool leftAligned = false;     // format DT_SINGLELINE | DT_VCENTER (0x24) instead of the default centred one
  bool checkLayout = false;     // picture left, text right
  RECT margins;                 // text margins l, t, r, b (pixels)
  bool underline = false;
  int underlineColor = -1;      // 0x00BBGGRR, -1 none
  int fillColor = -1;           // 0x00BBGGRR, -1 no fill
  bool hasFont = true;          // false: keep the button's default font
  LOGFONT font;
  bool handCursor = false;
  std::string tipText;          // GBK; the tooltip is made even when empty
};

inline constexpr unsigned kSkinButtonLeftFormat = DT_SINGLELINE | DT_VCENTER;  // 0x24

// A colour field counts when it is 0 or more (0 is black, a real colour);
// the fill only when non-zero (a missing "bgColor" reads 0: no fill).
SkinButtonLook ButtonLookFromSkin(const TSkinElement& el, int centred);

// What an edit takes from its element and flags.
struct SkinEditSetup {
  DWORD style = 0;          // WS_* | ES_*
  bool textIsWindowText = false;  // DefText is the window text (else the cue text)
  std::string text;         // DefText (GBK)
  int bg = 0;               // background 0x00BBGGRR (a missing colour is black)
  int fg = 0;               // text colour
  LOGFONT font;
};

inline constexpr DWORD kSkinPasswordEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL;  // 0x500100A0
inline constexpr DWORD kSkinTextPanelStyle = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;                   // 0x50000804
inline constexpr DWORD kSkinDefaultEditStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE;                               // 0x50000004
inline constexpr DWORD kSkinComboStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL;      // 0x50010042

// The box the skin's page picture draws around an input element (frame=1
// in tools/skin/layout.txt): 8 pixels out on the sides, 6 above and below.
// An edit made for the element spans it (UIEdit::CoverBox).
inline RECT DrawnFieldBox(const RECT& element) {
  return RECT{element.left - 8, element.top - 6, element.right + 8, element.bottom + 6};
}

// The flags are tested in this order: password, display text, style.
SkinEditSetup EditSetupFromSkin(const TSkinElement& el, int password, int displayText, DWORD style);

// The page-title button of the account pages.
inline constexpr RECT kTitleButtonRect{113, 7, 193, 27};
inline constexpr int kTitleButtonColor = 0x717171;
inline constexpr int kTitleButtonResource = 304;
SkinButtonLook TitleButtonLook(const std::string& captionGbk, std::shared_ptr<platform::Image> image);
// The title button's picture (PNG resource 304), decoded once.
std::shared_ptr<platform::Image> TitleButtonImage();

// ---- The factory functions ----------------------------------------------

template <class Button>
int CreateSkinButton(Button& button, CWnd* parent, TSkinElement el, UINT id, int centred) {
  const SkinButtonLook look = ButtonLookFromSkin(el, centred);
  button.Create(look.text, WS_CHILD | WS_VISIBLE, el.rect, parent, id);
  button.ApplySkinLook(look);
  return 0;
}

template <class Combo>
int CreateSkinCombo(Combo& combo, CWnd* parent, TSkinElement el, UINT id) {
  CComboBox& base = combo;
  base.Create(kSkinComboStyle, el.rect, parent, id);
  if constexpr (requires { combo.SetArrowImage(el.bgImage); }) combo.SetArrowImage(el.bgImage);
  base.SetCueBanner(el.DefText);
  base.SetFont(platform::Font::Create(SkinLogFont(el)));
  return 0;
}

int CreateSkinEdit(CEdit& edit, CWnd* parent, UINT id, TSkinElement el, int password, int displayText, DWORD style);

template <class Picture>
int CreateSkinPicture(Picture& picture, CWnd* parent, TSkinElement el, UINT id) {
  picture.Create(el.DefText, WS_CHILD, el.rect, parent, id);
  return 0;
}

template <class Web>
int CreateSkinWeb(CWnd* parent, const char* urlGbk, Web& web, TSkinElement el, UINT id) {
  web.Create(WS_CHILD | WS_VISIBLE, el.rect, parent, id);
  web.Navigate(urlGbk != nullptr ? std::string(urlGbk) : el.pageUrl);
  web.RegisterWindow(parent ? parent->m_hWnd : nullptr);
  return 0;
}

template <class Button>
int CreateTitleButton(Button& button, CWnd* parent, const std::string& captionGbk, UINT id) {
  const SkinButtonLook look = TitleButtonLook(captionGbk, TitleButtonImage());
  button.Create(captionGbk, WS_CHILD | WS_VISIBLE, kTitleButtonRect, parent, id);
  button.ApplySkinLook(look);
  return 0;
}
