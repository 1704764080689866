// Tab's reading order over a form's controls.

#include "platform/ui/TabOrder.h"

#include <gtest/gtest.h>

using platform::ui::ReadingOrder;

TEST(TabOrder, RowsTopToBottomEachLeftToRight) {
  struct Case {
    const char* what;
    std::vector<RECT> places;
    std::vector<size_t> want;
  } cases[] = {
      {"made bottom up", {{0, 100, 50, 120}, {0, 50, 50, 70}, {0, 0, 50, 20}}, {2, 1, 0}},
      // A tick and a link beside it a few pixels lower are one row.
      {"one row, tops apart", {{208, 288, 288, 306}, {32, 286, 132, 306}}, {1, 0}},
      // The sign-in form, made in its own order: boxes, links, tick, button, three icons.
      {"the sign-in form",
       {{40, 190, 280, 222}, {32, 236, 288, 280}, {32, 378, 288, 418}, {208, 286, 288, 306},
        {32, 286, 132, 306}, {32, 322, 288, 366}, {192, 440, 232, 480}, {88, 440, 128, 480},
        {140, 440, 180, 480}},
       {0, 1, 4, 3, 5, 2, 7, 8, 6}},
      // A place whose middle lies below the row's first one starts a row.
      {"overlapping but lower", {{0, 0, 50, 20}, {10, 12, 60, 40}}, {0, 1}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadingOrder(c.places), c.want) << c.what;
}
