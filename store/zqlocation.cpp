// The loaded number-location table. A load builds a new table and swaps it
// in under the lock; a lookup takes its own reference, so it never sees a
// table half built or freed beneath it.
#include "store/zqlocation.h"

#include "platform/Paths.h"
#include "store/LocationTable.h"

#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr int64_t kMaxFileSize = 16 << 20; // bytes: far above any real table (about 200 KB)

std::mutex gMutex;                          // guards gTable
std::shared_ptr<const LocationTable> gTable; // absent until loaded

void Publish(std::shared_ptr<const LocationTable> table)
{
    std::lock_guard lock(gMutex);
    gTable = std::move(table);
}

} // namespace

int zqlocation_init(const char* path)
{
    Publish(nullptr);
    if (!path || !*path || !platform::FileExists(path))
        return kLocationNoFile;
    try {
        int64_t size = platform::FileSize(path);
        if (size < 0 || size > kMaxFileSize)
            return kLocationCannotOpen;
        std::string bytes;
        if (!platform::ReadFile(path, bytes))
            return kLocationCannotOpen;
        auto table = std::make_shared<LocationTable>();
        if (table->Parse(bytes) != LocationTable::kParsed)
            return kLocationCannotOpen;
        Publish(std::move(table));
        return kLocationLoaded;
    } catch (const std::bad_alloc&) {
        Publish(nullptr);
        return kLocationNoMemory;
    }
}

void zqlocation_uninit() { Publish(nullptr); }

std::string zqlocation_lookup(const char* number)
{
    if (!number)
        return {};
    std::shared_ptr<const LocationTable> table;
    {
        std::lock_guard lock(gMutex);
        table = gTable;
    }
    return table ? table->Lookup(number) : std::string();
}
