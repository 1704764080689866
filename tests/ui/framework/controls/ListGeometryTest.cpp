// The lists' row geometry, scrolling steps, click position rewrite, and a
// paint on a memory bitmap with a stand-in parent that paints the rows.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "ui/framework/UIList.h"

namespace {

TEST(ListGeometry, RowPositionsTable) {
  struct Case {
    int i, selected, scroll, top;
    ListRowSpan want;
  } cases[] = {
      {0, 0, 0, 0, {0, 60}},     // the selected row is h + e tall
      {1, 0, 0, 0, {60, 100}},   // rows after it move down by e
      {2, 0, 0, 0, {100, 140}},
      {0, 1, 0, 0, {0, 40}},     // rows before the selection keep h
      {1, 1, 0, 0, {40, 100}},
      {0, -1, 0, 0, {0, 40}},    // no selection: every row is h tall
      {3, -1, 0, 0, {120, 160}},
      {2, 0, 50, 0, {50, 90}},   // scrolled by 50
      {1, 0, 0, 10, {70, 110}},  // client top 10
  };
  for (const Case& c : cases) {
    const ListRowSpan s = ListRowPosition(c.i, ListMetrics{40, 20, c.selected, c.scroll}, c.top);
    EXPECT_EQ(s.top, c.want.top) << "row " << c.i << " sel " << c.selected << " scroll " << c.scroll;
    EXPECT_EQ(s.bottom, c.want.bottom) << "row " << c.i << " sel " << c.selected << " scroll " << c.scroll;
  }
  // The content height counts the extra even with no selection.
  EXPECT_EQ(ListContentHeight(ListMetrics{40, 20, -1, 0}, 5), 220);
  EXPECT_EQ(ListMaxScroll(ListMetrics{40, 20, 0, 0}, 5, 100), 120);
  EXPECT_EQ(ListMaxScroll(ListMetrics{40, 20, 0, 0}, 1, 100), 0);
}

TEST(ListScroll, ToShowARowMovesAsLittleAsItMust) {
  // Rows 46 high, no selected extra, 20 rows (920 pixels) in a 374-pixel list: at most 546.
  const ListMetrics m{46, 0, 5, 0};
  struct Case {
    int scroll, row, want;
  } cases[] = {
      {0, 3, 0},        // in view: the list stays
      {200, 6, 200},    // in view further down
      {0, 12, 224},     // below: its bottom at the list's bottom
      {400, 2, 92},     // above: its top at the list's top
      {100, 2, 92},     // half hidden at the top
      {0, 19, 546},     // the last row, at the maximum
      {900, 19, 546},   // a position past the end comes back
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListScrollToShow(c.scroll, c.row, m, 20, 374), c.want) << "scroll " << c.scroll << " row " << c.row;
  }
}

TEST(ListScroll, StepTable) {
  // page 100, maximum 420: the last position is 320.
  struct Case {
    int pos, code, track;
    std::optional<int> want;
  } cases[] = {
      {150, SB_LINEUP, 0, 50},       // a line moves a whole page
      {50, SB_PAGEUP, 0, 0},         // not below 0
      {250, SB_TOP, 0, 150},         // "top" is a page too
      {150, SB_LINEDOWN, 0, 250},
      {250, SB_PAGEDOWN, 0, 320},    // not beyond max - page
      {0, SB_BOTTOM, 0, 100},
      {0, SB_THUMBTRACK, 200, 200},
      {0, SB_THUMBTRACK, 999, 320},
      {120, SB_THUMBPOSITION, 10, std::nullopt},
      {120, SB_ENDSCROLL, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListScrollStep(c.pos, c.code, c.track, 100, 420), c.want) << "pos " << c.pos << " code " << c.code;
  }
  // Content shorter than the page: down stays at 0 instead of going negative.
  EXPECT_EQ(ListScrollStep(0, SB_LINEDOWN, 0, 300, 120), 0);
  EXPECT_EQ(ListScrollStep(0, SB_THUMBTRACK, 50, 300, 120), 0);
}

TEST(ListForwarding, YRewriteTable) {
  struct Case {
    int x, y, hover, scroll, wantY;
  } cases[] = {
      {10, 130, 3, 0, 10},    // 130 - 40*3
      {10, 30, 1, 50, 40},    // 30 - 40 + 50
      {7, 25, -1, 0, 65},     // no hovered row: y + h + p
      {7, 25, -1, 30, 95},
      {7, 5, 2, 0, -75},      // negative results survive the 16-bit packing
  };
  for (const Case& c : cases) {
    const LPARAM lp = ListForwardedPosition(MAKELPARAM(c.x, c.y), 40, c.hover, c.scroll);
    EXPECT_EQ(GET_X_LPARAM(lp), c.x);
    EXPECT_EQ(GET_Y_LPARAM(lp), c.wantY) << "y " << c.y << " hover " << c.hover << " scroll " << c.scroll;
  }
}

TEST(ListForwarding, RowUnderAPointTable) {
  // A 100 x 150 list at client top 0, rows 40 high, selection extra 20.
  struct Case {
    int x, y, selected, scroll, rows, want;
  } cases[] = {
      {50, 10, 0, 0, 5, 0},
      {50, 59, 0, 0, 5, 0},     // the selected row is 60 tall
      {50, 61, 0, 0, 5, 1},
      {50, 60, 0, 0, 5, -1},    // on the line between two rows: none, as painting finds
      {50, 130, -1, 0, 5, 3},   // no selection: 40 each
      {50, 10, -1, 80, 5, 2},   // scrolled by 80
      {50, 130, -1, 0, 3, -1},  // below the last row
      {0, 10, -1, 0, 5, -1},    // on the left edge
      {100, 10, -1, 0, 5, -1},  // on the right edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListRowAt(POINT{c.x, c.y}, ListMetrics{40, 20, c.selected, c.scroll}, RECT{0, 0, 100, 150}, c.rows),
              c.want)
        << c.x << "," << c.y << " sel " << c.selected << " scroll " << c.scroll;
  }
}

struct Sent {
  UINT message;
  int index;
  RECT rc;
  unsigned state;
};

class ListPaint : public ::testing::Test {
 protected:
  // Paints a 100 x 150 list; the stand-in parent paints row i in kRowColours[i % 3].
  std::vector<Sent> Paint(std::optional<POINT> cursor) {
    std::vector<Sent> sent;
    platform::DC dc(bmp);
    list.PaintRows(dc, RECT{0, 0, 100, 150}, cursor, [&](UINT m, TDrawItem* item) -> LRESULT {
      sent.push_back({m, item->index, item->rc, item->state});
      if (m == WM_UI_DRAWITEM) {
        EXPECT_EQ(item->hdc, &dc);
        item->hdc->FillSolidRect(RECT{item->rc.left + 2, item->rc.top + 1, item->rc.right - 10, item->rc.bottom - 1},
                                 kRowColours[item->index % 3]);
      }
      return 0;
    });
    return sent;
  }
  static constexpr COLORREF kRowColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  platform::Bitmap bmp{100, 150};
  UIList list;
};

TEST_F(ListPaint, ParentPaintsOnlyTheVisibleRowsIntoTheOffScreenBitmap) {
  list.m_nCount = 10;
  list.m_nSelected = 1;
  list.m_nScrollPos = 50;
  const std::vector<Sent> sent = Paint(POINT{30, 75});
  ASSERT_GE(sent.size(), 2u);
  // Group 1 has rows: only the empty group 2 is offered its empty look.
  EXPECT_EQ(sent[0].message, WM_UI_DRAWEMPTY2);
  EXPECT_EQ(sent[0].index, -1);
  EXPECT_EQ(sent[0].rc, (RECT{0, 0, 100, 150}));
  // Rows at -50..-10 (0, hidden), -10..50 (1, selected), 50..90, 90..130, 130..170; then stop.
  std::vector<int> rows;
  for (const Sent& s : sent)
    if (s.message == WM_UI_DRAWITEM) rows.push_back(s.index);
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(sent[1].rc, (RECT{0, -10, 100, 50}));
  EXPECT_EQ(sent[1].state, kDrawItemSelected);
  EXPECT_EQ(sent[2].state, kDrawItemHover) << "the cursor at y 75 is over row 2";
  EXPECT_EQ(list.m_nHoverIndex, 2);
  // The pixels: background, then each row in its colour.
  EXPECT_EQ(bmp.GetPixel(50, 20), kRowColours[1]);
  EXPECT_EQ(bmp.GetPixel(50, 70), kRowColours[2]);
  EXPECT_EQ(bmp.GetPixel(50, 110), kRowColours[0]);
  EXPECT_EQ(bmp.GetPixel(50, 50), 0xF7F7F7u) << "the gap between rows shows the background";
  EXPECT_TRUE(list.ScrollBarShown());
  EXPECT_EQ(list.ScrollMax(), 420);
  EXPECT_EQ(list.ScrollPage(), 150);
}

TEST_F(ListPaint, OnlyAnEmptyGroupIsOfferedItsEmptyLook) {
  // A short list must not get "nothing here" painted under its rows.
  struct Case {
    int count1, count2;
    bool empty1, empty2;
  };
  for (const Case c : {Case{0, 0, true, true}, Case{2, 0, false, true}, Case{0, 3, true, false},
                       Case{1, 1, false, false}}) {
    list.m_nCount = c.count1;
    list.m_nCount2 = c.count2;
    list.m_nSelected = -1;
    bool empty1 = false, empty2 = false;
    for (const Sent& s : Paint(std::nullopt)) {
      empty1 = empty1 || s.message == WM_UI_DRAWEMPTY;
      empty2 = empty2 || s.message == WM_UI_DRAWEMPTY2;
    }
    EXPECT_EQ(empty1, c.empty1) << c.count1 << "/" << c.count2;
    EXPECT_EQ(empty2, c.empty2) << c.count1 << "/" << c.count2;
  }
}

TEST_F(ListPaint, CursorOnARowBorderOrOutsideHoversNothing) {
  list.m_nCount = 3;
  list.m_nSelected = -1;
  for (POINT p : {POINT{30, 40}, POINT{0, 20}, POINT{100, 20}}) {
    Paint(p);
    EXPECT_EQ(list.m_nHoverIndex, -1) << p.x << "," << p.y;
  }
  Paint(std::nullopt);
  EXPECT_EQ(list.m_nHoverIndex, -1);
}

TEST_F(ListPaint, ScrollPositionIsClampedToTheContentSoNoRowStaysHidden) {
  // Scrolled far down, then the rows went away: the rows left must show.
  list.m_nCount = 2;
  list.m_nScrollPos = 300;
  const std::vector<Sent> sent = Paint(std::nullopt);
  EXPECT_EQ(list.m_nScrollPos, 0);
  std::vector<int> rows;
  for (const Sent& s : sent)
    if (s.message == WM_UI_DRAWITEM) rows.push_back(s.index);
  EXPECT_EQ(rows, (std::vector<int>{0, 1}));
  EXPECT_FALSE(list.ScrollBarShown());
  // With more rows, a position past the end comes back to the last page.
  list.m_nCount = 10;
  list.m_nScrollPos = 1000;
  Paint(std::nullopt);
  EXPECT_EQ(list.m_nScrollPos, 420 - 150);
}

TEST_F(ListPaint, SecondGroupUsesItsOwnMessageAndTheSamePositions) {
  list.m_nCount = 0;
  list.m_nCount2 = 2;
  list.m_nSelected = 0;
  const std::vector<Sent> sent = Paint(std::nullopt);
  std::vector<std::pair<int, int>> rows;
  for (const Sent& s : sent)
    if (s.message == WM_UI_DRAWITEM2) rows.emplace_back(s.rc.top, s.rc.bottom);
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 60}, {60, 100}}));
  EXPECT_FALSE(list.ScrollBarShown()) << "group 2 does not count for the content height";
}

TEST(ListScrollMember, OnVScrollUsesTheLastPaintsPageAndMaximum) {
  UIList list;
  list.m_nCount = 10;
  platform::Bitmap bmp(100, 150);
  platform::DC dc(bmp);
  list.PaintRows(dc, RECT{0, 0, 100, 150}, std::nullopt, {});
  list.OnVScroll(SB_LINEDOWN);
  EXPECT_EQ(list.m_nScrollPos, 150);
  list.OnVScroll(SB_PAGEDOWN);
  EXPECT_EQ(list.m_nScrollPos, 270);
  list.OnVScroll(SB_ENDSCROLL);
  EXPECT_EQ(list.m_nScrollPos, 270);
  list.OnVScroll(SB_LINEUP);
  EXPECT_EQ(list.m_nScrollPos, 120);
}


// The thumb spans the shown share of the content and a drag maps back onto
// the scroll position it came from, at the top, inside and at the bottom.
TEST(ListThumb, SpanAndDragRoundTrip) {
  struct Case {
    int scroll, height, content, top;
    int thumbTop, thumbBottom;
  } rows[] = {
      {0, 100, 400, 0, 0, 25},      // a quarter shown: a quarter-high thumb at the top
      {100, 100, 400, 0, 25, 50},
      {300, 100, 400, 10, 85, 110}, // at the bottom, below a client top of 10
      {0, 100, 10000, 0, 0, 8},     // never thinner than 8 pixels
      {9900, 100, 10000, 0, 99, 100},
  };
  for (const Case& c : rows) {
    const ListRowSpan t = ListThumbSpan(c.scroll, c.height, c.content, c.top);
    EXPECT_EQ(t.top, c.thumbTop) << c.scroll;
    EXPECT_EQ(t.bottom, c.thumbBottom) << c.scroll;
    if (c.content / c.height < 10) EXPECT_EQ(ListScrollForThumb(t.top, c.height, c.content, c.top), c.scroll);
  }
  EXPECT_EQ(ListThumbSpan(0, 0, 400, 5).top, 5) << "no client area, no thumb";
}

}  // namespace
