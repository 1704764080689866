// The GIF block walker on arbitrary bytes: it must stay inside the data, give
// frames whose offsets lie inside it, and cut each frame into a GIF that
// walks again as exactly that one frame at (0, 0).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/framework/GifWalker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uifw::GifLayout layout;
    if (uifw::WalkGif(data, size, layout) != uifw::kGifWalkOk) return 0;
    for (const auto& f : layout.frames) {
        if (f.begin < layout.blocksBegin || f.image < f.begin || f.end <= f.image || f.end > size) abort();
        const std::string one = uifw::MakeFrameGif(data, size, layout, f);
        if (one.empty()) abort();
        uifw::GifLayout again;
        if (uifw::WalkGif(reinterpret_cast<const uint8_t*>(one.data()), one.size(), again) != uifw::kGifWalkOk) abort();
        if (again.frames.size() != 1 || again.frames[0].x != 0 || again.frames[0].y != 0 ||
            again.frames[0].width != f.width || again.frames[0].delay != f.delay) {
            abort();
        }
    }
    return 0;
}
