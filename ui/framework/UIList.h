// The owner-drawn lists. A UIList knows only how many rows it has, how tall
// they are, which one is selected, which one is under the mouse and how far
// it is scrolled; the parent paints every visible row (WM_UI_DRAWITEM with a
// TDrawItem) into one off-screen bitmap and gets the list's mouse clicks
// with the position made row-relative. UIListCtrl also forwards
// WM_MOUSEHOVER and moves the selection with the mouse.
//
// The geometry, the scrolling steps and the click position rewrite are plain
// functions below, so they are checked without a display.
//
// The scroll bar is the list's own: a thin thumb painted at the right edge
// while the rows do not fit (WS_VSCROLL is set then, as the wheel handler
// asks). The wheel and OnVScroll move it; in the bar's strip the thumb can
// be dragged and a press above or below it pages up or down. Every button
// message over the bar's strip, and the release of a press that began there,
// belong to the bar and never reach the parent as row clicks.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"
#include "ui/framework/TDrawItem.h"

namespace platform {
class DC;
class Font;
}  // namespace platform

// Scroll request codes of WM_VSCROLL (Windows values).
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

struct ListMetrics {
  int itemHeight = 40;     // pixels, every row
  int selectedExtra = 20;  // pixels added to the selected row
  int selected = 0;        // selected row, -1 none
  int scroll = 0;          // pixels scrolled from the top
};

struct ListRowSpan {
  int top;
  int bottom;
};

// Where row i lies in a client area whose top is clientTop: the selected
// row is itemHeight + selectedExtra tall and the rows after it move down.
ListRowSpan ListRowPosition(int i, const ListMetrics& m, int clientTop);
// Height of the content: itemHeight x rows + selectedExtra (the extra counts
// even with no selection).
int ListContentHeight(const ListMetrics& m, int rows);
// The largest scroll position that still shows the last row at the bottom.
int ListMaxScroll(const ListMetrics& m, int rows, int clientHeight);
// The new position for a scroll request, with the bar's page and maximum;
// nullopt for requests that change nothing (SB_THUMBPOSITION, SB_ENDSCROLL).
// A line request moves a whole page. Never below 0.
std::optional<int> ListScrollStep(int position, int code, int trackPos, int page, int max);
// The scroll position nearest to `scroll` that shows row i whole in a client
// area `clientHeight` pixels tall (the row's top when it is taller), within
// 0 and ListMaxScroll.
int ListScrollToShow(int scroll, int i, const ListMetrics& m, int rows, int clientHeight);
// The scroll bar's thumb in client pixels, for a client area of `height`
// pixels starting at clientTop that shows `content` pixels of rows.
ListRowSpan ListThumbSpan(int scroll, int height, int content, int clientTop);
// The scroll position that puts the thumb's top at thumbTop (the inverse of
// ListThumbSpan, not yet clamped: OnVScroll's SB_THUMBTRACK clamps it).
int ListScrollForThumb(int thumbTop, int height, int content, int clientTop);

// The position a forwarded click carries: x kept, y made relative to the
// start of the hovered row k in content coordinates (y - h x k + scroll);
// with no hovered row (-1) that is y + h + scroll. Packed as 16-bit values.
LPARAM ListForwardedPosition(LPARAM lParam, int itemHeight, int hoverIndex, int scroll);
// The row under a point of the client area (client rectangle R), as the
// painting finds the hovered row: strictly inside the row's span and the
// list's width; -1 when the point is on no row of `rows`.
int ListRowAt(POINT pt, const ListMetrics& m, const RECT& R, int rows);

class UIList : public CWnd {
 public:
  UIList();
  ~UIList() override;

  // Resets the fields (scroll 0, selection 0, hover -1, rows 40 high, extra
  // 20, no rows), makes the brush and font and creates the window
  // (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN) at rc. Non-zero on success.
  static BOOL CreateList(UIList* list, CWnd* parent, const RECT& rc, UINT id);

  // Scrolls by a WM_VSCROLL code; pages call it from their own wheel handlers.
  void OnVScroll(int code, int trackPos = 0);

  // Paints the background and asks `send` to paint the empty background and
  // every visible row, as the window does with its parent. cursor: the
  // pointer in client coordinates, or nullopt when it is outside. Sets the
  // hover index; clamps the scroll position to the content first.
  using RowPainter = std::function<LRESULT(UINT message, TDrawItem* item)>;
  void PaintRows(platform::DC& dc, const RECT& client, std::optional<POINT> cursor, const RowPainter& send);

  // Owners set these directly and repaint.
  int m_nItemHeight = 40;     // pixels
  int m_nSelectedExtra = 20;  // pixels
  int m_nScrollPos = 0;       // pixels from the top
  int m_nHoverIndex = -1;     // row under the mouse (at the last paint or click), -1 none
  int m_nSelected = 0;        // -1 none
  int m_nCount = 0;           // rows of group 1 (WM_UI_DRAWITEM)
  int m_nCount2 = 0;          // rows of group 2 (WM_UI_DRAWITEM2)
  COLORREF m_clrBack = 0xF7F7F7;  // background fill 0x00BBGGRR

  ListMetrics Metrics() const { return {m_nItemHeight, m_nSelectedExtra, m_nSelected, m_nScrollPos}; }
  // The scroll bar as the last paint left it.
  bool ScrollBarShown() const { return m_scrollShown; }
  int ScrollPage() const { return m_scrollPage; }
  int ScrollMax() const { return m_scrollMax; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool m_forwardHover = false;  // UIListCtrl: WM_MOUSEHOVER forwarded and moves the selection

  LRESULT OnCreate(WPARAM, LPARAM);
  void OnPaint();
  LRESULT OnEraseBkgnd() { return 1; }
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM);
  void OnVScrollMsg(WPARAM wParam, LPARAM);
  void OnMouseMove(WPARAM, LPARAM lParam);
  void OnMouseHover();
  void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  // The scroll bar's share of the mouse: true when the message was the bar's
  // (a press in its strip, or a move or release while the thumb is dragged).
  bool ScrollBarMouse(UINT message, LPARAM lParam);
  // The point (client pixels) lies on the scroll bar's strip while it shows.
  bool OverScrollBar(POINT pt, const RECT& client) const;

 private:
  std::shared_ptr<platform::Font> m_font;  // height -12, weight 400, "微软雅黑"
  POINT m_mouse{};         // last pointer position seen, client pixels
  bool m_mouseIn = false;  // the pointer is inside (between a move and a leave)
  bool m_scrollShown = false;
  int m_scrollPage = 0;    // pixels, the client height at the last paint
  int m_scrollMax = 0;     // pixels, the content height at the last paint
  bool m_dragging = false; // the thumb is being dragged (the list has the capture)
  int m_dragGrab = 0;      // pixels from the thumb's top to where it was taken
  UINT m_barPressed = 0;   // WM_xBUTTONDOWN of a press on the bar not yet released, 0 none
};

class UIListCtrl : public UIList {
 public:
  UIListCtrl() { m_forwardHover = true; }
};
