#include "app/zqresource.h"

#include <strings.h>

namespace {

// One row per embedded resource, as cmake/Embed.cmake generates it; the rows
// of every linked object sit one after another in the section
// "tarvo_resources", and the linker brackets that section with the two
// symbols below. Both are weak: a program without resources has no section.
struct ResourceEntry {
    const char* type;           // ASCII type word
    int id;                     // resource id
    const unsigned char* begin; // first byte
    const unsigned char* end;   // one past the last byte
};
static_assert(sizeof(ResourceEntry) == 32, "the generated rows must stay packed one after another");

} // namespace

extern "C" {
extern const ResourceEntry __start_tarvo_resources[] __attribute__((weak));
extern const ResourceEntry __stop_tarvo_resources[] __attribute__((weak));
}

bool FindResource(const char* type, int id, const unsigned char** data, size_t* size)
{
    if (!type || !data || !size)
        return false;
    const ResourceEntry* row = __start_tarvo_resources;
    const ResourceEntry* end = __stop_tarvo_resources;
    if (!row || !end)
        return false;
    for (; row < end; ++row) {
        if (row->id == id && row->type && strcasecmp(row->type, type) == 0) {
            *data = row->begin;
            *size = static_cast<size_t>(row->end - row->begin);
            return true;
        }
    }
    return false;
}
