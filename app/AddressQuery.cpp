/*
 * Adds caller-given query fields to an address, choosing the separator from the query and keeping
 * any fragment after them.
 */
#include "app/AddressQuery.h"

std::string WithQueryFields(std::string_view address, std::string_view fields)
{
    const size_t hash = address.find('#');
    const std::string_view head = address.substr(0, hash);
    std::string out(head);
    if (!fields.empty()) {
        // back() is reached only when head holds '?'. Example: "h/p?a=1#f" with "b=2" gives
        // "h/p?a=1&b=2#f".
        if (head.find('?') == std::string_view::npos)
            out += '?';
        else if (head.back() != '?' && head.back() != '&')
            out += '&';
        out.append(fields);
    }
    if (hash != std::string_view::npos)
        out.append(address.substr(hash));
    return out;
}
