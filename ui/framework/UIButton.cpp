// The skinned push button.
//
// Mouse states:  idle --move--> (hover after 5 ms rest) --leave--> idle
//                any --left down--> pressed (captured) --up inside--> BN_CLICKED
//                second press of a double click --> BN_DOUBLECLICKED (not pressed)
//                pressed --pointer out--> shown unpressed until it comes back

#include "ui/framework/UIButton.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Tooltip.h"
#include "platform/ui/WinStyles.h"
#include "ui/framework/ControlFactory.h"

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnMessage;

// Tests run from strongest state to weakest, so disabled wins over everything: ODS_DISABLED |
// ODS_SELECTED with hover set gives row 3 in the disabled colour. The checked colour is used only
// in the idle row 0.
ButtonStateLook ButtonStateFor(UINT odsState, bool hover, bool checked, const ButtonColors& c) {
  if (odsState & ODS_DISABLED) return {3, c.disabled};
  if (odsState & ODS_SELECTED) return {2, c.pressed};
  if (hover) return {1, c.hover};
  return {0, checked ? c.checked : c.normal};
}

ButtonLayout ButtonLayoutFor(const RECT& item, int imageWidth, int imageHeight, const RECT& m, bool checkLayout,
                             bool hasText) {
  ButtonLayout out{};
  const int w = imageWidth;
  // The strip holds four rows stacked vertically, so one row is a quarter of its height. A 16 x 64
  // strip gives w = 16 and h = 16.
  const int h = imageHeight / 4;
  const int H = item.bottom - item.top;
  out.text = item;
  if (checkLayout && h > 0) {
    // The picture is scaled to the item's height, so its width becomes H * w / h. For a
    // 24-pixel-high item, a 16 x 16 row and m.left = 2, the text starts at 0 + 4 + 24 + 2 = 30.
    // The hasText step below then moves it to 32.
    out.text = RECT{item.left + 2 * m.left + (H * w / h) + 2, item.top + m.top, item.right - m.right,
                    item.bottom - m.bottom};
  }
  // A strip shorter than four pixels gives h = 0, and the image rectangle stays all zero. Paint
  // treats a zero-width rectangle as "no picture".
  if (w > 0 && h > 0) {
    // Centres the row vertically: H = 24 and h = 16 give y = 4 and an image rectangle from 4 to
    // 20.
    const int y = H / 2 - h / 2;
    out.image = RECT{item.left, item.top + y, item.left + w, item.top + y + h};
  }
  if (hasText) {
    out.text.left += m.left;
    out.text.top += m.top;
    out.text.right -= m.right;
    out.text.bottom -= m.bottom;
  }
  return out;
}

UIButton::UIButton() { Reset(); }

UIButton::~UIButton() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void UIButton::Reset() {
  // Reset restores every look setting to its default. It leaves m_tooltip and m_tipText alone, and
  // the constructor, OnCreate and OnDestroy all call it.
  m_font = platform::Font::Create(-14, 400, "宋体");
  m_imgNormal.reset();
  m_imgChecked.reset();
  m_current.reset();
  m_colors = ButtonColors{};
  m_clrFill = -1;
  m_format = kButtonDefaultFormat;
  m_margins = RECT{0, 0, 0, 0};
  m_checkLayout = 0;
  m_hover = 0;
  m_checked = 0;
  m_underline = 0;
  m_clrUnderline = 0;
  m_handCursor = 0;
  m_pressed = false;
  m_pressedInside = false;
}

BOOL UIButton::Create(const std::string& text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  return CreateEx(0, style, rc, parent, id, text);
}

void UIButton::ApplySkinLook(const SkinButtonLook& look) {
  m_imgNormal = look.normalImage;
  m_imgChecked = look.checkedImage;
  COLORREF* slots[5] = {&m_colors.normal, &m_colors.hover, &m_colors.pressed, &m_colors.checked, &m_colors.disabled};
  for (int i = 0; i < 5; ++i) {
    if (look.textColorSet[i]) *slots[i] = static_cast<COLORREF>(look.textColors[i]);
  }
  if (look.leftAligned) m_format = kSkinButtonLeftFormat;
  m_checkLayout = look.checkLayout ? 1 : 0;
  m_margins = look.margins;
  m_underline = look.underline ? 1 : 0;
  if (look.underlineColor >= 0) m_clrUnderline = static_cast<COLORREF>(look.underlineColor);
  if (look.fillColor >= 0) m_clrFill = look.fillColor;
  if (look.hasFont) SetLogFont(look.font);
  m_handCursor = look.handCursor ? 1 : 0;
  SetTipText(look.tipText);
  if (m_hWnd != nullptr) Invalidate(0);
}

void UIButton::SetLogFont(const LOGFONT& lf) {
  m_font = platform::Font::Create(lf);
  if (m_hWnd != nullptr) Invalidate(1);
}

void UIButton::SetTipText(std::string_view gbk) {
  m_tipText = std::string(gbk);
  if (!m_tooltip) {
    m_tooltip = std::make_unique<platform::ui::Tooltip>();
    m_tooltip->Create(this);
    m_tooltip->AddTool(this, gbk);
  } else {
    m_tooltip->UpdateTipText(gbk, this);
  }
  m_tooltip->Activate(1);
}

const std::string& UIButton::TipText() const { return m_tipText; }

void UIButton::SetCheck(std::uint8_t checked) {
  m_checked = checked;
  if (m_hWnd != nullptr) Invalidate(0);
}

UINT UIButton::OwnerDrawState() const {
  UINT state = 0;
  if (m_hWnd != nullptr && !IsWindowEnabled()) state |= ODS_DISABLED;
  if (m_pressed && m_pressedInside) state |= ODS_SELECTED;
  return state;
}

void UIButton::Paint(platform::DC& dc, const RECT& item, UINT odsState, std::string_view caption) {
  // The strip is picked again on every paint, so SetCheck or a change of m_imgChecked only needs a
  // repaint.
  m_current = m_checked ? m_imgChecked : m_imgNormal;
  const ButtonStateLook look = ButtonStateFor(odsState, m_hover != 0, m_checked != 0, m_colors);
  // A strip that failed to decode counts as none: there is no picture, and the layout uses a 0 x 0
  // strip.
  const platform::Image* image = (m_current && m_current->Ok()) ? m_current.get() : nullptr;
  const ButtonLayout layout = ButtonLayoutFor(item, image ? image->Width() : 0, image ? image->Height() : 0,
                                              m_margins, m_checkLayout != 0, !caption.empty());
  // The fill is drawn first, so the strip row and the caption land on top of it.
  if (m_clrFill >= 0) dc.FillSolidRect(item, static_cast<COLORREF>(m_clrFill));
  if (image != nullptr && layout.image.right > layout.image.left) {
    const int w = layout.image.right - layout.image.left;
    const int h = layout.image.bottom - layout.image.top;
    // The source rectangle is the state's row of the strip. Row 2 with h = 16 reads from y = 32.
    dc.DrawImage(*image, layout.image.left, layout.image.top, w, h, 0, look.row * h, w, h);
  }
  // Saving and restoring the DC state undoes the selected font, text colour and background mode
  // for whoever paints next into the same context.
  const int saved = dc.SaveDC();
  if (m_font) dc.SelectFont(m_font);
  RECT text = layout.text;
  if (!caption.empty()) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(look.color);
    dc.DrawText(caption, text, m_format);
  }
  if (m_underline) {
    const SIZE size = dc.GetTextExtent(caption);
    // Centres the underline under the caption's extent within the text rectangle. With text.left =
    // 10, text.right = 110 and cx = 40, x = 40. The y comes from the item's top, one pixel below
    // one line of text.
    const int x = text.left + (text.right - size.cx - text.left) / 2;
    const int y = item.top + size.cy + 1;
    if (size.cx > 0) dc.FillSolidRect(RECT{x, y, x + size.cx, y + 1}, m_clrUnderline);
  }
  dc.RestoreDC(saved);
}

LRESULT UIButton::OnCreate(WPARAM, LPARAM) {
  // Settings belong after creation: the window starts from the defaults.
  auto tooltip = std::move(m_tooltip);
  Reset();
  m_tooltip = std::move(tooltip);
  return 0;
}

void UIButton::OnDestroy() {
  // Releasing capture here stops a destroyed button from keeping the mouse.
  if (GetCapture() == m_hWnd) ReleaseCapture();
  m_tooltip.reset();
  Reset();
}

LRESULT UIButton::OnSetCursor(WPARAM, LPARAM) {
  SetCursor(LoadCursor(nullptr, m_handCursor ? IDC_HAND : IDC_ARROW));
  return 1;
}

void UIButton::OnMouseMove(WPARAM, LPARAM lParam) {
  // Hover and leave notices fire only once per TrackMouseEvent call, so tracking is re-armed on
  // every move. The hover notice comes after a 5 ms rest.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 5};
  ::TrackMouseEvent(&tme);
  if (m_pressed) {
    RECT rc;
    GetClientRect(&rc);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The test is half-open, like the client rectangle. While captured, the coordinates can be
    // negative or beyond the edge.
    const bool inside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
    // The button repaints only when the pointer crosses the edge. OwnerDrawState then shows it
    // pressed or unpressed.
    if (inside != m_pressedInside) {
      m_pressedInside = inside;
      Invalidate(0);
    }
  }
}

void UIButton::OnMouseHover() {
  // Repeated hover notices while already hovering cause no repaint.
  if (m_hover) return;
  m_hover = 1;
  Invalidate(0);
}

void UIButton::OnMouseLeave() {
  m_hover = 0;
  Invalidate(0);
}

void UIButton::OnLButtonDown(WPARAM, LPARAM) {
  if (!IsWindowEnabled()) return;
  m_pressed = true;
  m_pressedInside = true;
  // Capture makes the button-up message arrive here even when it happens outside the button, so
  // the press always ends.
  SetCapture(m_hWnd);
  Invalidate(0);
}

// An owner-drawn button tells its owner of a double click: the second press
// sends BN_DOUBLECLICKED at once, and its release sends nothing. Owners that
// want every press as a click treat the notice as one more click.
void UIButton::OnLButtonDblClk(WPARAM, LPARAM) {
  // The toolkit reports the second press before the double click: that
  // press is no click of its own.
  if (m_pressed) {
    // Cancels the press that the second down began. Without this, the following button-up would
    // also send BN_CLICKED.
    m_pressed = false;
    m_pressedInside = false;
    if (GetCapture() == m_hWnd) ReleaseCapture();
    Invalidate(0);
  }
  if (!IsWindowEnabled()) return;
  if (CWnd* parent = GetParent()) {
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(GetDlgCtrlID()), BN_DOUBLECLICKED),
                        reinterpret_cast<LPARAM>(m_hWnd));
  }
}

void UIButton::OnLButtonUp(WPARAM, LPARAM) {
  if (!m_pressed) return;
  // The click counts only when the pointer is still over the button at release.
  const bool click = m_pressedInside;
  m_pressed = false;
  m_pressedInside = false;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  // The press state is cleared before the owner is told, so the owner's handler sees the button
  // already released. ReleaseCapture's own WM_CAPTURECHANGED finds m_pressed false and does
  // nothing.
  Invalidate(0);
  if (!click) return;
  if (CWnd* parent = GetParent()) {
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(m_hWnd));
  }
}

void UIButton::OnCaptureChanged() {
  // Capture taken away by another window ends the press without a click.
  if (!m_pressed) return;
  m_pressed = false;
  m_pressedInside = false;
  Invalidate(0);
}

void UIButton::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  Paint(dc, rc, OwnerDrawState(), GetWindowText());
  if (ShowsFocusMark()) PaintFocusMark(dc, rc);
}

bool UIButton::ShowsFocusMark() const {
  return m_hWnd != nullptr && (GetStyle() & WS_TABSTOP) && ::GetFocus() == m_hWnd;
}

void UIButton::PaintFocusMark(platform::DC& dc, const RECT& item) {
  // A dotted frame just inside the button, dark and light dots by turns, so
  // that it shows on a white page and on a coloured button alike.
  const RECT r{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1};
  // Items smaller than 5 x 5 get no mark.
  if (r.right - r.left < 3 || r.bottom - r.top < 3) return;
  auto dot = [&](int x, int y, int i) {
    // The counter i runs on around the whole frame, so colours go in pairs: dots 0 and 1 dark, 2
    // and 3 light, and so on.
    dc.FillSolidRect(RECT{x, y, x + 1, y + 1}, (i / 2) % 2 == 0 ? kFocusMarkDark : kFocusMarkLight);
  };
  int i = 0;
  for (int x = r.left; x < r.right; ++x, ++i) dot(x, r.top, i);
  // Each side starts one dot past the previous side's last one, so no corner is drawn twice and
  // the pattern does not break there.
  for (int y = r.top + 1; y < r.bottom; ++y, ++i) dot(r.right - 1, y, i);
  for (int x = r.right - 2; x >= r.left; --x, ++i) dot(x, r.bottom - 1, i);
  for (int y = r.bottom - 2; y > r.top; --y, ++i) dot(r.left, y, i);
}

LRESULT UIButton::OnGetDlgCode(WPARAM, LPARAM) {
  // Only a button Tab reaches takes Enter and Space: another that holds the
  // focus (given by its page) leaves Enter to the window.
  return (GetStyle() & WS_TABSTOP) ? DLGC_BUTTON : 0;
}

LRESULT UIButton::OnClickMessage(WPARAM, LPARAM) {
  // BM_CLICK notifies the owner directly, without going through the pressed state or repainting.
  if (!IsWindowEnabled()) return 0;
  if (CWnd* parent = GetParent()) {
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(m_hWnd));
  }
  return 0;
}

const MessageMap* UIButton::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIButton::OnCreate>(WM_CREATE),
      OnMessage<&UIButton::OnDestroy>(WM_DESTROY),
      OnMessage<&UIButton::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessage<&UIButton::OnSetCursor>(WM_SETCURSOR),
      OnMessage<&UIButton::OnMouseMove>(WM_MOUSEMOVE),
      OnMessage<&UIButton::OnMouseHover>(WM_MOUSEHOVER),
      OnMessage<&UIButton::OnMouseLeave>(WM_MOUSELEAVE),
      OnMessage<&UIButton::OnLButtonDown>(WM_LBUTTONDOWN),
      OnMessage<&UIButton::OnLButtonDblClk>(WM_LBUTTONDBLCLK),
      OnMessage<&UIButton::OnLButtonUp>(WM_LBUTTONUP),
      OnMessage<&UIButton::OnCaptureChanged>(WM_CAPTURECHANGED),
      OnMessage<&UIButton::OnEnable>(WM_ENABLE),
      OnMessage<&UIButton::OnPaint>(WM_PAINT),
      OnMessage<&UIButton::OnFocusChange>(WM_SETFOCUS),
      OnMessage<&UIButton::OnFocusChange>(WM_KILLFOCUS),
      OnMessage<&UIButton::OnGetDlgCode>(WM_GETDLGCODE),
      OnMessage<&UIButton::OnClickMessage>(BM_CLICK),
  };
  // The map is built once and chains to CWnd's map for messages it does not list. WM_SETFOCUS and
  // WM_KILLFOCUS both just repaint, so the focus mark appears and goes away.
  static const MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
  return &kMap;
}
