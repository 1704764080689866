// Reading order of a form's controls, for Tab.

#include "platform/ui/TabOrder.h"

#include <algorithm>
#include <numeric>

namespace platform::ui {

std::vector<std::size_t> ReadingOrder(const std::vector<RECT>& places) {
  std::vector<std::size_t> byTop(places.size());
  std::iota(byTop.begin(), byTop.end(), std::size_t{0});
  // The stable sorts keep creation order among places with equal tops, and in each row among equal
  // lefts.
  std::stable_sort(byTop.begin(), byTop.end(),
                   [&](std::size_t a, std::size_t b) { return places[a].top < places[b].top; });
  std::vector<std::size_t> out;
  out.reserve(places.size());
  std::size_t rowStart = 0;
  while (rowStart < byTop.size()) {
    const long rowBottom = places[byTop[rowStart]].bottom;
    std::size_t rowEnd = rowStart + 1;
    while (rowEnd < byTop.size()) {
      const RECT& r = places[byTop[rowEnd]];
      // For example, if the row's first place spans top 10 to bottom 30, a place at 12 to 26
      // (middle 19) joins the row. A place at 28 to 48 (middle 38) starts the next row.
      if ((static_cast<long>(r.top) + r.bottom) / 2 >= rowBottom) break;
      ++rowEnd;
    }
    std::stable_sort(byTop.begin() + static_cast<std::ptrdiff_t>(rowStart),
                     byTop.begin() + static_cast<std::ptrdiff_t>(rowEnd),
                     [&](std::size_t a, std::size_t b) { return places[a].left < places[b].left; });
    out.insert(out.end(), byTop.begin() + static_cast<std::ptrdiff_t>(rowStart),
               byTop.begin() + static_cast<std::ptrdiff_t>(rowEnd));
    rowStart = rowEnd;
  }
  // Empty input gives empty output; otherwise every index appears exactly once.
  return out;
}

}  // namespace platform::ui
