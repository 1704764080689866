#include "ui/framework/ResourcePicture.h"

#include "app/zqutil.h"
#include "platform/ui/Image.h"

#include <map>
#include <mutex>

std::shared_ptr<platform::Image> PngResourcePicture(int id)
{
    // Windows are made on the UI thread; the lock keeps a test's second
    // thread honest all the same.
    static std::mutex lock;
    static std::map<int, std::shared_ptr<platform::Image>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(id);
    if (it != cache.end())
        return it->second;
    std::shared_ptr<platform::Image> image;
    // No bytes, no decoder: it would only complain about an empty buffer.
    // Pages are made at start and most of their pictures show only later:
    // the embedded bytes stay put, so decoding waits for the first use.
    if (const auto bytes = LoadPngResource(id); !bytes.empty())
        image = platform::Image::FromResourceOnUse(bytes.data(), bytes.size());
    cache[id] = image;
    return image;
}
