// The QQ members' perks as the service may give them: one text of parts
// separated by "$$".
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kPerkParts = 5;

// At most five parts, split at "$$"; the fifth is the rest of the text up to
// a further "$$", if any.
std::vector<std::string> SplitPerkText(std::string_view perks);
