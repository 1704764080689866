// Feeds arbitrary bytes to the action.dat reader as a whole file: every
// record it keeps must be one the program could have written.
#include "store/zqaction.h"
#include "store/zqrecordkey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The seeds are records under this key.
    static const bool keyed = (SetRecordKey("Moss grows under oaks."), true);
    (void)keyed;
    const auto records = zqaction_parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (records.size() > size / sizeof(TAction))
        std::abort();
    for (const TAction& a : records) {
        const size_t uid = strnlen(a.uid, sizeof a.uid);
        if (uid == sizeof a.uid || a.kind != 1 || a.usedtime != 0)
            std::abort();
    }
    return 0;
}
