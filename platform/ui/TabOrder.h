// The order Tab walks a form's controls in: reading order, as the eye goes
// over the form, whatever order the controls were made in.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ui/DCTypes.h"

namespace platform::ui {

// The indices of the places (parent pixels) in reading order: rows top to
// bottom, each row left to right. A place whose vertical middle lies above
// the bottom of the row's first (topmost) place is on that row, so a check
// box and a link beside it, drawn a few pixels apart, make one row.
std::vector<std::size_t> ReadingOrder(const std::vector<RECT>& places);

}  // namespace platform::ui
