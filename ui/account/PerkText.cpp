/*
 * Splits at each "$$" until it has five parts: "a$$b" gives "a" and "b", and an empty text gives
 * one empty part.
 */
#include "ui/account/PerkText.h"

std::vector<std::string> SplitPerkText(std::string_view perks)
{
    std::vector<std::string> parts;
    while (parts.size() < static_cast<size_t>(kPerkParts)) {
        const size_t at = perks.find("$$");
        parts.emplace_back(perks.substr(0, at));
        if (at == std::string_view::npos)
            break;
        perks.remove_prefix(at + 2);
    }
    return parts;
}
