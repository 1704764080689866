// The owner-drawn lists: geometry, painting through the parent, scrolling
// and the forwarding of mouse clicks.
//
// Hover: the row under the pointer is found while painting, from the last
// pointer position the list saw (WM_MOUSEMOVE, cleared by WM_MOUSELEAVE).
// A click is forwarded relative to the row under the click itself: the
// pointer may have crossed rows since the last paint, and the row the user
// aimed at is the one that must act.

#include "ui/framework/UIList.h"

#include <algorithm>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WinStyles.h"

using platform::ui::MessageMap;
using platform::ui::MessageMapEntry;
using platform::ui::OnMessage;

namespace {
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;  // 0x52000000
constexpr COLORREF kThumbColor = 0xC8C8C8;
constexpr int kThumbWidth = 6;  // pixels
constexpr int kMinThumb = 8;    // pixels
// The strip that takes the bar's presses: the thumb and two pixels beside
// it, so the thin bar is not a one-pixel target.
constexpr int kBarHitWidth = kThumbWidth + 2;  // pixels
}  // namespace

ListRowSpan ListRowPosition(int i, const ListMetrics& m, int clientTop) {
  ListRowSpan s{clientTop + i * m.itemHeight - m.scroll, clientTop + (i + 1) * m.itemHeight - m.scroll};
  if (m.selected != -1 && i > m.selected) s.top += m.selectedExtra;
  if (m.selected != -1 && i >= m.selected) s.bottom += m.selectedExtra;
  return s;
}

int ListContentHeight(const ListMetrics& m, int rows) { return m.itemHeight * rows + m.selectedExtra; }

int ListMaxScroll(const ListMetrics& m, int rows, int clientHeight) {
  return std::max(0, ListContentHeight(m, rows) - clientHeight);
}

int ListScrollToShow(int scroll, int i, const ListMetrics& m, int rows, int clientHeight) {
  ListMetrics top = m;
  top.scroll = 0;
  const ListRowSpan row = ListRowPosition(i, top, 0);
  int next = scroll;
  if (row.bottom > next + clientHeight) next = row.bottom - clientHeight;
  if (row.top < next) next = row.top;
  return std::clamp(next, 0, ListMaxScroll(m, rows, clientHeight));
}

std::optional<int> ListScrollStep(int position, int code, int trackPos, int page, int max) {
  const int last = std::max(0, max - page);
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
    case SB_TOP:
      return std::max(0, position - page);
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
    case SB_BOTTOM:
      return std::clamp(position + page, 0, last);
    case SB_THUMBTRACK:
      return std::clamp(std::min(trackPos, last), 0, last);
    default:
      return std::nullopt;
  }
}

ListRowSpan ListThumbSpan(int scroll, int height, int content, int clientTop) {
  if (height <= 0 || content <= 0) return {clientTop, clientTop};
  const int top = clientTop + static_cast<int>(static_cast<long long>(scroll) * height / content);
  const int size = std::max(kMinThumb, static_cast<int>(static_cast<long long>(height) * height / content));
  return {top, std::min(clientTop + height, top + size)};
}

int ListScrollForThumb(int thumbTop, int height, int content, int clientTop) {
  if (height <= 0) return 0;
  return static_cast<int>(static_cast<long long>(thumbTop - clientTop) * content / height);
}

LPARAM ListForwardedPosition(LPARAM lParam, int itemHeight, int hoverIndex, int scroll) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam) - itemHeight * hoverIndex + scroll;
  return MAKELPARAM(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

int ListRowAt(POINT pt, const ListMetrics& m, const RECT& R, int rows) {
  if (pt.x <= R.left || pt.x >= R.right) return -1;
  for (int i = 0; i < rows; ++i) {
    const ListRowSpan s = ListRowPosition(i, m, R.top);
    if (pt.y > s.top && pt.y < s.bottom) return i;
    if (s.top > pt.y) break;
  }
  return -1;
}

UIList::UIList() = default;

UIList::~UIList() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL UIList::CreateList(UIList* list, CWnd* parent, const RECT& rc, UINT id) {
  if (list == nullptr) return 0;
  list->m_nScrollPos = 0;
  list->m_nSelected = 0;
  list->m_nHoverIndex = -1;
  list->m_nItemHeight = 40;
  list->m_nSelectedExtra = 20;
  list->m_nCount = 0;
  list->m_clrBack = 0xF7F7F7;
  list->m_font = platform::Font::Create(-12, 400, "微软雅黑");
  return list->CreateEx(0, kListStyle, rc, parent, id);
}

void UIList::PaintRows(platform::DC& dc, const RECT& R, std::optional<POINT> cursor, const RowPainter& send) {
  // A list that lost rows, or grew taller, must not keep rows scrolled out
  // of sight with no scroll bar left to bring them back.
  m_nScrollPos = std::clamp(m_nScrollPos, 0, ListMaxScroll(Metrics(), m_nCount, R.bottom - R.top));

  if (m_font) dc.SelectFont(m_font);
  dc.SetBkMode(TRANSPARENT);
  m_nHoverIndex = -1;
  dc.FillSolidRect(R, m_clrBack);

  // An empty group lets the parent paint its "nothing here" look over the
  // whole list; a group with rows does not, or that text lies under them.
  TDrawItem item;
  item.hdc = &dc;
  item.rc = R;
  item.index = -1;
  item.state = 0;
  if (send && m_nCount <= 0) send(WM_UI_DRAWEMPTY, &item);
  item.rc = R;
  item.index = -1;
  item.state = 0;
  if (send && m_nCount2 <= 0) send(WM_UI_DRAWEMPTY2, &item);

  const ListMetrics m = Metrics();
  // The pointer over the scroll bar is over no row.
  std::optional<POINT> rowCursor = cursor;
  if (rowCursor && OverScrollBar(*rowCursor, R)) rowCursor.reset();
  auto paintGroup = [&](int count, UINT message) {
    for (int i = 0; i < count; ++i) {
      const ListRowSpan s = ListRowPosition(i, m, R.top);
      unsigned state = (i == m_nSelected) ? kDrawItemSelected : 0;
      if (rowCursor && rowCursor->y > s.top && rowCursor->y < s.bottom && rowCursor->x > R.left &&
          rowCursor->x < R.right) {
        state |= kDrawItemHover;
        m_nHoverIndex = i;
      }
      if (s.bottom < R.top) continue;  // above the visible area
      if (s.top > R.bottom) break;     // below it: the rest are too
      item.rc = RECT{R.left, s.top, R.right, s.bottom};
      item.index = i;
      item.state = state;
      if (send) send(message, &item);
    }
  };
  paintGroup(m_nCount, WM_UI_DRAWITEM);
  paintGroup(m_nCount2, WM_UI_DRAWITEM2);

  const int height = R.bottom - R.top;
  const int content = ListContentHeight(m, m_nCount);
  m_scrollShown = height < content;
  m_scrollPage = height;
  m_scrollMax = content;
  if (m_scrollShown && content > 0) {
    const ListRowSpan thumb = ListThumbSpan(m_nScrollPos, height, content, R.top);
    dc.FillSolidRect(RECT{R.right - kThumbWidth, thumb.top, R.right, thumb.bottom}, kThumbColor);
  }
}

void UIList::OnVScroll(int code, int trackPos) {
  const std::optional<int> next = ListScrollStep(m_nScrollPos, code, trackPos, m_scrollPage, m_scrollMax);
  if (!next) return;
  m_nScrollPos = *next;
  if (m_hWnd != nullptr) Invalidate(1);
}

LRESULT UIList::OnCreate(WPARAM, LPARAM) {
  if (!m_font) m_font = platform::Font::Create(-12, 400, "微软雅黑");
  return 0;
}

void UIList::OnPaint() {
  CPaintDC paint(this);
  RECT R;
  GetClientRect(&R);
  const int w = std::max(1, static_cast<int>(R.right - R.left));
  const int h = std::max(1, static_cast<int>(R.bottom - R.top));
  platform::Bitmap bitmap(w, h);
  {
    platform::DC mem(bitmap);
    std::optional<POINT> cursor;
    if (m_mouseIn) cursor = m_mouse;
    const HWND parent = ::GetParent(m_hWnd);
    PaintRows(mem, R, cursor, [parent](UINT message, TDrawItem* item) -> LRESULT {
      CWnd* p = CWnd::FromHandle(parent);
      return p != nullptr ? p->SendMessage(message, reinterpret_cast<WPARAM>(item), 0) : 0;
    });
    const bool wantBar = m_scrollShown;
    if (((GetStyle() & WS_VSCROLL) != 0) != wantBar) ModifyStyle(wantBar ? 0 : WS_VSCROLL, wantBar ? WS_VSCROLL : 0);
  }
  paint.BitBlt(0, 0, w, h, bitmap, 0, 0);
}

LRESULT UIList::OnMouseWheel(WPARAM wParam, LPARAM) {
  if ((GetStyle() & WS_VSCROLL) == 0) return 0;
  const int delta = static_cast<short>(HIWORD(wParam));
  OnVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP);
  return 1;
}

void UIList::OnVScrollMsg(WPARAM wParam, LPARAM) {
  OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
}

void UIList::OnMouseMove(WPARAM, LPARAM lParam) {
  m_mouse = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_mouseIn = true;
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 5};
  ::TrackMouseEvent(&tme);
}

void UIList::OnMouseHover() { Invalidate(1); }

void UIList::OnMouseLeave() {
  m_mouseIn = false;
  m_nHoverIndex = -1;
  Invalidate(1);
}

bool UIList::OverScrollBar(POINT pt, const RECT& R) const {
  return m_scrollShown && pt.x >= R.right - kBarHitWidth && pt.x < R.right && pt.y >= R.top && pt.y < R.bottom;
}

bool UIList::ScrollBarMouse(UINT message, LPARAM lParam) {
  RECT R;
  GetClientRect(&R);
  const int height = R.bottom - R.top;
  const int y = GET_Y_LPARAM(lParam);
  const bool button = message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK;
  if (m_dragging) {
    if (message == WM_MOUSEMOVE) {
      OnVScroll(SB_THUMBTRACK, ListScrollForThumb(y - m_dragGrab, height, m_scrollMax, R.top));
      return true;
    }
    if (message == WM_LBUTTONUP) {
      m_dragging = false;
      m_barPressed = 0;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      OnVScroll(SB_ENDSCROLL);
      return true;
    }
    return button;
  }
  if (!button) return false;
  // The release of a press that began on the bar is the bar's wherever the
  // pointer went meanwhile, as is every press, release and double click
  // over the bar: none of them is a click on the row beside it.
  const UINT released = message == WM_LBUTTONUP ? WM_LBUTTONDOWN : message == WM_RBUTTONUP ? WM_RBUTTONDOWN
                        : message == WM_MBUTTONUP ? WM_MBUTTONDOWN : 0;
  if (released != 0 && m_barPressed == released) {
    m_barPressed = 0;
    return true;
  }
  if (!OverScrollBar(POINT{GET_X_LPARAM(lParam), y}, R)) return false;
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) m_barPressed = message;
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return true;
  m_barPressed = WM_LBUTTONDOWN;
  const ListRowSpan thumb = ListThumbSpan(m_nScrollPos, height, m_scrollMax, R.top);
  if (y < thumb.top) {
    OnVScroll(SB_PAGEUP);
  } else if (y >= thumb.bottom) {
    OnVScroll(SB_PAGEDOWN);
  } else {
    m_dragging = true;
    m_dragGrab = y - thumb.top;
    ::SetCapture(m_hWnd);
  }
  return true;
}

LRESULT UIList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CAPTURECHANGED) m_dragging = false;
  if ((message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK)) &&
      ScrollBarMouse(message, lParam)) {
    return 0;
  }
  const bool button = message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK;
  // Resting on the scroll bar is resting on no row: it neither tells the
  // parent nor moves the selection.
  RECT client;
  GetClientRect(&client);
  const bool hover = m_forwardHover && message == WM_MOUSEHOVER &&
                     !OverScrollBar(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, client);
  if (button || hover) {
    if (button) {
      // The row under the click, not the one under the pointer at the
      // last paint: both groups share the row positions.
      RECT R;
      GetClientRect(&R);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_nHoverIndex = ListRowAt(at, Metrics(), R, std::max(m_nCount, m_nCount2));
      m_mouse = at;
      m_mouseIn = true;
    }
    const int k = m_nHoverIndex;
    const LPARAM pos = ListForwardedPosition(lParam, m_nItemHeight, k, m_nScrollPos);
    const HWND self = m_hWnd;
    if (CWnd* parent = CWnd::FromHandle(::GetParent(m_hWnd))) {
      parent->SendMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), pos);
    }
    if (CWnd::FromHandle(self) != this) return 0;  // the parent destroyed the list
    if (k >= 0) m_nSelected = k;
    if (button) {
      Invalidate(1);
      return 0;
    }
  }
  if (message == WM_COMMAND) {
    if (CWnd* parent = CWnd::FromHandle(::GetParent(m_hWnd))) parent->PostMessage(message, wParam, lParam);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

const MessageMap* UIList::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIList::OnCreate>(WM_CREATE),
      OnMessage<&UIList::OnPaint>(WM_PAINT),
      OnMessage<&UIList::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessage<&UIList::OnMouseWheel>(WM_MOUSEWHEEL),
      OnMessage<&UIList::OnVScrollMsg>(WM_VSCROLL),
      OnMessage<&UIList::OnMouseMove>(WM_MOUSEMOVE),
      OnMessage<&UIList::OnMouseHover>(WM_MOUSEHOVER),
      OnMessage<&UIList::OnMouseLeave>(WM_MOUSELEAVE),
  };
  static const MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
  return &kMap;
}
