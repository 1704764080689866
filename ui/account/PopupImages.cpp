/*
 * Decodes each PNG resource once and keeps it in a static map keyed by id.
 */
#include "ui/account/PopupImages.h"

#include "app/zqutil.h"
#include "platform/ui/Image.h"

#include <map>

std::shared_ptr<platform::Image> PopupPng(int id)
{
    // UI thread only, as every window.
    static std::map<int, std::shared_ptr<platform::Image>> cache;
    auto it = cache.find(id);
    if (it != cache.end())
        return it->second;
    const auto bytes = LoadPngResource(id);
    std::shared_ptr<platform::Image> image;
    if (!bytes.empty())
        image = platform::Image::FromMemory(bytes.data(), bytes.size());
    // A failed load is stored as null too, so a missing resource is not loaded again on later
    // calls.
    cache[id] = image;
    return image;
}
