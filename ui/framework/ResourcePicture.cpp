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
    if (const auto bytes = LoadPngResource(id); !bytes.empty()) {
        image = platform::Image::FromMemory(bytes.data(), bytes.size());
        if (image && !image->Ok())
            image.reset();
    }
    cache[id] = image;
    return image;
}
